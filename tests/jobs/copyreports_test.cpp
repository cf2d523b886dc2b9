// The electronic-copy worker's report and tool-window jobs against the
// simulated journal module holding a generated journal, reached directly and
// through a fiscal printer: the period and settlement report built from the
// copy, the daily-data signature check and the whole-journal paper count.
#include "jobs/Copyreports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/Helpers.h"
#include "jobs/Copyreports.h"
#include "journal/Papercount.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Reportbynumbers.h"
#include "journal/Convertcodepagesk.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Signedday.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace {

const std::string kEsc = "\x1B";
// Zero-pads to four digits, e.g. Four(5) is "0005", as the file numbers in the F commands are
// written.
std::string Four(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

// A summary line: the label left, the value right, 40 columns.
std::string Columns(const std::string& left, const std::string& right) {
  std::string line = left;
  // Blanks fill the gap up to 40 columns; a label and value of 40 or more together are joined with
  // no blank. Example: 14 + 6 characters get 20 blanks.
  if (line.size() + right.size() < 40) line.append(40 - line.size() - right.size(), ' ');
  return line + right;
}

// A total as the summary prints it: no grouping.
std::string Plain(std::int64_t hundredths) {
  std::string out;
  // Only blanks are dropped, so the digits and the decimal separator of FormatAmount stay.
  for (char c : fixtures::FormatAmount(hundredths)) {
    if (c != ' ') out += c;
  }
  return out;
}

// The labels are kept in the CP-1250 bytes that Shown produces, so they compare directly with the
// list rows.
const std::string kVat =
    "\xA3\xA5"
    "CZNA KWOTA PTU";
const std::string kDue =
    "\xA3\xA5"
    "CZNA NALE\xAF"
    "NO\x8C\xC6";

// A tool window of the given name whose save dialog answers as told.
class ToolWindow : public RecordingWindow {
 public:
  explicit ToolWindow(std::string name) : name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  // Each call is logged as "dialog:proposed name"; an empty saveAs leaves fileName untouched and
  // reports the dialog as cancelled.
  bool RunFileDialog(const std::string& dialog, std::string& fileName) override {
    dialogs.push_back(dialog + ":" + fileName);
    if (saveAs.empty()) return false;
    fileName = saveAs;
    return true;
  }
  std::string saveAs;  // empty: the dialog is cancelled
  std::vector<std::string> dialogs;

 private:
  std::string name_;
};

// Installs a scripted prompt for one test.
class PromptScope {
 public:
  // The prompt is served only while the scope lives; its entries must be read before it is
  // destroyed.
  PromptScope() { platform::SetPrompt(&prompt); }
  ~PromptScope() { platform::SetPrompt(nullptr); }
  platform::ScriptedPrompt prompt;
};

class CopyReportsTest : public ::testing::TestWithParam<bool> {
 protected:
  // The program's clock runs at scale 20 here, unlike the tests that switch to scale 1 for real
  // time.
  CopyReportsTest() : scale_(20) {
    job_.uniqueNumber = "ABC1234567890";
    job_.copyNumber = "0001";
    job_.outputLimit = 20000000;
    // These flags are process-wide, so they are cleared both before and after each test to keep
    // one test's setting out of the next.
    SettlementRequested = 0;
    ReportByNumbers = 0;
  }
  ~CopyReportsTest() override {
    SettlementRequested = 0;
    ReportByNumbers = 0;
    // Unregisters the tool windows that derived fixtures register by name.
    for (const char* w : {"Signature_form", "KMCounterForm"}) platform::UnregisterWindow(w);
  }

  void Start(const sim::JournalConfig& config) {
    module_ = std::make_shared<sim::JournalModel>(config);
    std::shared_ptr<sim::DeviceModel> front = module_;
    // With the parameter true the printer model sits in front of the module and the line is put
    // into journal pass-through before the job uses it.
    if (GetParam()) front = std::make_shared<sim::PrinterModel>(module_);
    device_ = std::make_unique<sim::PtyDevice>(front, 12);
    if (GetParam()) {
      EXPECT_TRUE(sim::EnterJournalPassThrough(device_->PortName()));
    }
    job_.SetPortName(device_->PortName());
  }

  void Run(int operation) {
    // A fresh window per run, so rows and texts come only from that run; abort is cleared in case
    // an earlier run set it.
    window_ = std::make_unique<RecordingWindow>(
        std::set<std::string>{"ListBox", "Postep", "WydrukL", "Bajty", "IloscStron"});
    job_.owner = window_.get();
    job_.abort = false;
    job_.operation = operation;
    CopyWorker(&job_);
  }

  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    // Rows are converted back to CP-1250 so they compare with the byte strings of the expected
    // lines.
    for (const auto& r : window_->Rows()) out.push_back(UnicodeTextToCp1250(r));
    return out;
  }
  bool ShowsLine(const std::string& line) {
    const auto rows = Shown();
    return std::find(rows.begin(), rows.end(), line) != rows.end();
  }
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    // Holds every job command the module has received since Start, across runs; callers slice off
    // earlier runs themselves.
    for (const auto& c : module_->JobCommands()) out.push_back(c.raw);
    return out;
  }

  testsupport::TempWorkDir dir_;
  platform::ScopedTimeScale scale_;
  std::shared_ptr<sim::JournalModel> module_;
  std::unique_ptr<sim::PtyDevice> device_;
  std::unique_ptr<RecordingWindow> window_;
  PrinterRDORepType job_;
};

