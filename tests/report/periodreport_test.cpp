// Behaviour of the period report over several daily reports: the range,
// sections of one accounting currency, VAT-rate changes, RAM resets, and
// inputs that the report must survive whole.

#include "tests/report/Reporttest.h"

namespace report_test {
namespace {

using report_text::Build;
using report_text::DailyReport;
namespace marks = period_report_marks;

const std::string kFullTitle(marks::kSummaryTitle);
const std::string kSalesTitle =
    "   NIEFISKALNE PODSUMOWANIE SPRZEDA\xAF"
    "Y   ";
const std::string kDue =
    "\xA3\xA5"
    "CZNA NALE\xAF"
    "NO\x8C\xC6";
const std::string kDashes(40, '-');

// The line that begins with label in the n-th summary (from 0), or "".
std::string SummaryLine(const std::vector<std::string>& lines, int n, const std::string& label,
                        bool full = true) {
  int at = -1;
  for (int k = 0; k <= n; ++k) {
    at = Find(lines, full ? kFullTitle : kSalesTitle, at + 1);
    if (at < 0) return "";
  }
  for (int k = at; k < static_cast<int>(lines.size()); ++k) {
    if (lines[static_cast<std::size_t>(k)].rfind(label, 0) == 0)
      return lines[static_cast<std::size_t>(k)];
  }
  return "";
}

std::string Line(const std::string& label, const std::string& value) {
  return report_text::Columns(label, value);
}

DailyReport Report(int number, std::int64_t sales, const std::string& currency = "PLN") {
  DailyReport r;
  r.number = number;
  r.date = "2026-01-" + std::string(number < 10 ? "0" : "") + std::to_string(number);
  r.currency = currency;
  r.rates = {{'A', 23, sales, sales * 23 / 123}};
  r.receipts = number;
  return r;
}

class PeriodReport : public ReportFixture {};

TEST_F(PeriodReport, RangeChoosesTheReportsByTheirPlaceInTheInput) {
  std::string input;
  for (int n = 1; n <= 7; ++n) input += Build(Report(n, 1000 * n));
  struct Case {
    int first, last;
    std::vector<int> printed;  // report numbers whose lines appear
    bool summary;
  };
  const Case cases[] = {
      {1, 7, {1, 2, 3, 4, 5, 6, 7}, true},
      {3, 5, {3, 4, 5}, true},
      {5, 3, {}, false},      // the run passes the last before it reaches the first
      {9, 9, {}, false},      // beyond the input
      {6, 9, {6, 7}, false},  // the input ends first: no summary
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    Call call;
    call.first = c.first;
    call.last = c.last;
    const auto lines = Render(input, call);
    for (int n = 1; n <= 7; ++n) {
      const bool expected = std::find(c.printed.begin(), c.printed.end(), n) != c.printed.end();
      EXPECT_EQ(Find(lines, Line(Report(n, 0).date, report_text::Four(n))) >= 0, expected) << n;
    }
    EXPECT_EQ(Count(lines, kFullTitle), c.summary ? 1 : 0);
    if (c.printed.empty()) {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(platform::WorkFile("C:\\PeriodReportFile.txt")));
    if (c.summary) {
      int sum = 0;
      for (int n : c.printed) sum += 10 * n;
      EXPECT_EQ(SummaryLine(lines, 0, kDue), Line(kDue, std::to_string(sum) + ",00"));
    }
  }
}

// Short reports (under 1300 bytes) next to long ones, and one report far
// longer than 3500 bytes, are each read as one report.
TEST_F(PeriodReport, ShortAndLongReportsAreEachTheirOwnReport) {
  DailyReport small = Report(1, 100);
  small.sales = false;
  small.rates = {{'A', 23, 100, 19}};
  DailyReport big = Report(2, 5000);
  big.ramResets = 60;  // about 5 kB of reset records
  std::vector<DailyReport> reports = {small, big, small, small, big};
  std::string input;
  for (std::size_t k = 0; k < reports.size(); ++k) {
    reports[k].number = static_cast<int>(k) + 1;
    input += Build(reports[k]);
  }
  ASSERT_LT(Build(small).size(), 1300u);
  ASSERT_GT(Build(big).size(), 3500u);
  Call call;
  call.first = 2;
  call.last = 5;
  const auto lines = Render(input, call);
  for (int n = 2; n <= 5; ++n) {
    const DailyReport& r = reports[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(Count(lines, Line(r.date, report_text::Four(n))), 1) << n;
  }
  EXPECT_EQ(SummaryLine(lines, 0, kDue), Line(kDue, "102,00"));  // 50 + 1 + 1 + 50
  EXPECT_EQ(SummaryLine(lines, 0, "ZEROWANIA RAM"), Line("ZEROWANIA RAM", "000120"));
  EXPECT_EQ(SummaryLine(lines, 0, "ILO\x8C\xC6 PARAGON\xD3W"),
            Line("ILO\x8C\xC6 PARAGON\xD3W", "000006"));  // 2 + 1 + 1 + 2
  // The lines after the long report's reset records are there too.
  EXPECT_EQ(Count(lines, Line("#0005 " + reports[4].date + " 21:00", "").substr(0, 38)), 1);
}

// Three reports in PLN, then two in EUR: the change closes the PLN section
// with its own summary and opens an EUR section with its own heading.
TEST_F(PeriodReport, CurrencyChangeSplitsThePeriodIntoSections) {
  std::string input;
  for (int n = 1; n <= 5; ++n) input += Build(Report(n, 1000 * n, n <= 3 ? "PLN" : "EUR"));
  // The copy road finds the change under the number of the last PLN report.
  WriteWorkFile("C:\\CashChangeFile.txt",
                "Nr 0002\r\nData aktywacji: 2026-01-01 00:00\r\n"
                "Nr 0003\r\nZMIANA WALUTY\r\nData aktywacji" +
                    std::string(10, '.') + "2026-01-04 06:30\r\n");
  // The printer road's list is keyed by the same number.
  WriteWorkFile("C:\\RO_Waluty.txt", "NR 0003" + std::string(32, '.') + "2026-01-04" +
                                         std::string(38, '.') + "06:31" + std::string(20, '.'));
  struct Case {
    Road road;
    bool full;
    std::string time;
  };
  for (const Case& c : {Case{Road::kCopy, true, "06:30"}, Case{Road::kPrinter, true, "06:31"},
                        Case{Road::kCopy, false, ""}}) {
    SCOPED_TRACE(static_cast<int>(c.road) * 10 + c.full);
    Call call;
    call.road = c.road;
    call.full = c.full;
    call.last = 5;
    const auto lines = Render(input, call);
    const std::string title = Line("ZMIANA WALUTY EWIDENCYJNEJ", "2026-01-04");
    const int change = Find(lines, title);
    EXPECT_EQ(Count(lines, c.full ? kFullTitle : kSalesTitle), 2);
    EXPECT_EQ(SummaryLine(lines, 0, kDue, c.full), Line(kDue, "60,00"));
    EXPECT_EQ(SummaryLine(lines, 1, kDue, c.full), Line(kDue, "90,00"));
    EXPECT_EQ(SummaryLine(lines, 0, "WALUTA", c.full), Line("WALUTA EWIDENCYJNA", "PLN"));
    EXPECT_EQ(SummaryLine(lines, 1, "WALUTA", c.full), Line("WALUTA EWIDENCYJNA", "EUR"));
    EXPECT_EQ(Count(lines, "NIP 123-456-78-90"), 2);  // one heading per section
    if (!c.full) {
      EXPECT_EQ(change, -1);
      EXPECT_EQ(ReadWorkFile("C:\\PeriodReportFile.txt"), "");
      continue;
    }
    ASSERT_GE(change, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(change + 1)], Line("", c.time));
    EXPECT_EQ(lines[static_cast<std::size_t>(change + 2)], Line("WALUTA EWIDENCYJNA", "EUR"));
    EXPECT_EQ(lines[static_cast<std::size_t>(change + 3)], kDashes);
    // The first summary follows the announcement; report 4 comes after it.
    EXPECT_LT(Find(lines, kFullTitle), Find(lines, Line("2026-01-04", "0004")));
    EXPECT_GT(Find(lines, kFullTitle), change);
    // Same rates in both sections: two separators, then the rate table.
    const int heading = Find(lines, Line("WALUTA EWIDENCYJNA", "EUR"), change + 3);
    ASSERT_GE(heading, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(heading + 2)], kDashes);
    EXPECT_EQ(lines[static_cast<std::size_t>(heading + 3)], kDashes);
    EXPECT_EQ(ReadWorkFile("C:\\PeriodReportFile.txt"),
              Line("WALUTA EWIDENCYJNA", "PLN") + "\r\n\r\n" + Line("WALUTA EWIDENCYJNA", "EUR") +
                  "\r\n\r\n" + kDashes + "\r\n");
  }
}

TEST_F(PeriodReport, FirstReportWithoutCurrencyOpensNoSecondSection) {
  std::string input = Build(Report(1, 1000, "")) + Build(Report(2, 2000)) + Build(Report(3, 3000));
  Call call;
  call.last = 3;
  const auto lines = Render(input, call);
  EXPECT_EQ(Count(lines, kFullTitle), 1);
  EXPECT_EQ(Find(lines, Line("ZMIANA WALUTY EWIDENCYJNEJ", "")), -1);
  EXPECT_EQ(SummaryLine(lines, 0, kDue), Line(kDue, "60,00"));
  EXPECT_EQ(SummaryLine(lines, 0, "WALUTA"), Line("WALUTA EWIDENCYJNA", "PLN"));
}

// Rates change from 23 to 8 at report 3 and, in the second case, to 5 at
// report 4: each change prints its date and the new rate; only a second
// change marks the VAT line of the summary with '+'.
TEST_F(PeriodReport, VatRateChangePrintsItsDateAndMarksRepeatedChanges) {
  auto cash = [](int titles) {
    std::string text;
    for (int n = 1; n <= titles; ++n) {
      // The date stands 89 bytes before the end of the keyword.
      text += "RAPORT FISKALNY\r\n2026-01-1" + std::to_string(n) + std::string(62, '.') +
              "Zmiana stawek PTU\r\n";
    }
    return text;
  };
  WriteWorkFile("C:\\CashChangeFile.txt", cash(4));
  std::string priner;
  for (int n = 1; n <= 4; ++n) {
    priner += "SHA1 DANYCH DOBOWYCH\r\n" + kDashes + "\r\r\n2026-02-1" + std::to_string(n) + "\r\n";
  }
  WriteWorkFile("c:\\RO_PRINER.txt", priner);
  struct Case {
    Road road;
    int secondChange;  // rate of report 4
    const char* firstDate;
    bool marked;
  };
  for (const Case& c :
       {Case{Road::kCopy, 8, "2026-01-12", false}, Case{Road::kCopy, 5, "2026-01-12", true},
        Case{Road::kPrinter, 5, "2026-02-12", true}}) {
    SCOPED_TRACE(c.secondChange);
    std::string input;
    const int rates[] = {23, 23, 8, c.secondChange};
    for (int n = 1; n <= 4; ++n) {
      DailyReport r = Report(n, 1230);
      r.rates[0].percent = rates[n - 1];
      input += Build(r);
    }
    Call call;
    call.road = c.road;
    call.last = 4;
    const auto lines = Render(input, call);
    const int change = Find(lines, c.firstDate);
    ASSERT_GE(change, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(change + 1)],
              "PTU A" + std::string(28, ' ') + " 8,00% ");
    EXPECT_EQ(lines[static_cast<std::size_t>(change + 2)], kDashes);
    EXPECT_EQ(Count(lines, "PTU A" + std::string(28, ' ') + " 5,00% "), c.marked ? 1 : 0);
    EXPECT_EQ(SummaryLine(lines, 0, "KWOTA PTU A"),
              Line(c.marked ? "KWOTA PTU A+" : "KWOTA PTU A", "9,20"));
  }
}

