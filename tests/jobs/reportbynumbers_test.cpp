// The printer's report by daily-report numbers against the simulated printer:
// the printer's own report when it covers the numbers exactly, otherwise the
// report built from the daily reports in its printout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/Drukarka.h"
#include "device/Helpers.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Reportbynumbers.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace {

// Each row the recording window holds is converted to CP1250 bytes so it can be compared with the
// byte strings these tests use.
std::vector<std::string> Texts(RecordingWindow& w) {
  std::vector<std::string> out;
  for (const auto& r : w.Rows()) out.push_back(UnicodeTextToCp1250(r));
  return out;
}

// The label at the left, the value ending in column 39.
std::string Columns(const std::string& left, const std::string& right) {
  // The blanks fill the line to 40 characters, so left and right together must not exceed 40; for
  // example "AB" and "1,00" get 34 blanks between them.
  return left + std::string(40 - left.size() - right.size(), ' ') + right;
}

// An amount as a summary writes it: no grouping.
std::string Plain(std::int64_t hundredths) {
  // The sign is written apart and the magnitude split with llabs, so -250 gives "-2,50" and 5
  // gives "0,05".
  char b[32];
  std::snprintf(b, sizeof b, "%s%lld,%02lld", hundredths < 0 ? "-" : "",
                static_cast<long long>(std::llabs(hundredths) / 100),
                static_cast<long long>(std::llabs(hundredths) % 100));
  return b;
}

// The tail each range error message is expected to end with, joined to the error text in the
// expected message.
const char* const kNotGenerated = "\nRaport okrsowy nie mo\xBF" "e zosta\xE6 wygenerowany.";

// The fixture drives PrinterWorker against a simulated printer on a pseudo-terminal, records the
// list rows in a window, and catches messages with a scripted prompt. Members are destroyed in
// reverse order, so the temporary work directory is removed after the device and the record.
class ReportByNumbersTest : public ::testing::Test {
 protected:
  // The printer's replies are awaited a second: a third of that in real time
  // still holds on a loaded machine.
  ReportByNumbersTest()
      : scale_(3), printer_(std::make_shared<sim::PrinterModel>()), device_(printer_, 11) {
    // A fixed seed makes the generated journal the same each run, so the sums the tests compute
    // match what the printer model reports.
    fixtures::JournalOptions o;
    o.days = 8;
    o.seed = 23;
    o.invoiceEvery = 3;
    journal_ = fixtures::GenerateJournal(o);
    // The destructor removes this prompt again, so no later test writes into a destroyed fixture
    // member.
    platform::SetPrompt(&prompt_);
    job_.owner = &window_;
    job_.SetPortName(device_.PortName());
    job_.speed = 9600;
    job_.uniqueNumber = "ABC1234567890";
    job_.operation = 9;
    // The directory ends with a slash, so a file name can be appended straight after it.
    job_.outputDirectory = (dir_.Path() / "wyniki").string() + "/";
  }
  ~ReportByNumbersTest() override { platform::SetPrompt(nullptr); }

  // Run sets the global report numbers, clears abort left by an earlier run and runs the worker on
  // the test thread, so its results are final when Run returns.
  void Run(int first, int last) {
    ReportNumberFirst = first;
    ReportNumberLast = last;
    job_.abort = false;
    PrinterWorker(&job_);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : prompt_.Entries()) out.push_back(e.text + " | " + e.caption);
    return out;
  }

  // Any of these work files left behind means a run did not clean up; WorkFile maps each name into
  // the temporary work directory.
  bool WorkFilesLeft() const {
    for (const char* name : {"C:\\RO_PRINER.txt", "C:\\RO_File_1.txt", "C:\\RO_File_10.txt",
                             "C:\\CopyDecodeFile.txt", "C:\\RO_Waluty.txt",
                             "C:\\LastHeaderFile.txt", "C:\\PeriodReportFile.txt"}) {
      if (std::filesystem::exists(platform::WorkFile(name))) return true;
    }
    return false;
  }

  testsupport::TempWorkDir dir_;
  platform::ScopedTimeScale scale_;
  fixtures::GeneratedJournal journal_;
  std::shared_ptr<sim::PrinterModel> printer_;
  sim::PtyDevice device_;
  RecordingWindow window_;
  platform::ScriptedPrompt prompt_;
  PrinterRDORepType job_;
};