// ---- The period and settlement report -----------------------------------------------

class CopyPeriodReportTest : public CopyReportsTest {
 protected:
  CopyPeriodReportTest() {
    fixtures::JournalOptions o;
    o.days = 6;
    o.seed = 15;
    o.closing = true;
    journal_ = fixtures::GenerateJournal(o);
    // One copy file per generated day.
    job_.copyTool.copyFileCount = static_cast<int>(journal_.days.size());
    // The device's number as the journal prints it: 11 characters, fewer
    // than the settlement rewrite writes.
    job_.uniqueNumber = journal_.uniqueNumber;
  }
  // The report of days [first, last] by dates.
  void ByDates(int first, int last) {
    // File numbers are the day indexes plus one, so days 1 to 4 give files 2 to 5; the number
    // range copies the days' report numbers.
    job_.firstFile = first + 1;
    job_.lastFile = last + 1;
    job_.rangeFrom = journal_.days[static_cast<std::size_t>(first)].date;
    job_.rangeTo = journal_.days[static_cast<std::size_t>(last)].date;
    job_.copyTool.firstNumberText =
        std::to_string(journal_.days[static_cast<std::size_t>(first)].reportNumber);
    job_.copyTool.lastNumberText =
        std::to_string(journal_.days[static_cast<std::size_t>(last)].reportNumber);
  }
  void Closed(bool closed) {
    // The worker reads this text; settlement is refused for an open copy, as the next test shows.
    job_.copyTool.copyState = closed ? "Kopia zamkni\xEAta" : "Kopia otwarta";
  }
  fixtures::GeneratedJournal journal_;
};

