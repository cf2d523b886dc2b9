// The end of the renderer's input: a last daily report that ends within the
// 46 bytes after its signature title (the file is cut there) is still a
// daily report of the range, counted and summed like the others.
#include "tests/report/Generatedreports.h"
#include "tests/report/Reporttest.h"

namespace report_test {
namespace {

class ReportEnd : public ReportFixture {};

// The lines from the summary's title on.
std::vector<std::string> Summary(const std::vector<std::string>& lines, bool full) {
  const std::string title = full ? std::string(period_report_marks::kSummaryTitle)
                                 : "   NIEFISKALNE PODSUMOWANIE SPRZEDA\xAF"
                                   "Y   ";
  const int at = Find(lines, title);
  if (at < 0) return {};
  return std::vector<std::string>(lines.begin() + at, lines.end());
}

TEST_F(ReportEnd, ALastReportCutWithinItsSignatureLineIsStillSummed) {
  fixtures::JournalOptions o;
  o.days = 3;
  o.seed = 5;
  const fixtures::GeneratedJournal j = fixtures::GenerateJournal(o);
  const std::string whole = report_text::GeneratedReports(j, 0, 2);
  const std::size_t phrase = whole.rfind("SHA1 DANYCH DOBOWYCH") + 20;
  for (const bool full : {true, false}) {
    Call call;
    call.road = Road::kArchive;
    call.full = full;
    call.kind = 5;
    call.last = 3;
    WriteWorkFile("C:\\CashChangeFile.txt", report_text::GeneratedChangeList(j, 0, 2, 1));
    const std::vector<std::string> expected = Summary(Render(whole, call), full);
    ASSERT_FALSE(expected.empty());
    // The file ends right after the digits, and 44, 1 and 0 bytes after the
    // title of the last signature.
    for (const std::size_t kept :
         {whole.size() - 2 - phrase, std::size_t{44}, std::size_t{1}, std::size_t{0}}) {
      SCOPED_TRACE(::testing::Message() << kept << (full ? ", full" : ", summary"));
      EXPECT_EQ(Summary(Render(whole.substr(0, phrase + kept), call), full), expected);
    }
  }
}

}  // namespace
}  // namespace report_test