// With one daily report a day, the range 2 to 4 is one the printer covers itself, so the list must
// equal, line for line, the printout the model gives for journal days 1 to 3.
TEST_F(ReportByNumbersTest, NumbersThePrinterCoversExactlyShowItsOwnReport) {
  fixtures::ConfigurePrinter(*printer_, journal_);
  Run(2, 4);
  EXPECT_EQ(job_.result, 1);
  EXPECT_TRUE(Messages().empty());
  const std::vector<std::string> printed =
      fixtures::SplitLines(fixtures::PeriodReportCapture(journal_, 1, 3));
  EXPECT_EQ(Texts(window_), printed);
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ReportByNumbersTest, NumbersInsideThePrintersReportAreBuiltFromItsDailyReports) {
  // Two daily reports a day: the report over the dates of 2 and 7 holds 1..8.
  fixtures::ConfigurePrinter(*printer_, journal_, 2);
  // The same range is built twice, first as a period report and then as a settlement report, each
  // into a fresh window.
  for (bool settlement : {false, true}) {
    SCOPED_TRACE(settlement);
    SettlementRequested = settlement ? 1 : 0;
    RecordingWindow window;
    job_.owner = &window;
    Run(2, 7);
    EXPECT_EQ(job_.result, 1);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    const std::vector<std::string> lines = Texts(window);
    // The expected totals are summed from journal days 1 to 6, the days the requested reports
    // span.
    const fixtures::DayTally sum = fixtures::SumTallies(journal_, 1, 6);
    auto has = [&](const std::string& line) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    };
    has(Columns("\xA3\xA5" "CZNA NALE\xAFNO\x8C\xC6", Plain(sum.totalDue)));
    has(Columns("\xA3\xA5" "CZNA KWOTA PTU", Plain(sum.totalTax)));
    // Rates A to D are checked with and without invoices; index 6 holds the exempt sales, labelled
    // G.
    for (std::size_t x = 0; x < 4; ++x) {
      const std::string letter(1, static_cast<char>('A' + x));
      has(Columns("SPRZED. OPODATK. PTU " + letter, Plain(sum.sales[x])));
      has(Columns("SPRZED. OPODATK. PTU " + letter + "FV", Plain(sum.salesFv[x])));
    }
    has(Columns("SP. ZW. PTU G", Plain(sum.sales[6])));
    char receipts[16];
    std::snprintf(receipts, sizeof receipts, "%06d", sum.receipts);
    has(Columns("ILO\x8C\xC6 PARAGON\xD3W", receipts));
    // Five zeros before the count match the six-digit field only while the invoice count has one
    // digit.
    has(Columns("ILO\x8C\xC6 FAKTUR", "00000" + std::to_string(sum.invoices)));
    if (settlement) {
      // The run is expected to reset the settlement request once it has honoured it.
      EXPECT_EQ(SettlementRequested, 0);
      has("           RAPORT ROZLICZENIOWY");
    }
    EXPECT_FALSE(WorkFilesLeft());
  }
  // The printer was asked once a run for the rates at the first listed report.
  int rateRequests = 0;
  // The rate request is counted by its exact command text; two runs give 2.
  for (const auto& c : printer_->Commands()) rateRequests += c == "2;0;0;1#r";
  EXPECT_EQ(rateRequests, 2);
}

// Both ranges reach beyond the printer's reports: the run must end with result 0, one message and
// an empty list.
TEST_F(ReportByNumbersTest, AShortDateReplySaysTheRangeIsWrong) {
  fixtures::ConfigurePrinter(*printer_, journal_);
  struct Case {
    int first, last;
    const char* text;
  } cases[] = {
      {50, 51, "B\xB3\xEA" "dny zakres raport\xF3w."},
      {1, 50, "B\xB3\xEA" "dny zakes raport\xF3w."},
  };
  for (const Case& c : cases) {
    prompt_.ClearEntries();
    // The list is cleared per case so rows from one case cannot hide an empty list in the next.
    window_.ListClear("ListBox");
    Run(c.first, c.last);
    EXPECT_EQ(job_.result, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(c.text) + kNotGenerated +
                                                   " | B\xA3" "AD DANYCH"});
    EXPECT_TRUE(Texts(window_).empty());
  }
  // No period report was asked for.
  for (const auto& c : printer_->Commands()) EXPECT_EQ(c.find("#o"), std::string::npos) << c;
}

TEST_F(ReportByNumbersTest, AReportMissingFromThePrintoutIsNamedAndNothingIsRendered) {
  fixtures::ConfigurePrinter(*printer_, journal_, 2);
  // The printer's report over the dates lacks the entry of report 4.
  std::string printout = fixtures::PeriodReportCapture(journal_, 0, 7);
  // Entries are found by their date, 23 blanks and the report number; everything from report 4's
  // entry up to report 5's is erased.
  const std::size_t from = printout.find(journal_.days[3].date + std::string(23, ' ') + "Nr 0004");
  const std::size_t to = printout.find(journal_.days[4].date + std::string(23, ' ') + "Nr 0005");
  ASSERT_NE(from, std::string::npos);
  printout.erase(from, to - from);
  std::string text;
  for (const auto& l : fixtures::SplitLines(printout)) text += l + "\n";
  // The edited printout replaces the model's reply to the period report command.
  printer_->SetPrintout("#o", text);
  Run(3, 6);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Brak raportu dobowego nr 4 w wydruku drukarki.\nRaport nie mo\xBF"
                            "e zosta\xE6 wygenerowany. | B\xA3\xA5"
                            "D DANYCH"});
  EXPECT_TRUE(Texts(window_).empty());
  EXPECT_FALSE(WorkFilesLeft());
}