TEST_P(CopyPeriodReportTest, ReportsOfTheCopyAddUpToTheGeneratedDays) {
  sim::JournalConfig config = fixtures::ToJournalConfig(journal_);
  // Answers come in pieces, so a read that ends early loses the rest.
  config.pieceBytes = 64;
  config.pauseMs = 1;
  Start(config);
  const int n = static_cast<int>(journal_.days.size());
  struct Case {
    const char* what;
    bool settlement, byNumbers, full;
    int first, last;  // day indexes
  };
  // The settlement case spans all six days, 0 to 5.
  const Case cases[] = {
      {"period by dates, full", false, false, true, 1, 4},
      {"period by numbers, summary", false, true, false, 2, 5},
      {"settlement of the closed copy by dates", true, false, true, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromptScope prompts;
    // Yes asks for the full report and No for the summary; in the settlement case the queued
    // answer is never taken.
    prompts.prompt.QueueAnswer(c.full ? platform::Answer::Yes : platform::Answer::No);
    Closed(true);
    ByDates(c.first, c.last);
    SettlementRequested = c.settlement ? 1 : 0;
    ReportByNumbers = c.byNumbers ? 1 : 0;
    // The by-numbers range is read from these globals, not from the job.
    ReportNumberFirst = journal_.days[static_cast<std::size_t>(c.first)].reportNumber;
    ReportNumberLast = journal_.days[static_cast<std::size_t>(c.last)].reportNumber;
    // The module's command list grows across the loop, so only commands after this count belong to
    // this case.
    const std::size_t before = module_->JobCommands().size();
    Run(15);

    // The format is asked only for a period report.
    EXPECT_EQ(prompts.prompt.Entries().size(), c.settlement ? 0u : 1u);
    // The four requests: the daily reports, the currency changes of the
    // range, the last file and the closing file of the copy (both in the
    // journal form, ended by the block end).
    const std::vector<std::string> all = Commands();
    const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
    // A report by numbers sends report numbers, otherwise file numbers; for the first case files 2
    // and 5 give ";2;5O".
    const int from = c.byNumbers ? ReportNumberFirst : job_.firstFile;
    const int to = c.byNumbers ? ReportNumberLast : job_.lastFile;
    EXPECT_EQ(sent, (std::vector<std::string>{
                        kEsc + "0;3;0;0TRAPORT FISKALNY DOBOWY\r",
                        kEsc + "0;0;2;0;" + std::to_string(from) + ";" + std::to_string(to) + "O",
                        kEsc + "2;0;" + Four(n - 1) + "F", kEsc + "3;0;" + Four(n) + "F"}));

    // The expected totals add the generated days from first to last inclusive.
    const fixtures::DayTally sum = fixtures::SumTallies(journal_, c.first, c.last);
    EXPECT_TRUE(ShowsLine(Columns(kDue, Plain(sum.totalDue)))) << testing::PrintToString(Shown());
    EXPECT_TRUE(ShowsLine(Columns(kVat, Plain(sum.totalTax))));
    // Sales per rate and the receipt count of the range.
    const fixtures::Rates& rates = journal_.days[static_cast<std::size_t>(c.last)].rates;
    // Rates below zero are skipped, and the letters A to G follow the rate index of the range's
    // last day.
    for (std::size_t r = 0; r < rates.size(); ++r) {
      if (rates[r] < 0) continue;
      EXPECT_TRUE(ShowsLine(Columns(std::string("SPRZED. OPODATK. PTU ") + "ABCDEFG"[r],
                                    Plain(sum.sales[r]))))
          << "ABCDEFG"[r];
    }
    char receipts[16];
    // The receipt count is zero-padded to six digits, e.g. 42 becomes "000042".
    std::snprintf(receipts, sizeof receipts, "%06d", sum.receipts);
    EXPECT_TRUE(ShowsLine(Columns("ILO\x8C\xC6 PARAGON\xD3W", receipts)));
    EXPECT_EQ(ShowsLine("           RAPORT ROZLICZENIOWY"), c.settlement);
    if (c.settlement) {
      // After a settlement the worker clears the request flag and sets SettlementPrintSeen to 1.
      EXPECT_EQ(SettlementRequested.load(), 0);
      EXPECT_EQ(SettlementPrintSeen.load(), 1);
      EXPECT_EQ(window_->Text("WydrukL"),
                "Raport rozliczeniowy z kopii elektronicznej: ABC12345678 ");
    }
    // The report from printed daily reports follows the one from the copy,
    // and was built.
    const auto rows = Shown();
    EXPECT_NE(rows.front().find("SKLEP"), std::string::npos);
    // The taxpayer's header comes whole from the last file, whose "ł" (0x1A
    // in the journal form) stands before the NIP line.
    EXPECT_NE(std::string(journal::PeriodHeaderText).find("ul. D\xB3uga 5"), std::string::npos);
    EXPECT_NE(std::string(journal::PeriodNipLine).find("NIP 525-000-00-00"), std::string::npos);
    // The program line appears once in each of the two reports shown.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& r) {
                              return r.find("KOLVAR - Program") != std::string::npos;
                            }),
              2);
    EXPECT_EQ(job_.result, 0);
    // The worker clears the by-numbers flag even when the case set it.
    EXPECT_EQ(ReportByNumbers.load(), 0);
    // A summary leaves the printer road's full report as it was.
    EXPECT_EQ(PeriodReportFormat, 1);
    // The work files are gone.
    for (const char* f : {"CopyDecodeFile.txt", "CashChangeFile.txt", "LastHeaderFile.txt",
                          "CloseCopyFile.txt", "PR_Work_File.txt", "PeriodReportFile.txt"}) {
      // Each work file is looked up under the job's work-file directory.
      EXPECT_FALSE(std::filesystem::exists(job_.workFiles.Path(f))) << f;
    }
  }
}

