// Period reports over generated journals: the totals of every section agree
// with the generator's own tallies, on each road and in both report formats.
#include "tests/report/Generatedreports.h"
#include "tests/report/Reporttest.h"

namespace report_test {
namespace {

using report_text::Columns;

// The same Windows-1250 label bytes that Build writes for the total due.
const std::string kDue =
    "\xA3\xA5"
    "CZNA NALE\xAF"
    "NO\x8C\xC6";
const std::string kVat =
    "\xA3\xA5"
    "CZNA KWOTA PTU";

// A total as the summary writes it: no grouping, two decimals.
std::string Plain(std::int64_t hundredths) { return report_text::FormatAmountPlain(hundredths); }

class GeneratedReport : public ReportFixture {};

// 60 days, an invoice day every third day, new rates from day 25 and a new currency from day 40.
// This splits the period into a PLN section (days 0–39) and an EUR section (days 40–59).
TEST_F(GeneratedReport, SectionTotalsAgreeWithTheGenerator) {
  fixtures::JournalOptions o;
  o.days = 60;
  o.seed = 17;
  o.receiptsMin = 20;
  o.receiptsMax = 60;
  o.invoiceEvery = 3;
  o.rateChangeDay = 25;
  o.currencyChangeDay = 40;
  const fixtures::GeneratedJournal j = fixtures::GenerateJournal(o);
  const std::string input = report_text::GeneratedReports(j, 0, 59);
  WriteWorkFile("c:\\RO_PRINER.txt", report_text::GeneratedPrinterText(j, 0, 59));
  // The currency change record carries the number of day 39's report, the last one in the old
  // currency, and day 40's date.
  WriteWorkFile("C:\\RO_Waluty.txt", "NR " + report_text::Four(j.days[39].reportNumber) +
                                         std::string(32, ' ') + j.days[40].date +
                                         std::string(38, ' ') + "00:00" + std::string(20, ' '));
  struct Section {
    int first, last;
    const char* currency;
  };
  // Each section is checked against the generator's tallies summed over its own days.
  const Section sections[] = {{0, 39, "PLN"}, {40, 59, "EUR"}};
  // Every road is tried with both forms. The trace value is road * 10 + full, so the copy road's
  // full report shows as 11.
  for (Road road : {Road::kCopy, Road::kPrinter, Road::kArchive}) {
    for (bool full : {true, false}) {
      SCOPED_TRACE(static_cast<int>(road) * 10 + full);
      Call call;
      call.road = road;
      call.full = full;
      call.kind = 4;
      call.last = 60;
      // Written again for each road, because the copy road's layout puts 62 spaces before "Zmiana
      // stawek PTU" and the others put 73.
      WriteWorkFile("C:\\CashChangeFile.txt",
                    report_text::GeneratedChangeList(j, 0, 59, road == Road::kCopy ? 0 : 1));
      const auto lines = Render(input, call);
      const std::string title = full ? std::string(period_report_marks::kSummaryTitle)
                                     : "   NIEFISKALNE PODSUMOWANIE SPRZEDA\xAF"
                                       "Y   ";
      int at = -1;
      for (const Section& s : sections) {
        // The search starts after the previous title, so the two summaries must appear in section
        // order.
        at = Find(lines, title, at + 1);
        ASSERT_GE(at, 0);
        const fixtures::DayTally sum = fixtures::SumTallies(j, s.first, s.last);
        // The lines of this summary, up to its footer.
        std::vector<std::string> summary;
        // A summary runs up to the first line containing "KOLVAR", its footer.
        for (int k = at; k < static_cast<int>(lines.size()) &&
                         lines[static_cast<std::size_t>(k)].find("KOLVAR") == std::string::npos;
             ++k) {
          summary.push_back(lines[static_cast<std::size_t>(k)]);
        }
        auto has = [&](const std::string& line) { EXPECT_GE(Find(summary, line), 0) << line; };
        has(Columns("WALUTA EWIDENCYJNA", s.currency));
        has(Columns(kDue, Plain(sum.totalDue)));
        has(Columns(kVat, Plain(sum.totalTax)));
        has(Columns("ILO\x8C\xC6 PARAGON\xD3W", report_text::Six(sum.receipts)));
        has(Columns("ILO\x8C\xC6 FAKTUR", report_text::Six(sum.invoices)));
        has(Columns("KW. ANUL. PARAGON\xD3W", Plain(sum.cancelledAmount)));
        has(Columns("ZEROWANIA RAM", report_text::Six(sum.ramResets)));
        // Letters A to D use indexes 0 to 3. Exempt G uses index 6, and its FV label has no
        // spaces.
        for (int x = 0; x < 4; ++x) {  // A..D carry percentages
          const std::string letter(1, static_cast<char>('A' + x));
          has(Columns("SPRZED. OPODATK. PTU " + letter,
                      Plain(sum.sales[static_cast<std::size_t>(x)])));
          has(Columns("SPRZED. OPODATK. PTU " + letter + "FV",
                      Plain(sum.salesFv[static_cast<std::size_t>(x)])));
        }
        has(Columns("SP. ZW. PTU G", Plain(sum.sales[6])));
        has(Columns("SP.ZW.PTU GFV", Plain(sum.salesFv[6])));
      }
      // No third summary follows the two sections.
      EXPECT_EQ(Find(lines, title, at + 1), -1);
      if (full) {
        // The rate change prints its date: the copy road's from its change
        // list, the printer road's from the printer's text.
        EXPECT_GE(Find(lines, Columns("ZMIANA WALUTY EWIDENCYJNEJ", j.days[40].date)), 0);
        const int rate = Find(lines, "PTU A" + std::string(28, ' ') + "22,00% ");
        ASSERT_GE(rate, 1);
        // The line just before rate A's line must hold day 25's date, the day of the rate change.
        EXPECT_EQ(lines[static_cast<std::size_t>(rate - 1)], j.days[25].date);
      }
    }
  }
}

}  // namespace
}  // namespace report_test
