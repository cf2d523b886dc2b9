// Period and settlement reports from an archive of generated journal: the
// totals agree with the generator's tallies, by dates and by numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "journal/Analize.h"
#include "device/Helpers.h"
#include "jobs/Fiscalbiblio.h"
#include "platform/WorkDir.h"
#include "jobs/Jobrecord.h"
#include "platform/Prompt.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/support/Recordingwindow.h"
#include "tests/support/Tempworkdir.h"
#include "tests/support/Testclock.h"

namespace fs = std::filesystem;

namespace {

// Fixture shared by the period tests: SetUp builds a 20-day generated journal with a closing
// record, writes it as an archive folder, and overwrites the last file with the closing record as
// plain text. Run then drives one archive job into a report file and reads the file back. Tests
// communicate with the job through the fields of job_, the scripted prompt and the globals
// ReportByNumbers and SettlementRequested, which TearDown resets.
class ArchivePeriod : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prompt is installed before any run so the job's format question is answered from the
    // queue; TearDown removes it again with nullptr.
    platform::SetPrompt(&prompt_);
    fixtures::JournalOptions o;
    o.days = 20;
    o.seed = 5;
    o.closing = true;
    journal_ = fixtures::GenerateJournal(o);
    dir_ = work_.Path() / "archiwum";
    fs::create_directories(dir_);
    names_ = archivetest::WriteArchive(journal_, dir_);
    // The module keeps the closing record as plain text.
    archivetest::WriteBytes(dir_ / names_.back(), journal_.closingRecord);
    // The load must find 21 files, the last being the one just overwritten. A fatal failure here
    // stops SetUp, and the test body does not run.
    ASSERT_EQ(LoadArchiveRecords(dir_.string(), records_), 21);
  }
  void TearDown() override {
    platform::SetPrompt(nullptr);
    // These globals outlive a test, so a by-numbers or settlement choice left set would change the
    // next test's report.
    ReportByNumbers = 0;
    SettlementRequested = 0;
  }

  // Sets every output field first and calls fill last, so a case can override any of them or set
  // the globals that RunArchiveJob reads. Operation 11 with toFile makes the job write raport.txt
  // in the work folder, and the whole file is returned as bytes.
  std::string Run(const std::function<void(PrinterRDORepType&)>& fill) {
    job_.operation = 11;
    job_.archiveDirectory = dir_.string();
    job_.showCollectedLines = true;
    job_.toFile = true;
    job_.outputDirectory = work_.Path().string() + "/";
    job_.outputName = "raport.txt";
    job_.outputLimit = 20000000;
    job_.uniqueNumber = "ABC1234567890";
    fill(job_);
    RunArchiveJob(&job_, true, records_);
    iBuffer b;
    b.LoadFromFile((work_.Path() / "raport.txt").string());
    return b.ToString();
  }

  platform::ScriptedPrompt prompt_;
  testsupport::TempWorkDir work_;
  fixtures::GeneratedJournal journal_;
  fs::path dir_;
  std::vector<std::string> names_;
  // Sorted with the same comparator the loader uses; reloaded whenever a test changes the folder.
  DynamicPtrArrayClass<FileDirType> records_{&FileDirNumberCompare};
  PrinterRDORepType job_;
};

// An amount in hundredths as the summary prints it: no grouping.
std::string Plain(std::int64_t v) {
  // Splits hundredths into whole and fraction parts, for example 123456 gives "1234,56" and 5
  // gives "0,05".
  char text[32];
  std::snprintf(text, sizeof text, "%lld,%02lld", static_cast<long long>(v / 100),
                static_cast<long long>(v % 100));
  return text;
}

// A label and a value at the right edge of 40 columns.
std::string Columns(const std::string& left, const std::string& right) {
  // Pads between the two parts so the value ends at column 40. For example "A" and "1,00" get 35
  // blanks. The two parts together must fit in 40 columns.
  return left + std::string(40 - left.size() - right.size(), ' ') + right;
}

// Raw report bytes, compared byte for byte with summary lines rather than converted.
const std::string kDue = "\xA3\xA5" "CZNA NALE\xAF" "NO\x8C\xC6";
const std::string kTax = "\xA3\xA5" "CZNA KWOTA PTU";
const std::string kSummaryTitle = "                 \xA3\xA5" "CZNY";

// The lines from the summary's title on.
std::vector<std::string> Summary(const std::string& text) {
  std::vector<std::string> lines;
  // The title is searched together with its CR LF, so only a whole title line matches. If there is
  // no title, at is npos and the result is empty.
  std::size_t at = text.find(kSummaryTitle + "\r\n");
  while (at != std::string::npos && at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    // A last line without CR LF is still taken, and npos then ends the loop.
    at = end == std::string::npos ? end : end + 2;
  }
  return lines;
}