TEST_P(CopyPeriodReportTest, SettlementOfAnOpenCopyOrNoFilesEndsWithTheReason) {
  Start(fixtures::ToJournalConfig(journal_));
  {
    PromptScope prompts;
    Closed(false);
    ByDates(0, 3);
    SettlementRequested = 1;
    // An open copy with settlement requested ends with one row giving the reason, and asks
    // nothing.
    Run(15);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Funkcja niedost\xEApna dla tego urz\xB9"
                                                "dzenia. Kopia nie jest zamkni\xEAta. "});
    EXPECT_TRUE(prompts.prompt.Entries().empty());
  }
  {
    // No file range: the user is told, and no format question comes first.
    PromptScope prompts;
    Closed(true);
    SettlementRequested = 0;
    ByDates(0, 3);
    // File 0 means no file range, so the user is told by a message, not a question.
    job_.firstFile = 0;
    Run(15);
    const auto entries = prompts.prompt.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].question);
    EXPECT_EQ(entries[0].caption,
              "B\xA3\xCA"
              "DNE DANE");
  }
  // Neither refused job sent a command to the module.
  EXPECT_TRUE(module_->JobCommands().empty());
}

// The file chosen for the report holds the lines the list shows, each ended
// by CR LF, never what an earlier run left there nor the module's raw answer.
TEST_P(CopyPeriodReportTest, TheChosenFileHoldsExactlyTheReportTheListShows) {
  Start(fixtures::ToJournalConfig(journal_));
  const std::filesystem::path file = dir_.Path() / "wyniki" / "raport.txt";
  job_.outputDirectory = (dir_.Path() / "wyniki").string() + "/";
  job_.outputName = "raport.txt";
  struct Case {
    const char* what;
    bool settlement, byNumbers;
  };
  const Case cases[] = {
      {"period by numbers", false, true},
      {"settlement by dates", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(file.parent_path());
    // The file starts with an earlier report, so a passing check shows the run replaced it rather
    // than appending.
    ASSERT_TRUE(platform::ReplaceFile(file, "RAPORT Z POPRZEDNIEGO ODCZYTU\r\n"));
    PromptScope prompts;
    prompts.prompt.QueueAnswer(platform::Answer::Yes);
    Closed(true);
    ByDates(1, 4);
    SettlementRequested = c.settlement ? 1 : 0;
    ReportByNumbers = c.byNumbers ? 1 : 0;
    ReportNumberFirst = journal_.days[1].reportNumber;
    ReportNumberLast = journal_.days[4].reportNumber;
    job_.toFile = true;
    Run(15);
    EXPECT_EQ(job_.result, 0);
    const std::vector<std::string> rows = Shown();
    const fixtures::DayTally sum = fixtures::SumTallies(journal_, 1, 4);
    ASSERT_TRUE(ShowsLine(Columns(kDue, Plain(sum.totalDue)))) << testing::PrintToString(rows);
    EXPECT_EQ(ShowsLine("           RAPORT ROZLICZENIOWY"), c.settlement);
    std::string expected;
    // The expected file is the shown rows in order, each ended by CR LF.
    for (const std::string& r : rows) expected += r + "\r\n";
    EXPECT_EQ(testsupport::ReadFile(file), expected);
  }
}

// False reaches the module directly, true through the printer.
INSTANTIATE_TEST_SUITE_P(DirectAndThroughThePrinter, CopyPeriodReportTest, ::testing::Bool());

// ---- The daily-data signature -------------------------------------------------------

class CopySignatureTest : public CopyReportsTest {
 protected:
  CopySignatureTest() {
    fixtures::JournalOptions o;
    o.days = 3;
    o.seed = 60;
    journal_ = fixtures::GenerateJournal(o);
    window_ = std::make_shared<ToolWindow>("Signature_form");
    // The worker finds the tool window by this name; the base fixture unregisters it.
    platform::RegisterWindow(window_);
  }
  fixtures::GeneratedJournal journal_;
  std::shared_ptr<ToolWindow> window_;
};

TEST_P(CopySignatureTest, TheDaysDataAreSignedAsPrintedAndAChangedByteIsCaught) {
  const fixtures::GeneratedDay& day = journal_.days[1];
  sim::JournalConfig config = fixtures::ToJournalConfig(journal_);
  // Only file 2 is altered, so day 1 still matches its printed signature.
  config.files[2].text[40] ^= 0x01;  // one byte of day 2's head
  Start(config);
  struct Case {
    int file;
    std::string typed;
    bool matches;
  };
  // File 1 matches despite lower case and blanks around it, so the comparison ignores both; file 2
  // gets its true printed signature yet fails because its data were changed.
  const Case cases[] = {
      // The printed signature typed in lower case, with blanks around it.
      {1,
       "  " +
           [&] {
             std::string s = day.signature;
             for (char& ch : s)
               ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
             return s;
           }() +
           " ",
       true},
      {2, journal_.days[2].signature, false},
  };
  for (const Case& c : cases) {
    PromptScope prompts;
    job_.firstFile = c.file;
    job_.copyTool.signatureVerify = true;
    job_.copyTool.signatureSave = false;
    job_.copyTool.typedSignature = c.typed;
    Run(60);
    // The file number in this request is not zero-padded, unlike the period report's F commands.
    EXPECT_EQ(module_->JobCommands().back().raw, kEsc + "2;0;" + std::to_string(c.file) + "F");
    const auto& printed = journal_.days[static_cast<std::size_t>(c.file)].signature;
    EXPECT_EQ(window_->Text("Edit2"), printed);
    // Edit2 always shows the printed signature, while Edit4 equals it only when the check passes.
    EXPECT_EQ(window_->Text("Edit4") == printed, c.matches);
    EXPECT_EQ(job_.copyTool.signatureMatched, c.matches);
    EXPECT_EQ(SignatureMatched.load(), c.matches ? 1 : 0);
    const auto entries = prompts.prompt.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].caption, "Wynik weryfikacji sygnatury.");
    // rfind with position 0 checks that the message begins with the given text.
    EXPECT_EQ(entries[0].text.rfind(c.matches ? "Wprowadzona sygnatura jest identyczna"
                                              : "Wprowadzona sygnatura r\xF3\xBFni si\xEA",
                                    0),
              0u);
    // The converted daily data are a work file and are gone after the run.
    EXPECT_FALSE(std::filesystem::exists(job_.workFiles.Path("DailyDataConverted.txt")));
    EXPECT_EQ(job_.result, 0);
  }
}

