// The period report from printed daily reports: loading generated years of
// daily reports into records, the sums over a date range, the printed report
// on every output path, and the closing data of a closed copy.
#include "journal/Analize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/Charbuf.h"
#include "device/Formprint.h"
#include "platform/UiBridge.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/ReportLines.h"
#include "tests/journal/JournalTestSupport.h"
#include "tests/support/Testclock.h"

namespace {

using analizetest::JournalReportLines;
using analizetest::ReportLines;
using analizetest::YearOptions;

// "2026-11-02" as the period text "2026 11 02".
std::string PeriodText(const std::string& date) {
  // Only dashes change, so zero padding is kept; the range test further down also passes unpadded
  // days such as "2026 11 2", which the analyzer accepts as well.
  std::string t = date;
  std::replace(t.begin(), t.end(), '-', ' ');
  return t;
}

// Expected amounts go through the same formatter the report uses, so they can be compared as text
// with what PrintedAmount cuts out of a printed line.
std::string Cp1250Amount(std::int64_t v) { return FormPrint::FormatAmount(v); }

// The record a generated day must load into, as comparable text.
std::string Expected(const fixtures::GeneratedDay& d) {
  // Builds the same field order as Loaded, so a mismatch shows as a readable text diff naming the
  // first differing field.
  const fixtures::DayTally& t = d.tally;
  std::int64_t sales[kAmountSlots] = {};
  std::int64_t tax[kAmountSlots] = {};
  // Each of the seven rate slots is sorted three ways: exempt slots add into the shared exempt
  // sums, absent slots stay zero, and every other slot copies to its own index and to index plus
  // kFvOffset.
  for (int r = 0; r < 7; ++r) {
    const auto k = static_cast<std::size_t>(r);
    if (d.rates[k] == fixtures::kRateExempt) {
      // Several rates may be exempt at once, so these accumulate rather than assign; with rates A
      // and C exempt, both sales land in kExemptSlot.
      sales[kExemptSlot] += t.sales[k];
      sales[kExemptFvSlot] += t.salesFv[k];
    } else if (d.rates[k] != fixtures::kRateAbsent) {
      sales[r] = t.sales[k];
      sales[kFvOffset + r] = t.salesFv[k];
      tax[r] = t.tax[k];
      tax[kFvOffset + r] = t.taxFv[k];
    }
  }
  std::string s = "nr " + std::to_string(d.reportNumber) + " date " + d.date + " rates";
  for (int r : d.rates) s += " " + std::to_string(r);
  s += " sales";
  for (auto v : sales) s += " " + std::to_string(v);
  s += " tax";
  for (auto v : tax) s += " " + std::to_string(v);
  s += " totals " + std::to_string(t.totalTax) + " " + std::to_string(t.totalDue) + " " +
       std::to_string(t.runningDue);
  // Invoices are expected only for a day generated with invoices; otherwise the loaded count must
  // be zero, whatever the tally holds.
  s += " counts " + std::to_string(t.receipts) + " " +
       std::to_string(d.withInvoices ? t.invoices : 0) + " " + std::to_string(t.cancelled) + " " +
       std::to_string(t.cancelledAmount) + " " + std::to_string(t.goodsChanges) + " " +
       std::to_string(t.positions);
  // The signature is the last field, which lets BothRateTableOrdersLoadTheSameRecords drop it by
  // cutting at the last blank.
  s += " " + d.currency + " " + d.signature;
  return s;
}

// Turns a loaded record into Expected's layout; dateTime[0..2] are year, month and day, padded to
// match the generator's "YYYY-MM-DD" date text.
std::string Loaded(const DailyReportRecord& r) {
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", r.dateTime[0], r.dateTime[1], r.dateTime[2]);
  std::string s = "nr " + std::to_string(r.reportNumber) + " date " + date + " rates";
  for (auto v : r.rates) s += " " + std::to_string(v);
  s += " sales";
  for (auto v : r.sales) s += " " + std::to_string(v);
  s += " tax";
  for (auto v : r.tax) s += " " + std::to_string(v);
  s += " totals " + std::to_string(r.totalTax) + " " + std::to_string(r.totalDue) + " " +
       std::to_string(r.runningDue);
  s += " counts " + std::to_string(r.receipts) + " " + std::to_string(r.invoiceCount) + " " +
       std::to_string(r.cancelledReceipts) + " " + std::to_string(r.cancelledAmount) + " " +
       std::to_string(r.goodsBaseChanges) + " " + std::to_string(r.positions);
  s += std::string(" ") + r.currency + " " + r.signature;
  return s;
}

// Records what the analyzer hands a sink: rows are kept only when shown, while progress steps and
// window clears are only counted.
class RecordingSink : public journal::ReportRowSink {
 public:
  void UseCp1250() override { cp1250 = true; }
  void AddRow(const char* row, bool show) override {
    if (show) rows.emplace_back(row);
  }
  void StepProgress() override { ++steps; }
  void ClearWindow() override { ++clears; }
  bool cp1250 = false;
  std::vector<std::string> rows;
  int steps = 0;
  int clears = 0;
};

// Each test gets a fresh analyzer and store; within a test, Load reuses both across cases, so it
// resets the store and clears the list first.
class AnalizeTest : public journaltest::FileTest {
 protected:
  // Returns BuildPeriodReport's result: these tests treat 1 as success and negative values as an
  // ended load (-2 after too many unreadable reports, minus the report number when the table is
  // full). withList false passes no list, so the report reaches only the sink or the file.
  int Load(const std::vector<std::string>& lines, bool print = false,
           journal::ReportRowSink* sink = nullptr, bool withList = true) {
    store->Reset();
    // Every line must be accepted by the store; a refused line fails the test here, before the
    // analyzer runs.
    for (const auto& l : lines) EXPECT_TRUE(store->AddLine(l));
    job.buildPeriodReport = print;
    list.lines.clear();
    a->SetSource(withList ? &list : nullptr, store.get(), &job, sink);
    return a->BuildPeriodReport();
  }
  // Counts whole-line matches only, so a heading with a different run of leading blanks is not
  // counted.
  int CountLines(const std::string& text) const {
    return static_cast<int>(std::count(list.lines.begin(), list.lines.end(), text));
  }
  // The amount printed on the first line starting with label at or after
  // line `from`.
  std::string PrintedAmount(const std::string& label, std::size_t from = 0) const {
    // Returns what follows the label and its padding blanks, e.g. "X   abc" with label "X" gives
    // "abc"; `from` lets a caller read inside one section of a multi-section report.
    for (std::size_t i = from; i < list.lines.size(); ++i) {
      const std::string& l = list.lines[i];
      if (l.rfind(label, 0) == 0) return l.substr(l.find_first_not_of(' ', label.size()));
    }
    // A value no amount formats to, so a missing line fails the comparison and shows up in the
    // message.
    return "(none)";
  }