// The worker runs on its own thread; once lineCount shows capture has begun, abort is set, and the
// run must end with -512, no message and only the progress row.
TEST_F(ReportByNumbersTest, AnAbortedCaptureBuildsNothing) {
  fixtures::ConfigurePrinter(*printer_, journal_, 2);
  ReportNumberFirst = 2;
  ReportNumberLast = 7;
  std::thread worker([&] { PrinterWorker(&job_); });
  while (job_.lineCount == 0) platform::Clock::Sleep(5);
  job_.abort = true;
  worker.join();
  EXPECT_EQ(job_.result, -512);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Texts(window_), std::vector<std::string>{"TRWA ODCZYT RAPORTU OKRESOWEGO..."});
  EXPECT_FALSE(WorkFilesLeft());
}

// The file chosen for the report holds the report the list shows, whatever
// an earlier run left there; a run that ends before the capture leaves it
// empty, an aborted one leaves none.
TEST_F(ReportByNumbersTest, TheChosenFileHoldsExactlyTheReportTheListShows) {
  // The expected file name pairs the digits of uniqueNumber with its letters as the extension.
  const std::filesystem::path file = dir_.Path() / "wyniki" / "1234567890.ABC";
  const auto stale = [&] {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "RAPORT Z POPRZEDNIEGO ODCZYTU\r\n";
  };
  job_.toFile = true;
  struct Case {
    const char* what;
    int reportsPerDay;
    int first, last;
    bool settlement;
  };
  const Case cases[] = {
      {"the printer's own report", 1, 2, 4, false},
      {"a period report built from the printout", 2, 2, 7, false},
      {"a settlement report built from the printout", 2, 2, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::ConfigurePrinter(*printer_, journal_, c.reportsPerDay);
    SettlementRequested = c.settlement ? 1 : 0;
    RecordingWindow window;
    job_.owner = &window;
    // A stale report is written before each run, so the check below proves the run replaced the
    // file rather than appended to it.
    stale();
    Run(c.first, c.last);
    EXPECT_EQ(job_.result, 1);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    const std::vector<std::string> lines = Texts(window);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "           RAPORT ROZLICZENIOWY") > 0,
              c.settlement);
    std::string expected;
    // The file must hold the list rows joined with CR LF, matching the list exactly.
    for (const std::string& l : lines) expected += l + "\r\n";
    EXPECT_EQ(testsupport::ReadFile(file), expected);
  }

  job_.owner = &window_;

  // A range the printer cannot date: no report, and the file is left empty.
  SettlementRequested = 0;
  fixtures::ConfigurePrinter(*printer_, journal_);
  stale();
  // A range the printer cannot date still leaves the file existing, but empty.
  Run(50, 51);
  EXPECT_EQ(job_.result, 0);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(testsupport::ReadFile(file), "");

  // An aborted capture: the file goes.
  fixtures::ConfigurePrinter(*printer_, journal_, 2);
  stale();
  ReportNumberFirst = 2;
  ReportNumberLast = 7;
  job_.abort = false;
  // lineCount is reset so the wait below waits for this capture and not for the count left by
  // earlier runs.
  job_.lineCount = 0;
  std::thread worker([&] { PrinterWorker(&job_); });
  while (job_.lineCount == 0) platform::Clock::Sleep(5);
  job_.abort = true;
  worker.join();
  EXPECT_EQ(job_.result, -512);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Begin, Line and End are called directly here, so the capture file can be read before End removes
// it.
TEST_F(ReportByNumbersTest, EachCapturedLineEndsWithCrCrLf) {
  fixtures::ConfigurePrinter(*printer_, journal_);
  ReportNumberFirst = 1;
  ReportNumberLast = 2;
  DrukarkaClass printer;
  printer.SetPort(device_.PortName().c_str(), 9600);
  ASSERT_TRUE(printer.Open());
  ASSERT_TRUE(ReportByNumbersBegin(job_, printer));
  printer.Close();
  ReportByNumbersLine("AB");
  ReportByNumbersLine("");
  ReportByNumbersLine("\xA3\xF3");
  // The file as the capture leaves it, before the preparation reads it.
  job_.abort = true;
  const std::string path = platform::WorkFile("C:\\RO_PRINER.txt").string();
  // Each captured line, empty ones included, ends in CR CR LF.
  EXPECT_EQ(testsupport::ReadFile(path), "AB\r\r\n\r\r\n\xA3\xF3\r\r\n");
  ReportByNumbersEnd(job_);
  // End removes the capture work file.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