TEST_P(CopySignatureTest, DailyDataAreSavedOnlyToAChosenNewFile) {
  Start(fixtures::ToJournalConfig(journal_));
  const fixtures::GeneratedDay& day = journal_.days[1];
  // The proposed name is "RD_" plus the four-digit report number of the day.
  const std::string proposed = "RD_" + Four(day.reportNumber) + ".txt";
  const std::string target = (dir_.Path() / proposed).string();
  job_.firstFile = 1;
  job_.copyTool.signatureVerify = false;
  job_.copyTool.signatureSave = true;

  window_->saveAs.clear();  // cancelled
  Run(60);
  // Even when cancelled, the dialog was offered once with the proposed name, and nothing was
  // written.
  EXPECT_EQ(window_->dialogs, std::vector<std::string>{"SaveDialog1:" + proposed});
  EXPECT_FALSE(std::filesystem::exists(target));

  window_->saveAs = target;
  Run(60);
  // The saved file holds exactly the stream the device signs.
  EXPECT_EQ(testsupport::ReadFile(target), day.signedStream);
  EXPECT_EQ(job_.copyTool.savedDailyData, target);

  // An existing file stays as it is.
  fixtures::WriteFile(target, "earlier");
  Run(60);
  EXPECT_EQ(testsupport::ReadFile(target), "earlier");
  // When the existing file is kept, no saved path is reported.
  EXPECT_TRUE(job_.copyTool.savedDailyData.empty());
}