// A report kind with invoices over reports that hold no invoice line prints
// no invoice rows; one invoice line in the section brings them back.
TEST_F(PeriodReport, InvoiceRowsOnlyWithInvoiceData) {
  for (bool withInvoices : {false, true}) {
    DailyReport r = Report(1, 1000);
    if (withInvoices) r.invoiceRates = {{'A', 23, 500, 94}};
    Call call;
    call.kind = 4;
    const auto lines = Render(Build(r), call);
    int fv = 0;
    for (const std::string& line : lines) fv += line.find("FV") != std::string::npos;
    EXPECT_EQ(fv, withInvoices ? 4 : 0);  // two report lines, two summary lines
    const int taxSums = Find(lines, Line("SUMA KWOT PTU A", "18,60"));
    const int due = Find(lines, Line("SUMA NALE\xAF"
                                     "NO\x8C"
                                     "CI",
                                     withInvoices ? "150,00" : "100,00"));
    ASSERT_GE(taxSums, 0);
    EXPECT_EQ(due - taxSums, withInvoices ? 14 : 7);
  }
}

TEST_F(PeriodReport, LimitLineFollowsTheResetCountInEverySummary) {
  const std::string input = Build(Report(1, 1000)) + Build(Report(2, 1000, "EUR"));
  const std::string limit = "   PRZEKROCZONO LIMIT ZEROWA\xD1 RAM!!!  ";
  for (unsigned resets : {9u, 10u, 20u}) {
    Call call;
    call.last = 2;
    call.ramResets = resets;
    const auto lines = Render(input, call);
    EXPECT_EQ(Count(lines, limit), resets > 9 ? 2 : 0) << resets;
    EXPECT_EQ(Count(lines, kFullTitle), 2);
  }
}