  std::unique_ptr<AnalizeClass> a = std::make_unique<AnalizeClass>();
  std::unique_ptr<CharBufClass> store = std::make_unique<CharBufClass>();
  journal::ReportJob job;
  journal::VectorReportList list;
};

// Generated once per process and shared by the tests that need a whole year, since both read the
// same 365 days.
const fixtures::GeneratedJournal& Year() {
  static const fixtures::GeneratedJournal j = fixtures::GenerateJournal(YearOptions());
  return j;
}

TEST_F(AnalizeTest, AYearOfDailyReportsLoadsOneRecordPerReport) {
  const auto& j = Year();
  ASSERT_EQ(Load(JournalReportLines(j)), 1);
  // The streamed text lists the load messages, so an unexpected note is shown in the failure.
  EXPECT_EQ(a->MessageCount(), 0) << std::string(a->FormatLoadMessages().begin(),
                                                 a->FormatLoadMessages().end());
  ASSERT_EQ(a->RecordCount(), 365);
  for (int i = 0; i < 365; ++i)
    ASSERT_EQ(Loaded(a->Record(i)), Expected(j.days[static_cast<std::size_t>(i)])) << "day " << i;
  EXPECT_TRUE(a->InvoicesPresent());
  // The year's options place exactly one RAM reset, on day 40, which the next lines check by
  // report number and kind.
  ASSERT_EQ(a->RamResetTotal(), 1);
  EXPECT_EQ(a->RamReset(0).reportNumber, j.days[40].reportNumber);
  EXPECT_EQ(a->RamReset(0).kind, 'W');
  // Loading also fills the job's daily report title from the reports read.
  EXPECT_EQ(job.dailyReportTitle, "RAPORT FISKALNY DOBOWY");
}

// The same eight days are generated twice, once with the rate table printed first (ratesFirstEvery
// 1) and once with ratesFirstEvery 0.
TEST_F(AnalizeTest, BothRateTableOrdersLoadTheSameRecords) {
  fixtures::JournalOptions o = YearOptions();
  o.days = 8;
  o.ratesFirstEvery = 1;
  const auto ratesFirst = fixtures::GenerateJournal(o);
  o.ratesFirstEvery = 0;
  const auto numberFirst = fixtures::GenerateJournal(o);
  // The signatures differ (the device signs the printed order); all else is
  // the same.
  const auto records = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < a->RecordCount(); ++i) {
      const std::string r = Loaded(a->Record(i));
      // Drops the last blank-separated field, the signature, per Loaded's layout.
      out.push_back(r.substr(0, r.rfind(' ')));
    }
    return out;
  };
  ASSERT_EQ(Load(JournalReportLines(ratesFirst)), 1);
  const std::vector<std::string> first = records();
  ASSERT_EQ(Load(JournalReportLines(numberFirst)), 1);
  const std::vector<std::string> second = records();
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(first, second);
}