// Every line of a text ended by CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    // A text ending in CR LF yields no trailing empty line, because at then equals the size. An
    // empty text yields no lines.
    at = end + 2;
  }
  return lines;
}

std::string Counter(int n) {
  char text[16];
  // Six digits with leading zeros, for example 42 gives "000042", as the counter lines show them.
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Both roads below must produce the same summary, equal to the generator's tallies for day indices
// 3 to 9.
TEST_F(ArchivePeriod, ByDatesAndByNumbersSumTheRangeAsTheGeneratorDid) {
  // Day index i carries report number i+1, so indices 3 to 9 are the reports 0004 to 0010 expected
  // below.
  const auto sum = fixtures::SumTallies(journal_, 3, 9);
  struct Road {
    const char* what;
    std::function<void(PrinterRDORepType&)> fill;
  };
  const Road roads[] = {
      {"by dates",
       [&](PrinterRDORepType& j) {
         j.firstFile = 3;
         j.lastFile = 9;
         j.rangeFrom = journal_.days[3].date;
         j.rangeTo = journal_.days[9].date;
       }},
      {"by numbers",
       [&](PrinterRDORepType& j) {
         // The window's file and date fields are set to values that match nothing. A correct
         // summary therefore shows they were ignored when selecting by numbers.
         ReportByNumbers = 1;
         j.firstReport = journal_.days[3].reportNumber;
         j.lastReport = journal_.days[9].reportNumber;
         // What the window's fields hold plays no part.
         j.firstFile = 15;
         j.lastFile = 16;
         j.rangeFrom = j.rangeTo = "1000-01-01";
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    prompt_.ClearEntries();
    // One Yes is queued for the single format question each run asks, which is checked below.
    prompt_.QueueAnswer(platform::Answer::Yes);
    const std::string text = Run(road.fill);
    const auto summary = Summary(text);
    ASSERT_FALSE(summary.empty()) << text;
    EXPECT_TRUE(Has(summary, "Za okres od: " + journal_.days[3].date + "  do: " +
                                 journal_.days[9].date));
    EXPECT_TRUE(Has(summary, "Nr. raportu od:  0004  do: 0010"));
    EXPECT_TRUE(Has(summary, Columns(kDue, Plain(sum.totalDue))));
    EXPECT_TRUE(Has(summary, Columns(kTax, Plain(sum.totalTax))));
    EXPECT_TRUE(Has(summary, Columns("KW. ANUL. PARAGON\xD3W", Plain(sum.cancelledAmount))));
    // Sales and tax per rate, and the counters.
    const fixtures::Rates& rates = journal_.days[3].rates;
    for (std::size_t r = 0; r < rates.size(); ++r) {
      // Rate index 0 is A and index 6 is G.
      const std::string letter(1, "ABCDEFG"[r]);
      SCOPED_TRACE(letter);
      // The rates of day 3 stand for the whole range, and an absent rate prints no line.
      if (rates[r] == fixtures::kRateAbsent) continue;
      if (rates[r] == fixtures::kRateExempt) {
        EXPECT_TRUE(Has(summary, Columns("SP. ZW. PTU " + letter, Plain(sum.sales[r]))));
        continue;
      }
      EXPECT_TRUE(Has(summary, Columns("SPRZED. OPODATK. PTU " + letter, Plain(sum.sales[r]))));
      // A rate of 0 % has no tax line.
      EXPECT_EQ(Has(summary, Columns("KWOTA PTU " + letter, Plain(sum.tax[r]))), rates[r] > 0);
    }
    EXPECT_TRUE(Has(summary, Columns("ILO\x8C\xC6 PARAGON\xD3W", Counter(sum.receipts))));
    EXPECT_TRUE(Has(summary, Columns("ILO\x8C\xC6 ANULOWANYCH PARAGON\xD3W", Counter(sum.cancelled))));
    // The copy is closed: the heading shows its closing record and the number
    // of the copy opened in the first daily report.
    const std::string& record = journal_.closingRecord;
    const std::string closedAt = "20" + record.substr(23, 14) + " ";
    const auto lines = Lines(text);
    EXPECT_TRUE(Has(lines, "TYLKO DO ODCZYTU:      " + closedAt));
    EXPECT_TRUE(Has(lines, record.substr(40, 40)));
    EXPECT_TRUE(Has(lines, "ZAMKNI\xCA" "CIE KOPII ELEKTRONICZ. NR: 000001"));
    const auto range = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.compare(0, 3, "Od ") == 0;
    });
    ASSERT_NE(range, lines.end());
    ASSERT_GE(range->size(), 20u) << *range;
    // From column 20 on, the range line must end at the closing time.
    EXPECT_EQ(range->substr(20), "do " + closedAt);
    ASSERT_EQ(prompt_.Entries().size(), 1u);
    EXPECT_EQ(prompt_.Entries()[0].caption, "FORMAT WYNIKU");
    // The job itself must clear the by-numbers choice, since TearDown has not yet run.
    EXPECT_EQ(ReportByNumbers, 0);
    // The work files are gone.
    for (const char* name : {"C:\\CopyDecodeFile.txt", "C:\\CashChangeFile.txt",
                             "C:\\CloseCopyFile.txt", "C:\\PR_Work_File.txt"})
      EXPECT_FALSE(fs::exists(platform::WorkFile(name))) << name;
  }
}

// Days as the module serves them end right after their signature line: the
// archive of such days reports exactly as the archive of the same days
// followed by their unique-number line, in both formats.
TEST_F(ArchivePeriod, DaysEndingWithTheirSignatureLineReportAlike) {
  // A fixed clock, so anything the report takes from the current time is the same in all four
  // runs.
  platform::LocalTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 1;
  now.hour = 10;
  testsupport::ScopedFixedTime fixed(now);
  const auto byDates = [&](PrinterRDORepType& j) {
    j.firstFile = 1;
    j.lastFile = 19;
    j.rangeFrom = journal_.days[1].date;
    j.rangeTo = journal_.days[19].date;
  };
  std::vector<std::string> reports;
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending);
    fixtures::JournalOptions o = journal_.options;
    o.endAfterSignature = ending;
    const fixtures::GeneratedJournal j = fixtures::GenerateJournal(o);
    // Each journal gets a fresh folder, and records_ is reloaded from it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::vector<std::string> names = archivetest::WriteArchive(j, dir_);
    archivetest::WriteBytes(dir_ / names.back(), j.closingRecord);
    ASSERT_EQ(LoadArchiveRecords(dir_.string(), records_), 21);
    for (const bool full : {true, false}) {
      prompt_.QueueAnswer(full ? platform::Answer::Yes : platform::Answer::No);
      fs::remove(work_.Path() / "raport.txt");
      std::string text = Run(byDates);
      ASSERT_GT(text.size(), 1000u);
      // The closing signature is over the whole journal text, and so differs.
      const std::string closing = j.closingRecord.substr(40, 40);
      const std::size_t at = text.find(closing);
      EXPECT_EQ(at != std::string::npos, full);
      // The signature is computed over the whole journal bytes and so differs between the two
      // journals. It is masked with a fixed text before comparing.
      if (at != std::string::npos) text.replace(at, closing.size(), "(podpis zamkni\xEA" "cia)");
      reports.push_back(text);
    }
  }
  EXPECT_EQ(reports[2], reports[0]);
  EXPECT_EQ(reports[3], reports[1]);
}