// More resets in one report than the record store holds: every reset counts,
// the records printed are those the store holds, nothing is written past it.
TEST_F(PeriodReport, ResetsBeyondTheRecordStoreStillCount) {
  DailyReport r = Report(1, 1000);
  r.ramResets = 230;
  const auto lines = Render(Build(r), Call{});
  int records = 0;
  for (const std::string& line : lines) records += line.rfind("ZEROWANIE RAM", 0) == 0;
  EXPECT_EQ(records, 214);
  EXPECT_EQ(SummaryLine(lines, 0, "ZEROWANIA RAM"), Line("ZEROWANIA RAM", "000230"));
  EXPECT_EQ(SummaryLine(lines, 0, kDue), Line(kDue, "10,00"));
}

TEST_F(PeriodReport, LargeTotalsAreWrittenWhole) {
  struct Case {
    std::int64_t grosze;
    const char* shown;
  };
  for (const Case& c : {Case{999999999, "9999999,99"}, Case{1234567890, "12345678,90"},
                        Case{99999999999, "999999999,99"}}) {
    DailyReport r = Report(1, c.grosze);
    const auto lines = Render(Build(r), Call{});
    EXPECT_EQ(SummaryLine(lines, 0, "SPRZED. OPODATK. PTU A"),
              Line("SPRZED. OPODATK. PTU A", c.shown));
  }
}