TEST_F(AnalizeTest, AListOfLinesServesAsTheSourceAndTakesTheReport) {
  fixtures::JournalOptions o = YearOptions();
  o.days = 6;
  const auto j = fixtures::GenerateJournal(o);
  const auto lines = JournalReportLines(j);
  ASSERT_EQ(Load(lines, true), 1);
  // Keeps the report built from the store to compare with the one built from the list.
  const std::vector<std::string> fromStore = list.lines;

  // The list both feeds the lines in and, with no store given, receives the report in place of its
  // input.
  journal::VectorReportList source(lines);
  job.buildPeriodReport = true;
  a->SetSource(&source, nullptr, &job, nullptr);
  ASSERT_EQ(a->BuildPeriodReport(), 1);
  EXPECT_EQ(a->RecordCount(), 6);
  EXPECT_EQ(a->MessageCount(), 0);
  // The clock line aside, the list now holds the same report.
  ASSERT_EQ(source.lines.size(), fromStore.size());
  int differing = 0;
  for (std::size_t i = 0; i < fromStore.size(); ++i) differing += source.lines[i] != fromStore[i];
  // At most one line may differ: the clock line, whose time can move between the two builds.
  EXPECT_LE(differing, 1);
}

TEST_F(AnalizeTest, PeriodSumsEqualTheGeneratorsSumsPerCurrencyRun) {
  const auto& j = Year();
  struct Case {
    int first, last;        // day indexes of the range
    std::vector<int> runs;  // first day of each currency run in it
  } cases[] = {{30, 200, {30}}, {240, 260, {240, 250}}, {0, 0, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    job.periodFrom = PeriodText(j.days[static_cast<std::size_t>(c.first)].date);
    job.periodTo = PeriodText(j.days[static_cast<std::size_t>(c.last)].date);
    ASSERT_EQ(Load(JournalReportLines(j), true), 1);
    // One fiscal heading (16 leading blanks) is printed per currency run in the range.
    EXPECT_EQ(CountLines(std::string(16, ' ') + "FISKALNY"), static_cast<int>(c.runs.size()));
    // The sums of the last run, and the period part of each run.
    const int lastRun = c.runs.back();
    const fixtures::DayTally t = fixtures::SumTallies(j, lastRun, c.last);
    // Sums holds only the last run's totals, so they are checked against the tally from that run's
    // first day to the range end.
    const DailyReportRecord& s = a->Sums();
    const auto& rates = j.days[static_cast<std::size_t>(lastRun)].rates;
    for (int r = 0; r < 6; ++r) {
      // Negative rates are absent and have no sums; the exempt slot is checked after the loop.
      if (rates[static_cast<std::size_t>(r)] < 0) continue;
      EXPECT_EQ(s.sales[r], t.sales[static_cast<std::size_t>(r)]) << r;
      EXPECT_EQ(s.sales[kFvOffset + r], t.salesFv[static_cast<std::size_t>(r)]) << r;
      EXPECT_EQ(s.tax[r], t.tax[static_cast<std::size_t>(r)]) << r;
      EXPECT_EQ(s.tax[kFvOffset + r], t.taxFv[static_cast<std::size_t>(r)]) << r;
    }
    EXPECT_EQ(s.sales[kExemptSlot], t.sales[6]);
    EXPECT_EQ(s.totalTax, t.totalTax);
    EXPECT_EQ(s.totalDue, t.totalDue);
    EXPECT_EQ(s.receipts, t.receipts);
    EXPECT_EQ(s.invoiceCount, t.invoices);
    EXPECT_EQ(s.cancelledReceipts, t.cancelled);
    EXPECT_EQ(s.cancelledAmount, t.cancelledAmount);
    // The running due sum is the range end's value less that of the run's first day; it is checked
    // only for ranges longer than one day.
    if (c.first != c.last) {
      EXPECT_EQ(s.runningDue,
                t.runningDue - j.days[static_cast<std::size_t>(lastRun)].tally.runningDue);
    }
    // Each run's section is found by its heading (17 blanks) searched from the previous one, so
    // the sections must appear in run order.
    std::size_t at = 0;
    for (std::size_t k = 0; k < c.runs.size(); ++k) {
      // A run ends the day before the next run starts, or at the range end: runs {240, 250} with
      // last 260 give 240..249 and 250..260.
      const int runLast = k + 1 < c.runs.size() ? c.runs[k + 1] - 1 : c.last;
      const fixtures::DayTally rt = fixtures::SumTallies(j, c.runs[k], runLast);
      at = static_cast<std::size_t>(std::find(list.lines.begin() + static_cast<long>(at),
                                              list.lines.end(),
                                              std::string(17, ' ') + "\xA3\xA5"
                                                                     "CZNY") -
                                    list.lines.begin());
      ASSERT_LT(at, list.lines.size());
      EXPECT_EQ(PrintedAmount("SPRZED. OPODATK. PTU A", at), Cp1250Amount(rt.sales[0]));
      EXPECT_EQ(PrintedAmount("\xA3\xA5"
                              "CZNA NALE\xAFNO\x8C\xC6",
                              at),
                Cp1250Amount(rt.totalDue));
      char range[64];
      std::snprintf(range, sizeof range, "Nr. raportu od: %04d do: %04d",
                    j.days[static_cast<std::size_t>(c.runs[k])].reportNumber,
                    j.days[static_cast<std::size_t>(runLast)].reportNumber);
      // The report number range line sits four lines below the section heading.
      EXPECT_EQ(list.lines[at + 4], range);
      // Moves past this heading so the next search finds the next run's section.
      ++at;
    }
  }
}

TEST_F(AnalizeTest, AFallingRateIsMarkedOnItsTaxLine) {
  struct Case {
    int before, after;
    const char* label;
  } cases[] = {{2300, 800, "KWOTA PTU A+"}, {800, 2300, "KWOTA PTU A "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fixtures::JournalOptions o;
    o.days = 2;
    o.rateChangeDay = 1;
    o.rates[0] = c.before;
    o.changedRates = o.rates;
    o.changedRates[0] = c.after;
    const auto j = fixtures::GenerateJournal(o);
    ASSERT_EQ(Load(JournalReportLines(j), true), 1);
    ASSERT_EQ(a->RecordCount(), 2);
    // The second record carries the rate in force after the change.
    EXPECT_EQ(a->Record(1).rates[0], c.after);
    // The tax line sums rate A's tax over both days, across the change.
    const std::int64_t taxA = j.days[0].tally.tax[0] + j.days[1].tally.tax[0];
    EXPECT_EQ(PrintedAmount(c.label), Cp1250Amount(taxA));
  }
}

TEST_F(AnalizeTest, ExemptLettersNameTheExemptSum) {
  fixtures::JournalOptions o;
  // Rates A and C are exempt, so the label names those letters, their sales add into the exempt
  // sum, and slot 0 holds no taxed sales; one day and three days are both checked.
  o.rates = {fixtures::kRateExempt, 800, fixtures::kRateExempt, 0, -1, -1, -1};
  o.rateChangeDay = -1;
  o.invoiceEvery = 0;
  for (int days : {1, 3}) {
    SCOPED_TRACE(days);
    o.days = days;
    const auto j = fixtures::GenerateJournal(o);
    ASSERT_EQ(Load(JournalReportLines(j), true), 1);
    const fixtures::DayTally t = fixtures::SumTallies(j, 0, days - 1);
    EXPECT_STREQ(a->ExemptLabel(), "SP. ZW. PTU A,C,");
    EXPECT_EQ(PrintedAmount("SP. ZW. PTU A,C,"), Cp1250Amount(t.sales[0] + t.sales[2]));
    EXPECT_EQ(a->Sums().sales[0], 0);
  }
}

// Replaces the first line starting with `prefix` in the report of `day`.
void ReplaceLine(std::vector<std::string>& lines, const std::string& prefix,
                 const std::string& with) {
  // Only the first matching line changes; FAIL records a failure and returns when no line matches.
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) {
      l = with;
      return;
    }
  FAIL() << "no line " << prefix;
}

TEST_F(AnalizeTest, RepeatedReportsAreSkippedOrReplacedWithANote) {
  fixtures::JournalOptions o;
  o.days = 2;
  o.invoiceEvery = 0;
  const auto j = fixtures::GenerateJournal(o);
  // The second day's report, appended once more as a repeat of a report already loaded.
  const std::vector<std::string> second = ReportLines(j.days[1]);
  std::vector<std::string> higher = second;
  // A repeat whose total tax line shows a different amount; loaded after the original, it replaces
  // that record.
  ReplaceLine(higher,
              "\xA3\xA5"
              "CZNA KWOTA PTU",
              "\xA3\xA5"
              "CZNA KWOTA PTU              99 999,99");
  std::vector<std::string> lines = JournalReportLines(j);
  std::vector<std::string> twice = lines;
  // An identical repeat is skipped with a note, and the record count stays at two.
  twice.insert(twice.end(), second.begin(), second.end());
  ASSERT_EQ(Load(twice), 1);
  EXPECT_EQ(a->RecordCount(), 2);
  const std::string printout = std::to_string(a->Record(1).printoutNumber);
  // The printout number is widened one char at a time, which holds for its digits.
  const std::u16string p16(printout.begin(), printout.end());
  EXPECT_EQ(a->FormatLoadMessages(), u"Pomini\u0119to Raport. RD:2 Numer:" + p16 + u"\n");

  lines.insert(lines.end(), higher.begin(), higher.end());
  ASSERT_EQ(Load(lines), 1);
  // The amount "99 999,99" is read as 9999999, in hundredths.
  EXPECT_EQ(a->Record(1).totalTax, 9999999);
  EXPECT_EQ(a->FormatLoadMessages(), u"Zast\u0105piono Raport. RD:2 Numer:" + p16 + u"\n");

  // Harmless notes never end a load, however many there are.
  std::vector<std::string> many = JournalReportLines(j);
  for (int k = 0; k < 8; ++k) many.insert(many.end(), second.begin(), second.end());
  EXPECT_EQ(Load(many), 1);
  // Eight repeats still give a successful load, and the note count stops at five.
  EXPECT_EQ(a->MessageCount(), 5);
}

TEST_F(AnalizeTest, UnreadableReportsAreNotedAndTheSixthEndsTheLoad) {
  fixtures::JournalOptions o;
  o.days = 12;
  const auto j = fixtures::GenerateJournal(o);
  const std::u16string unreadable = u"Nie mo\u017Cna wczyta\u0107 RD";
  struct Case {
    int damaged;
    int result;
    int records;
  } cases[] = {{3, 1, 9}, {6, -2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    std::vector<std::string> lines;
    for (std::size_t d = 0; d < j.days.size(); ++d) {
      std::vector<std::string> r = ReportLines(j.days[d]);
      // Days 1, 3, 5.. lose their total due.
      if (d % 2 == 1 && static_cast<int>(d / 2) < c.damaged)
        r.erase(std::find_if(r.begin(), r.end(), [](const std::string& l) {
          return l.rfind(
                     "\xA3\xA5"
                     "CZNA NALE",
                     0) == 0;
        }));
      lines.insert(lines.end(), r.begin(), r.end());
    }
    EXPECT_EQ(Load(lines), c.result);
    if (c.result == 1) {
      EXPECT_EQ(a->RecordCount(), c.records);
    }
    EXPECT_EQ(a->MessageCount(), std::min(c.damaged, 5));
    for (int m = 0; m < a->MessageCount(); ++m) {
      EXPECT_EQ(std::u16string(a->Message(m).text), unreadable);
      // The m-th note names report 2 + 2m, the report numbers of days 1, 3, 5 and onward.
      EXPECT_EQ(a->Message(m).reportNumber, 2 + 2 * m);
    }
  }
}

TEST_F(AnalizeTest, ImpossibleDatesAndCutReportsAreUnreadable) {
  fixtures::JournalOptions o;
  o.days = 3;
  const auto j = fixtures::GenerateJournal(o);
  const std::string date = j.days[1].date;
  // Index 5 of a day's report is the line starting with its date; the assert confirms that before
  // the cases rewrite it.
  const std::string printout = ReportLines(j.days[1])[5];  // the date and printout line
  ASSERT_EQ(printout.rfind(date, 0), 0u);
  // The month cases replace characters 5 and 6 of the middle date, e.g. "2026-11-03" becomes
  // "2026-13-03", leaving the other two reports to load; the cut case ends the middle report after
  // its total due and drops the third day, so only the first loads.
  struct Case {
    const char* name;
    std::string from, to;  // replaced in the middle report's lines
    bool cut;              // the middle report ends after its total due
    int records;
  } cases[] = {
      {"month 13", date, date.substr(0, 5) + "13" + date.substr(7), false, 2},
      {"month 0", date, date.substr(0, 5) + "00" + date.substr(7), false, 2},
      {"cut", "", "", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (std::size_t d = 0; d < 3; ++d) {
      std::vector<std::string> r = ReportLines(j.days[d]);
      if (d == 1 && !c.from.empty())
        for (auto& l : r)
          if (l.rfind(c.from, 0) == 0) l = c.to + l.substr(c.from.size());
      if (d == 1 && c.cut) {
        auto due = std::find_if(r.begin(), r.end(), [](const std::string& l) {
          return l.rfind(
                     "\xA3\xA5"
                     "CZNA NALE",
                     0) == 0;
        });
        r.erase(due + 1, r.end());
        // A line that can't complete a daily report follows the cut.
        r.push_back("Zmiana stawek PTU");
      }
      if (d == 2 && c.cut) continue;
      lines.insert(lines.end(), r.begin(), r.end());
    }
    EXPECT_EQ(Load(lines), 1);
    EXPECT_EQ(a->RecordCount(), c.records);
    EXPECT_EQ(a->MessageCount(), 1);
  }
}

TEST_F(AnalizeTest, RamResetEntriesKeepTheirKindMarkDateAndNumber) {
  fixtures::JournalOptions o;
  o.days = 2;
  o.ramResetDay = 1;
  const auto j = fixtures::GenerateJournal(o);
  struct Case {
    const char* line;
    char kind;
    int marked;
  } cases[] = {{"ZEROWANIE RAM W DATA: 2026-11-03", 'W', 0},
               {"ZEROWANIE RAM * Z DATA: 2026-11-03", 'Z', 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = JournalReportLines(j);
    ReplaceLine(lines, "ZEROWANIE RAM ", c.line);
    ASSERT_EQ(Load(lines, true), 1);
    ASSERT_EQ(a->RamResetCount(), 1);
    const RamResetEntry& e = a->RamReset(0);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.marked, c.marked);
    EXPECT_EQ(e.number, 1);
    EXPECT_EQ(e.reportNumber, 2);
    // Packs year, month and day into one number, e.g. 2026, 11, 3 gives 20261103.
    EXPECT_EQ(e.dateTime[0] * 10000 + e.dateTime[1] * 100 + e.dateTime[2], 20261103);
    // The report's summary line counts one RAM reset, after 26 blanks.
    EXPECT_EQ(CountLines("ZEROWANIA RAM" + std::string(26, ' ') + "1"), 1);
  }
}

TEST_F(AnalizeTest, TheRangeTakesOnlyTheRecordsOfItsDates) {
  fixtures::JournalOptions o;
  o.days = 5;
  const auto j = fixtures::GenerateJournal(o);  // 2026-11-02 .. 2026-11-06
  const auto lines = JournalReportLines(j);
  struct Case {
    const char* from;
    const char* to;
    const char* numbers;  // the range line of the printed section
  } cases[] = {
      {"2026 11 2", "2026 11 2", "Nr. raportu od: 0001 do: 0001"},  // ends on the first record
      {"2026 11 1", "2026 11 1", "Nr. raportu od: 0000 do: 0000"},  // ends before every record
      {"2026 11 3", "2026 11 5", "Nr. raportu od: 0002 do: 0004"},
      {"2026 11 4", "", "Nr. raportu od: 0003 do: 0005"},
      {"2026 13 4", "2026 11 3", "Nr. raportu od: 0001 do: 0002"},  // no month 13: from the first
      {"1999 11 4", "2026 11 0", "Nr. raportu od: 0001 do: 0005"},
      {"2026 12 1", "", "Nr. raportu od: 0000 do: 0000"},  // after the last record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " / " + c.to);
    job.periodFrom = c.from;
    job.periodTo = c.to;
    ASSERT_EQ(Load(lines, true), 1);
    // Each case expects its report number range line twice and a single fiscal section.
    EXPECT_EQ(CountLines(c.numbers), 2);
    EXPECT_EQ(CountLines(std::string(16, ' ') + "FISKALNY"), 1);
  }
}

// Only SetText leaves a trace; every other window call does nothing, and each named control is
// reported present.
class FakeWindow : public platform::UiWindow {
 public:
  std::string Name() const override { return "TakroForm"; }
  bool HasControl(const std::string&) override { return true; }
  void ListClear(const std::string&) override {}
  void ListAddRow(const std::string&, const std::u16string&) override {}
  void ListAddText(const std::string&, const std::string&) override {}
  int ListCount(const std::string&) override { return 0; }
  std::vector<std::u16string> ListRows(const std::string&) override { return {}; }
  void ListSetRows(const std::string&, const std::vector<std::u16string>&) override {}
  void ProgressReset(const std::string&) override {}
  void ProgressStep(const std::string&, int) override {}
  void ProgressSet(const std::string&, int) override {}
  void SetText(const std::string& control, const std::string& text) override {
    texts.push_back(control + "=" + text);
  }
  std::string Text(const std::string&) override { return {}; }
  bool Checked(const std::string&) override { return false; }
  void Show() override {}
  void Close() override {}
  bool IsShowing() override { return true; }
  bool RunFileDialog(const std::string&, std::string&) override { return false; }
  std::vector<std::string> texts;
};

TEST_F(AnalizeTest, ClosingDataOfAClosedCopyComesFromTheRawText) {
  // Sig opens with a digit and `lettered` with a letter; the third case checks that a signature
  // opening with a letter is still taken.
  const std::string sig = "0123456789ABCDEF0123456789ABCDEF01234567";
  const std::string lettered = "ABCDEF0123456789ABCDEF0123456789ABCDEF01";
  const std::string key =
      "DATA I CZAS ZAMKNI\xCA"
      "CIA:";
  struct Case {
    const char* name;
    std::string raw;
    int flag;
    std::array<std::uint16_t, 5> when;
    std::string signature;
    bool shown;
  } cases[] = {
      {"two-digit year",
       key + " 26-01-05 14:30\r\n" + sig + "\r\n",
       1,
       {2026, 1, 5, 14, 30},
       sig,
       true},
      {"four-digit year", key + "2026-11-05, 21:05 " + sig, 1, {2026, 11, 5, 21, 5}, sig, true},
      {"signature opening with a letter",
       key + "26-11-05 21:05 \r\n" + lettered,
       1,
       {2026, 11, 5, 21, 5},
       lettered,
       true},
      {"text ends early", key + "26-1-5 7:0 0123", 1, {2026, 1, 5, 7, 0}, "0123", true},
      {"no raw text flag", key + " 26-01-05 14:30 " + sig, 0, {}, "old", false},
      {"no closing", "RAPORT FISKALNY DOBOWY 2026", 1, {}, "old", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    // The job is cleared for each case, and the signature is preset to "old" so an untouched
    // signature can be told from one that was read.
    job = {};
    job.owner = &window;
    job.closingSignature = "old";
    store->Reset();
    store->RawText().Append(std::string_view(c.raw));
    store->SetRawTextFlag(c.flag);
    a->SetSource(nullptr, store.get(), &job, nullptr);
    a->ReadCopyClosing();
    EXPECT_EQ(job.closingDateTime, c.when);
    EXPECT_EQ(job.closingSignature, c.signature);
    EXPECT_EQ(window.texts, c.shown ? std::vector<std::string>{"EFiskalny=Kopia zamkni\xEAta"}
                                    : std::vector<std::string>{});
    // The raw text flag is cleared on every path, including when no closing was read.
    EXPECT_EQ(store->RawTextFlag(), 0);
  }
}

TEST_F(AnalizeTest, EveryOutputPathWorksWithTheOthersMissing) {
  // A fixed clock makes the report's clock line start with "2030-01-01", which withoutClock
  // removes before comparing outputs.
  testsupport::ScopedFixedTime fixed({2030, 1, 1, 12, 0, 0, 0, 2});
  fixtures::JournalOptions o;
  o.days = 4;
  const auto j = fixtures::GenerateJournal(o);
  const auto lines = JournalReportLines(j);
  const auto withoutClock = [](std::vector<std::string> v) {
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const std::string& l) { return l.rfind("2030-01-01", 0) == 0; }),
            v.end());
    return v;
  };
  job.outputDirectory = Path("out") + "/";

  // The list and the sink show the whole report.
  RecordingSink shown;
  ASSERT_EQ(Load(lines, true, &shown), 1);
  EXPECT_TRUE(shown.cp1250);
  // One build clears the sink's window once.
  EXPECT_EQ(shown.clears, 1);
  EXPECT_EQ(shown.rows, list.lines);
  const std::vector<std::string> whole = withoutClock(list.lines);
  std::int64_t chars = 0;
  for (const auto& l : list.lines) chars += static_cast<std::int64_t>(l.size());
  // The character count is the sum of the list lines' lengths.
  EXPECT_EQ(job.charCount, chars);
  EXPECT_EQ(job.widestLine, 40);

  // With a report file the daily details go only to the file; the sink's
  // bar is stepped for them.
  job.toFile = true;
  job.outputName = "with-sink.txt";
  RecordingSink stepped;
  // With a file and a sink but no list, the whole report still reaches the file.
  ASSERT_EQ(Load(lines, true, &stepped, false), 1);
  const auto file =
      withoutClock(analizetest::SplitLines(journaltest::ReadFile(Path("out/with-sink.txt"))));
  EXPECT_EQ(file, whole);
  // More than twenty steps per day over the four days.
  EXPECT_GT(stepped.steps, 4 * 20);
  // Lines not shown as rows are stepped instead, so rows plus steps cover the whole report, plus
  // one.
  EXPECT_EQ(static_cast<int>(stepped.rows.size()) + stepped.steps,
            static_cast<int>(whole.size()) + 1);

  // Neither list nor sink: the file alone.
  job.outputName = "alone.txt";
  ASSERT_EQ(Load(lines, true, nullptr, false), 1);
  EXPECT_EQ(withoutClock(analizetest::SplitLines(journaltest::ReadFile(Path("out/alone.txt")))),
            whole);

  // Nothing at all.
  job.toFile = false;
  // With no output at all the build still succeeds.
  EXPECT_EQ(Load(lines, true, nullptr, false), 1);
}

TEST_F(AnalizeTest, AFullTableEndsTheLoadWithTheReportNumber) {
  fixtures::JournalOptions o;
  o.days = 1;
  o.invoiceEvery = 0;
  const auto j = fixtures::GenerateJournal(o);
  const std::vector<std::string> one = ReportLines(j.days[0]);
  // Copies the one-day report `count` times, numbering each copy by rewriting its "Nr 0001" line.
  const auto numbered = [&](int count) {
    std::vector<std::string> out;
    out.reserve(one.size() * static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
      for (const auto& l : one) {
        const std::size_t at = l.find("Nr 0001");
        if (at == std::string::npos) {
          out.push_back(l);
        } else {
          char nr[16];
          std::snprintf(nr, sizeof nr, "%04d", n);
          // Keeps "Nr " and appends the new number, e.g. n = 12 gives "Nr 0012"; the rest of that
          // line after the old number is dropped.
          out.push_back(l.substr(0, at + 3) + nr);
        }
      }
    }
    return out;
  };
  // The report that no longer fits ends the load, returned as minus its number, and the table
  // keeps kMaxRecords records.
  EXPECT_EQ(Load(numbered(AnalizeClass::kMaxRecords + 1)), -(AnalizeClass::kMaxRecords + 1));
  EXPECT_EQ(a->RecordCount(), AnalizeClass::kMaxRecords);

  // A range after the last record of a full table prints no section.
  job.periodFrom = "2027 1 1";
  ASSERT_EQ(Load(numbered(AnalizeClass::kMaxRecords), true), 1);
  // With no record in range the list holds a single empty line.
  EXPECT_EQ(list.lines, std::vector<std::string>{""});
}

}  // namespace