TEST_F(ArchivePeriod, NumbersBeyondTheArchiveAreRefused) {
  const std::string text = Run([](PrinterRDORepType& j) {
    ReportByNumbers = 1;
    j.firstReport = 18;
    j.lastReport = 25;
  });
  // The archive has only 20 daily reports, so 18 to 25 reaches past it. No report heading may
  // appear, and the single prompt is the error caption.
  EXPECT_EQ(text.find("RAPORT"), std::string::npos);
  ASSERT_EQ(prompt_.Entries().size(), 1u);
  EXPECT_EQ(prompt_.Entries()[0].caption, "B\xA3\xCA" "DNE DANE");
}

TEST_F(ArchivePeriod, SettlementNeedsTheClosingRecord) {
  // Records what the job puts into the controls named ListBox and WydrukL.
  testsupport::RecordingWindow window({"ListBox", "WydrukL"});
  const std::string closed = Run([&](PrinterRDORepType& j) {
    SettlementRequested = 1;
    j.owner = &window;
    j.firstFile = 1;
    j.lastFile = 19;
  });
  EXPECT_NE(closed.find("           RAPORT ROZLICZENIOWY\r\n"), std::string::npos);
  EXPECT_EQ(closed.find("RAPORT OKRESOWY"), std::string::npos);
  // A settlement report asks no format question and clears its request flag.
  EXPECT_TRUE(prompt_.Entries().empty()) << "a settlement report asks no format";
  EXPECT_EQ(SettlementRequested, 0);

  // Without the closing file there are 20 records. Settlement must then produce no text and only a
  // message in the list box.
  fs::remove(dir_ / names_.back());
  ASSERT_EQ(LoadArchiveRecords(dir_.string(), records_), 20);
  SettlementRequested = 1;
  const std::string open = Run([&](PrinterRDORepType& j) { j.owner = &window; });
  EXPECT_EQ(open, "");
  ASSERT_EQ(window.lists["ListBox"].size(), 1u);
  EXPECT_EQ(window.lists["ListBox"][0],
            Cp1250TextToUnicode("Funkcja niedost\xEApna dla tego archiwum. Brak zapisu zamkniecia kopii. "));
}