// Days as the module serves them end right after their signature line; a
// day written out by hand (not by the generator) verifies too, whatever
// follows its digits, and its saved data are the stream the device signs.
TEST_P(CopySignatureTest, DaysEndingWithTheirSignatureLineVerifyAndSave) {
  fixtures::JournalOptions o;
  o.days = 3;
  o.seed = 60;
  o.endAfterSignature = true;
  const auto ending = fixtures::GenerateJournal(o);
  sim::JournalConfig config = fixtures::ToJournalConfig(ending);
  struct Expected {
    int file;
    std::string signature;
    std::string stream;
  };
  std::vector<Expected> expected;
  for (const auto& day : ending.days)
    expected.push_back({day.index, day.signature, day.signedStream});
  // Added files are numbered after the generated ones and carry report number 42 and their own
  // text length.
  const auto addFile = [&](const std::string& text, int report) {
    sim::JournalFile f;
    f.number = static_cast<int>(config.files.size());
    f.kind = 'D';
    f.date = "2026-03-04";
    f.first = report;
    f.second = static_cast<std::int64_t>(text.size());
    f.text = text;
    config.files.push_back(f);
    return f.number;
  };
  // The two hand-written days differ only in how they end after the signature.
  for (const fixtures::DayEnd end : {fixtures::DayEnd::kModule, fixtures::DayEnd::kDigits}) {
    const fixtures::SignedDaySample day = fixtures::HandWrittenSignedDay(end);
    expected.push_back({addFile(day.journal, 42), day.signature, day.signedStream});
  }
  // A reply cut in the middle of the line before the signature holds no
  // signed report.
  const std::string whole = fixtures::HandWrittenSignedDay().journal;
  // The text stops five bytes before the last "SHA1", inside the line before the signature.
  const int cut = addFile(whole.substr(0, whole.rfind("SHA1") - 5), 42);
  Start(config);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    PromptScope prompts;
    // Each file gets its own target, so one case's saved data cannot satisfy another.
    const std::string target = (dir_.Path() / ("RD_" + std::to_string(e.file) + ".txt")).string();
    window_->saveAs = target;
    job_.firstFile = e.file;
    job_.copyTool.signatureVerify = true;
    job_.copyTool.signatureSave = true;
    job_.copyTool.typedSignature = e.signature;
    Run(60);
    EXPECT_EQ(window_->Text("Edit2"), e.signature);
    EXPECT_EQ(window_->Text("Edit4"), e.signature);
    EXPECT_TRUE(job_.copyTool.signatureMatched);
    EXPECT_EQ(testsupport::ReadFile(target), e.stream);
  }
  PromptScope prompts;
  job_.firstFile = cut;
  // The verify and save settings of the loop's last case still hold; the cut file fills neither
  // box and gives one prompt.
  Run(60);
  EXPECT_EQ(window_->Text("Edit2"), "");
  EXPECT_EQ(window_->Text("Edit4"), "");
  ASSERT_EQ(prompts.prompt.Entries().size(), 1u);
  EXPECT_EQ(prompts.prompt.Entries()[0].text, kSignatureNoDailyReport);
}

