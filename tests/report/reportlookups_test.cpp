// The look-ups of the period report in its work files.

#include "tests/report/Reporttest.h"

namespace report_test {
namespace {

class ReportLookups : public ReportFixture {
 protected:
  std::string Path(const char* name) const { return platform::WorkFile(name).string(); }
  ConvertCodePage_SK tools;
};

// Columns 36..39 of a number line hold the report number.
std::string NumberLine(const char* number) {
  return std::string("2026-01-05") + std::string(23, ' ') + "Nr " + number + "\r";
}

TEST_F(ReportLookups, ActivationDateFollowsItsReportNumber) {
  const std::string entry =
      "Data aktywacji" + std::string(10, '.') + "2026-01-04 06:30" + std::string(14, '.');
  struct Case {
    std::string file;
    std::string change;  // characters 1..16 of the change text
  };
  const std::string none(16, '\xFF');
  const Case cases[] = {
      {"Nr 0042\r\n" + entry + "\r\n", "2026-01-04 06:30"},
      {entry + "Nr 0042\r\n", none},                      // the date before the key
      {"Nr 0041\r\n" + entry + "\r\nNr 0042\r\n", none},  // only report 41's date
      {"Nr 0043\r\n" + entry + "\r\n", none},             // no key
      {"NNr 0042\r\n" + entry + "\r\n", none},  // the second N breaks the key and is used up
  };
  for (const Case& c : cases) {
    WriteWorkFile("C:\\CashChangeFile.txt", c.file);
    const std::string text =
        tools.FindActivationDate(Path("C:\\CashChangeFile.txt"), NumberLine("0042"));
    ASSERT_EQ(text.size(), 20u);
    EXPECT_EQ(text.substr(1, 16), c.change) << c.file;
    EXPECT_EQ(text[0], '\xFF');
  }
}

TEST_F(ReportLookups, CurrencyListIsKeyedByUpperCaseNr) {
  const std::string record =
      std::string(32, '.') + "2026-01-04" + std::string(38, '.') + "06:31" + std::string(20, '.');
  WriteWorkFile("C:\\RO_Waluty.txt", "Nr 0042" + record + "NR 0042" + record);
  const std::string text =
      tools.FindCurrencyForReport(Path("C:\\RO_Waluty.txt"), NumberLine("0042"));
  EXPECT_EQ(text.substr(0, 17), " 2026-01-04 06:31");
  WriteWorkFile("C:\\RO_Waluty.txt", "Nr 0042" + record);
  EXPECT_EQ(tools.FindCurrencyForReport(Path("C:\\RO_Waluty.txt"), NumberLine("0042")),
            std::string(20, '\xFF'));
}

TEST_F(ReportLookups, VatRateChangeIsTakenAfterTheNthTitle) {
  // The date 89 bytes (copy road) or 100 bytes (other roads) before the end of
  // the keyword.
  auto change = [](const std::string& date, std::size_t fill) {
    return date + std::string(fill, '.') + "Zmiana stawek PTU";
  };
  const std::string t = "RAPORT FISKALNY\r\n";
  struct Case {
    std::string file;
    int n;
    std::uint8_t layout;
    bool found;
    std::string date;
  };
  const Case cases[] = {
      {t + change("2026-01-11", 62), 1, 0, true, "2026-01-11"},
      {t + change("2026-01-11", 73), 1, 1, true, "2026-01-11"},
      // The change between the first and the second title is not the second's;
      // the first one after the second title is, even beyond a third title.
      {t + change("2026-01-11", 62) + t + t + change("2026-01-13", 62), 2, 0, true, "2026-01-13"},
      // "RR" breaks the title and its second R starts nothing.
      {"RRAPORT FISKALNY\r\n" + change("2026-01-11", 62), 1, 0, false, ""},
      {t + change("2026-01-11", 62), 2, 0, false, ""},
      // More than 800 bytes before the keyword: the window keeps its last 200.
      {t + std::string(1500, 'x') + change("2026-01-19", 62), 1, 0, true, "2026-01-19"},
  };
  for (const Case& c : cases) {
    WriteWorkFile("C:\\CashChangeFile.txt", c.file + "\r\n");
    char date[10];
    std::fill(std::begin(date), std::end(date), 'z');
    const bool found = tools.FindVatRateChange(Path("C:\\CashChangeFile.txt"), c.n, c.layout, date);
    EXPECT_EQ(found, c.found) << c.file.substr(0, 40);
    EXPECT_EQ(std::string(date, 10), c.found ? c.date : std::string(10, 'z'));
  }
  // Before the window's start the date reads 0xFF.
  WriteWorkFile("C:\\CashChangeFile.txt", t + "Zmiana stawek PTU\r\n");
  char date[10];
  ASSERT_TRUE(tools.FindVatRateChange(Path("C:\\CashChangeFile.txt"), 1, 0, date));
  EXPECT_EQ(std::string(date, 10), std::string(10, '\xFF'));
}

TEST_F(ReportLookups, DailySignatureDateFollowsTheDashLine) {
  std::string file;
  for (int n = 1; n <= 2; ++n) {
    file += "SHA1 DANYCH DOBOWYCH\r\n" + std::string(40, '-') + "\r\r\n2026-02-1" +
            std::to_string(n) + "\r\n";
  }
  WriteWorkFile("c:\\RO_PRINER.txt", file);
  char date[10] = {};
  ASSERT_TRUE(tools.FindDailySignature(Path("c:\\RO_PRINER.txt"), 2, date));
  EXPECT_EQ(std::string(date, 10), "2026-02-12");
  EXPECT_FALSE(tools.FindDailySignature(Path("c:\\RO_PRINER.txt"), 3, date));
}

TEST_F(ReportLookups, CopyOpeningReadsNothingBeforeItsRecord) {
  CopyClosingData data;
  // Date on the line above the first full 40-column line, time at its end.
  WriteWorkFile("C:\\CopyDecodeFile.txt", "OTWARCIE KOPII ELEKTRONICZNEJ NR: 000002\r\n" +
                                              report_text::Columns("2026-01-02", "08:15") + "\r\n" +
                                              std::string(40, 'F') + "\r\nx");
  ASSERT_TRUE(tools.ReadCopyOpening(Path("C:\\CopyDecodeFile.txt"), data));
  EXPECT_EQ(std::string(data.copyNumber.data(), 6), "000002");
  EXPECT_EQ(std::string(data.openingDate.data(), 10), "2026-01-02");
  EXPECT_EQ(std::string(data.openingTime.data(), 5), "08:15");
  // A full line right after the record has no line above it in the record.
  WriteWorkFile("C:\\CopyDecodeFile.txt",
                "OTWARCIE KOPII ELEKTRONICZNEJ NR: 000002" + std::string(40, 'F') + "\r\nx");
  EXPECT_FALSE(tools.ReadCopyOpening(Path("C:\\CopyDecodeFile.txt"), data));
  EXPECT_EQ(std::string(data.openingDate.data(), 10), std::string(10, '\0'));
}

TEST_F(ReportLookups, CopyClosingTakesItsFixedFields) {
  CopyClosingData data;
  EXPECT_FALSE(tools.ReadCopyClosing(Path("C:\\CloseCopyFile.txt"), data));
  WriteWorkFile("C:\\CloseCopyFile.txt",
                std::string(23, '.') + "26-01-31 21:30:00" + std::string(40, 'S') + "tail");
  ASSERT_TRUE(tools.ReadCopyClosing(Path("C:\\CloseCopyFile.txt"), data));
  EXPECT_EQ(std::string(data.readOnlyDateTime.data()), "26-01-31 21:30:00");
  EXPECT_EQ(std::string(data.closingSignature.data(), 40), std::string(40, 'S'));
  // A short record leaves NULs.
  WriteWorkFile("C:\\CloseCopyFile.txt", std::string(30, '.'));
  ASSERT_TRUE(tools.ReadCopyClosing(Path("C:\\CloseCopyFile.txt"), data));
  EXPECT_EQ(std::string(data.readOnlyDateTime.data()), ".......");
}

}  // namespace
}  // namespace report_test