// The file chosen for a report holds the lines the list shows, each ended
// by CR LF, and nothing an earlier run left there.
TEST_F(ArchivePeriod, TheChosenFileHoldsExactlyTheReportTheListShows) {
  struct Case {
    const char* what;
    bool byNumbers, settlement;
  };
  const Case cases[] = {
      {"period by dates", false, false},
      {"period by numbers", true, false},
      {"settlement by dates", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is prefilled with an old report, so the comparison shows that the run replaces it
    // rather than appending.
    ASSERT_TRUE(platform::ReplaceFile(work_.Path() / "raport.txt", "RAPORT Z POPRZEDNIEGO\r\n"));
    prompt_.ClearEntries();
    prompt_.QueueAnswer(platform::Answer::Yes);
    testsupport::RecordingWindow window({"ListBox", "WydrukL"});
    const std::string text = Run([&](PrinterRDORepType& j) {
      j.owner = &window;
      ReportByNumbers = c.byNumbers ? 1 : 0;
      SettlementRequested = c.settlement ? 1 : 0;
      j.firstReport = journal_.days[3].reportNumber;
      j.lastReport = journal_.days[9].reportNumber;
      j.firstFile = 4;
      j.lastFile = 10;
      j.rangeFrom = journal_.days[3].date;
      j.rangeTo = journal_.days[9].date;
    });
    const auto& rows = window.lists["ListBox"];
    ASSERT_GT(rows.size(), 20u);
    std::string shown;
    // The list rows, converted back to the report's code page and each ended with CR LF, must
    // equal the file byte for byte.
    for (const auto& r : rows) shown += UnicodeTextToCp1250(r) + "\r\n";
    EXPECT_EQ(text, shown);
    EXPECT_EQ(text.find("           RAPORT ROZLICZENIOWY\r\n") != std::string::npos,
              c.settlement);
  }
}

TEST_F(ArchivePeriod, ClosingDataLoadMarksTheClosingRecordAndAnalysesTheLastDay) {
  // Operation 50 loads the closing data. Index 20 is the closing record in the sorted list.
  job_.operation = 50;
  job_.archiveDirectory = dir_.string();
  job_.firstFile = 20;
  job_.outputLimit = 20000000;
  job_.showCollectedLines = false;  // the loader runs it whatever the flag
  RunArchiveJob(&job_, false, records_);
  EXPECT_EQ(job_.result, 0);
  // Only the closing record receives the flag; the last day's file keeps it clear.
  EXPECT_NE(records_.At(20)->flag & kClosingRecordFlag, 0);
  EXPECT_EQ(records_.At(19)->flag & kClosingRecordFlag, 0);
  EXPECT_EQ(job_.lastDailyReportKind, 1);
  EXPECT_FALSE(job_.closingSignature.empty());
  EXPECT_NE(journal_.closingRecord.find(job_.closingSignature), std::string::npos);
  EXPECT_EQ(job_.closingSignature, journal_.closingRecord.substr(40));
  EXPECT_EQ(job_.closingDateTime[0], 2000 + std::stoi(journal_.closingRecord.substr(23, 2)));
  // The analyser's last record must belong to the last daily report, index 19.
  const AnalizeClass& analyser = GlobalAnalize();
  ASSERT_GT(analyser.RecordCount(), 0);
  EXPECT_EQ(analyser.Record(analyser.RecordCount() - 1).reportNumber, journal_.days[19].reportNumber);

  // The closing record stays in the list and no search renders it.
  std::string out;
  BufferStreamClass reader(dir_.string() + "/", &job_, &records_);
  reader.outputFile = &out;
  // Rendering the closing record alone yields nothing. A search for a daily report title over 1 to
  // 20 lands on 19, never on the closing record.
  EXPECT_EQ(reader.RenderRange(20, 20), 0);
  EXPECT_EQ(reader.FindDocument(1, 20, BufferStreamClass::kTitleMark, "RAPORT FISKALNY DOBOWY", true,
                                nullptr, BufferStreamClass::kNoVat),
            19);
}

}  // namespace
