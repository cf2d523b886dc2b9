// Whole period reports compared with hand-checked lists, on each road.

#include "tests/report/Reporttest.h"

#include <gtest/gtest-spi.h>

namespace report_test {
namespace {

using report_text::Build;
using report_text::DailyReport;

class PeriodReportGolden : public ReportFixture {
 protected:
  // One report with a percentage, a zero and an exempt rate, cancelled
  // receipts, a database change and the copy's opening record before it.
  static DailyReport Rich() {
    DailyReport r;
    r.rates = {{'A', 23, 123456, 23085}, {'C', 0, 5000, 0}, {'E', -1, 2550, 0}};
    r.receipts = 12;
    r.cancelled = 1;
    r.cancelledAmount = 350;
    r.databaseChanges = 3;
    r.copyOpening = true;
    return r;
  }

  // The copy road's call: its daily reports, normalised as the archive's
  // are, are read with the archive's layout.
  static Call CopyRoad() {
    Call call;
    call.road = Road::kArchive;
    return call;
  }

  // The closing record of the copy: date and time at 23, signature at 40.
  static std::string ClosingRecord() {
    std::string record =
        "DATA I CZAS ZAMKNI\xCA"
        "CIA:26-01-31 21:30:00";
    record.resize(40, ' ');
    record += std::string(40, 'C');
    record += "\r\n";
    return record;
  }
};

TEST_F(PeriodReportGolden, CopyRoadFullReportOfAClosedCopy) {
  WriteWorkFile("C:\\CloseCopyFile.txt", ClosingRecord());
  Call call = CopyRoad();
  call.context.copyClosed = true;
  ExpectGolden(Render(Build(Rich()), call), "copy_full_closed");
  // The output file holds the currency line of the one section heading.
  EXPECT_EQ(ReadWorkFile("C:\\PeriodReportFile.txt"),
            "WALUTA EWIDENCYJNA                   PLN\r\n\r\n");
}

TEST_F(PeriodReportGolden, CopyRoadSalesSummary) {
  Call call = CopyRoad();
  call.full = false;
  call.context.copyClosed = true;  // a sales summary shows no copy data
  WriteWorkFile("C:\\CloseCopyFile.txt", ClosingRecord());
  ExpectGolden(Render(Build(Rich()), call), "copy_summary");
  EXPECT_EQ(ReadWorkFile("C:\\PeriodReportFile.txt"), "");
}

TEST_F(PeriodReportGolden, PrinterRoadWithInvoicesAndTheClosingDataItWasGiven) {
  DailyReport r;
  r.number = 41;
  r.rates = {{'A', 23, 20000, 3740}, {'B', 8, 10800, 800}};
  r.invoiceRates = {{'A', 23, 12300, 2300}};
  r.invoices = 2;
  r.receipts = 5;
  Call call;
  call.road = Road::kPrinter;
  call.kind = 4;
  call.first = 1;
  call.last = 2;
  call.firstText = "41";
  call.lastText = "42";
  call.context.copyClosed = true;
  call.context.printerSource = true;
  call.context.reportNumberFirst = 41;
  call.context.reportNumberLast = 42;
  auto put = [](auto& field, const std::string& text) {
    std::copy(text.begin(), text.end(), field.begin());
  };
  put(call.context.closing.readOnlyDateTime, "31-01-2026, 21:30");
  put(call.context.closing.closingSignature, std::string(40, 'D'));
  put(call.context.closing.copyNumber, "000007");
  put(call.context.closing.openingDate, "2025-03-01");
  put(call.context.closing.openingTime, "07:05");
  DailyReport second = r;
  second.number = 42;
  second.date = "2026-01-06";
  second.sales = false;
  second.rates = {{'A', 23, 0, 0}, {'B', 8, 0, 0}};
  second.invoiceRates.clear();
  second.invoices = 0;
  second.receipts = 0;
  ExpectGolden(Render(Build(r) + Build(second), call), "printer_invoices_closed");
}

// Writing a golden file never passes: the file is written, and the test
// fails until the file has been checked by hand and the variable is unset.
std::string goldenFolder;
const std::vector<std::string> kWrittenLines = {"RAPORT", "PTU A"};

TEST(GoldenFile, WritingOneFailsAndComparingItAfterwardsPasses) {
  testsupport::TempWorkDir dir;
  goldenFolder = dir.Path().string();
  ::setenv("ODCZYT_WRITE_GOLDEN", "1", 1);
  EXPECT_FATAL_FAILURE(ExpectGoldenIn(goldenFolder, kWrittenLines, "written"),
                       "golden written, check it by hand");
  ::unsetenv("ODCZYT_WRITE_GOLDEN");
  std::ifstream in(goldenFolder + "/written.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "RAPORT\nPTU A\n");
  ExpectGoldenIn(goldenFolder, kWrittenLines, "written");
  EXPECT_FATAL_FAILURE(ExpectGoldenIn(goldenFolder, {"RAPORT", "PTU B"}, "written"), "line 2");
}

}  // namespace
}  // namespace report_test