INSTANTIATE_TEST_SUITE_P(DirectAndThroughThePrinter, CopySignatureTest, ::testing::Bool());

// ---- The paper counter's whole journal ----------------------------------------------

class CopyPaperCountTest : public CopyReportsTest {
 protected:
  CopyPaperCountTest() {
    window_ = std::make_shared<ToolWindow>("KMCounterForm");
    platform::RegisterWindow(window_);
    // The parameters use a comma as the decimal separator.
    job_.copyTool.paperParameters = {"3", "4,5", "13,2", "6", "15"};
  }
  std::shared_ptr<ToolWindow> window_;
};

TEST_P(CopyPaperCountTest, TheWholeJournalIsCountedIntoTheCounterWindow) {
  fixtures::JournalOptions o;
  o.days = 5;
  o.seed = 61;
  const fixtures::GeneratedJournal j = fixtures::GenerateJournal(o);
  Start(fixtures::ToJournalConfig(j));
  Run(61);
  // The whole journal is read with one request.
  EXPECT_EQ(module_->JobCommands().back().raw, kEsc + "2;1;A");

  const std::string text = fixtures::JournalText(j);
  journal::PaperCounts expected;
  // The last byte of the journal text is left out of the expected counts: form feeds count
  // documents, and CR and 0x07 bytes count lines.
  const std::string examined = text.substr(0, text.size() - 1);
  expected.documents = std::count(examined.begin(), examined.end(), '\x0C');
  expected.lines = std::count(examined.begin(), examined.end(), '\r') +
                   std::count(examined.begin(), examined.end(), '\x07');
  for (const auto& d : j.days) {
    // Cancelled receipts are counted with the others.
    expected.receipts += d.tally.receipts + d.tally.cancelled;
    expected.invoices += d.tally.invoices;
  }
  // Each generated day adds one fiscal report.
  expected.fiscalReports = static_cast<int>(j.days.size());
  const journal::PaperCounts& got = job_.copyTool.paperCounts;
  EXPECT_EQ(got.documents, expected.documents);
  EXPECT_EQ(got.lines, expected.lines);
  EXPECT_EQ(got.receipts, expected.receipts);
  EXPECT_EQ(got.invoices, expected.invoices);
  EXPECT_EQ(got.fiscalReports, expected.fiscalReports);
  ASSERT_GT(got.invoiceLines, 0);

  EXPECT_EQ(window_->Text("Edit3"), std::to_string(expected.documents));
  // Edit26 adds invoices to documents, and Edit27 adds invoice lines to the lines.
  EXPECT_EQ(window_->Text("Edit26"), std::to_string(expected.documents + expected.invoices));
  EXPECT_EQ(window_->Text("Edit27"), std::to_string(expected.lines + got.invoiceLines));
  const double km =
      ((expected.lines + got.invoiceLines) * 3.0 + (expected.documents + expected.invoices) * 13.2 +
       expected.receipts * 1.5 + 2 * expected.invoices * 1.5 + expected.fiscalReports * 6.0) *
          0.000001 +
      0.015;
  EXPECT_NEAR(job_.copyTool.paperKm, km, 1e-12);
  EXPECT_EQ(window_->Text("Edit23"), journal::PaperNumberText(km));
  // The whole-journal work file is removed after counting.
  EXPECT_FALSE(std::filesystem::exists(job_.workFiles.Path("KeAllData.txt")));
  EXPECT_EQ(job_.result, 0);
}

TEST_P(CopyPaperCountTest, AnEmptyJournalIsTheAdditionalLength) {
  Start(sim::JournalConfig{});
  Run(61);
  EXPECT_EQ(window_->Text("Edit3"), "0");
  EXPECT_EQ(window_->Text("Edit27"), "0");
  // With no files all counts are zero, and only the fixed 0.015 is shown, with a comma as the
  // decimal separator.
  EXPECT_EQ(window_->Text("Edit23"), "0,015");
}

INSTANTIATE_TEST_SUITE_P(DirectAndThroughThePrinter, CopyPaperCountTest, ::testing::Bool());

}  // namespace