TEST_F(PeriodReport, NothingBeforeTheReportIsRead) {
  // A rate line right after the title has no number line above it within the
  // report: the number line stays empty.
  std::string input = "RAPORT FISKALNY DOBOWY\r\nPTU A" + std::string(28, ' ') + "23,00% \r\n" +
                      "SHA1 DANYCH DOBOWYCH\r\n" + std::string(40, 'a') + "\r\n";
  const auto lines = Render(input, Call{});
  EXPECT_EQ(Count(lines, kFullTitle), 1);
  const int table = Find(lines, "PTU A" + std::string(28, ' ') + "23,00% ");
  ASSERT_GE(table, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(table + 2)], "");
}

TEST_F(PeriodReport, HeadingLineLongerThanTheLineBufferIsCut) {
  WriteWorkFile("C:\\CopyDecodeFile.txt", Build(Report(1, 100)));
  const std::string header = std::string(120, 'H') + "\r\nDRUGA\r\n";
  LinesSink sink;
  ConvertCodePage_SK tools;
  tools.BuildPeriodReport(platform::WorkFile("C:\\CopyDecodeFile.txt").string(),
                          platform::WorkFile("C:\\PeriodReportFile.txt").string(), 1, "1", "1",
                          "2026-01-01", "2026-01-01", "2026-02-01", 1, 1, header, "NIP\r\n", 0, 0,
                          5, 0, 1, PeriodReportContext{}, sink);
  ASSERT_GE(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0], std::string(49, 'H'));
  EXPECT_EQ(sink.lines[1], "DRUGA");
}

// The settlement rewrite finds the titles where the report prints them.
TEST_F(PeriodReport, TitlesStandWhereTheSettlementRewriteLooksForThem) {
  const auto lines = Render(Build(Report(1, 100)), Call{});
  struct Mark {
    std::string_view text;
    int column;
  };
  for (const Mark& m : {Mark{marks::kFiscalTitle, marks::kFiscalColumn},
                        Mark{marks::kSummaryTitle, marks::kSummaryColumn},
                        Mark{marks::kPeriodTitle, marks::kPeriodColumn}}) {
    const int at = Find(lines, m.text);
    ASSERT_GE(at, 0) << m.text;
    EXPECT_EQ(static_cast<int>(lines[static_cast<std::size_t>(at)].find_first_not_of(' ')),
              m.column);
  }
  EXPECT_GE(Find(lines, report_text::DailyReport().uniqueNumber), 0);
}

}  // namespace
}  // namespace report_test
