// The fiscal-printer requests: clock, model, information record, daily-report
// date and rates, and the report and memory requests.
#include <gtest/gtest.h>

#include <string>

#include "device/Frame.h"
#include "platform/Clock.h"
#include "tests/device/drukarka_test_support.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"

namespace {

using drukarka_test::PrinterTest;

// Wraps a body between ESC 'P' and ESC '\' with no checksum, the same shape the link tests expect
// of a plain frame. The tests use it to hand the simulated printer a ready reply.
std::string Frame(const std::string& body) { return "\x1bP" + body + "\x1b\\"; }

// --- Clock ---

TEST_F(PrinterTest, ClockReadsAsFourDigitYearDateAndTime) {
  // Holds the two-digit year, month, day, hour and minute set on the simulated printer, and the
  // text the driver must return for them.
  struct Case {
    int y, mo, d, h, mi;
    const char* text;
  };
  // Two-digit years split at 50: 49 reads as 2049 and 50 as 1950, while 14 becomes 2014 and 98
  // becomes 1998. Month, day, hour and minute come out zero-padded, so 3 becomes "03".
  const Case cases[] = {
      {14, 3, 5, 9, 7, "2014-03-05 09:07"},
      {98, 12, 31, 23, 59, "1998-12-31 23:59"},
      {49, 1, 1, 0, 0, "2049-01-01 00:00"},
      {50, 1, 1, 0, 0, "1950-01-01 00:00"},
  };
  for (const Case& c : cases) {
    printer_->SetClock(c.y, c.mo, c.d, c.h, c.mi);
    EXPECT_STREQ(driver_.ReadClock(), c.text);
  }
}

// --- Model ---

TEST_F(PrinterTest, ModelTableGivesCodeAndSubVersion) {
  // Holds the name, version and sub-version the printer reports, and the model code and
  // sub-version the driver is expected to derive from them.
  struct Case {
    const char* name;
    const char* version;
    int subVersion;
    int code;
    int expectedSub;
  };
  // The code depends on the name and, for MARLOK EJ, also on the version: "01.00" gives 3 and
  // "02.01" gives 8. Only the QM names keep the sub-version they are given (5 and 3). The
  // unmatched name gets code 0 and sub-version 0 even though 4 is set.
  const Case cases[] = {
      {"KOLVAR QM-7FV", "1.00", 5, 6, 5},     {"KOLVAR QM-7", "3.02", 3, 4, 3},
      {"KOLVAR MARLOK", "01.00", 0, 2, 0},    {"KOLVAR MARLOK EJ", "01.00", 0, 3, 0},
      {"KOLVAR MARLOK EJ", "02.01", 0, 8, 0}, {"KOLVAR BORVEL", "1.0", 0, 1, 0},
      {"KOLVAR RK560", "1.0", 0, 7, 0},       {"KOLVAR uDEX 2", "1.0", 0, 9, 0},
      {"KOLVAR OTHER", "1.0", 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_->SetModel(c.name, c.version, c.subVersion);
    // Kind 0 gives the name and version joined by a slash, for example "KOLVAR QM-7FV/1.00".
    EXPECT_STREQ(driver_.ReadModel(0), (std::string(c.name) + "/" + c.version).c_str());
    EXPECT_EQ(driver_.ModelCode(), c.code);
    EXPECT_EQ(driver_.ModelSubVersion(), c.expectedSub);
  }
}

TEST_F(PrinterTest, ModelTextKinds) {
  // Kind 1 is expected to give the name without its trailing spaces, and kind 2 the version as
  // reported.
  printer_->SetModel("KOLVAR QM-7   ", "ver. 3.02", 3);
  EXPECT_STREQ(driver_.ReadModel(1), "KOLVAR QM-7");
  EXPECT_STREQ(driver_.ReadModel(2), "ver. 3.02");
  // This name is expected to read back as a different, fixed text, so kind 1 does not always echo
  // the reported name.
  printer_->SetModel("KOLWAR HALDEN 1", "2.0", 0);
  EXPECT_STREQ(driver_.ReadModel(1), "KOLVAR HALDEN PW58FV");
  printer_->SetModel("KOLVAR A VERY LONG MODEL NAME THAT GOES ON AND ON", "1", 0);
  // A long name is expected to come back cut to 39 characters.
  EXPECT_EQ(std::string(driver_.ReadModel(1)).size(), 39u);
}

TEST_F(PrinterTest, ModelReplyWithoutMarkerKeepsTheCode) {
  printer_->SetModel("KOLVAR BORVEL", "1.0", 0);
  driver_.ReadModel(1);
  ASSERT_EQ(driver_.ModelCode(), 1);
  // The canned "#v" reply holds a name and version but no "#R" marker. The driver is expected to
  // treat it as no model reply, giving empty text and keeping the code from the earlier read.
  printer_->SetReply("#v", Frame("KOLVAR QM-7/1.0"));
  EXPECT_STREQ(driver_.ReadModel(1), "");
  EXPECT_EQ(driver_.ModelCode(), 1);
}

TEST_F(PrinterTest, ModelTextIsEmptyWhenTheFrameEndFollowsTheMarker) {
  // Bytes after the reply's own end are no model name, whatever their form.
  platform::ScopedTimeScale fast(10);
  // The model text follows ESC '\', so the reply has ended right after "3#R". All three kinds must
  // therefore give empty text.
  printer_->SetReply("#v", Frame("3#R") + "KOLVAR QM-7/3.02");
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    EXPECT_STREQ(driver_.ReadModel(kind), "");
  }
}

// --- Information record ---

TEST_F(PrinterTest, InformationFieldsOfTheRecord) {
  // The simulated printer's record: rates 23, 8, 5, 0, 101, 101 and 100 per
  // cent; amounts for the four active rates, then the two totals and the
  // unique number.
  struct Case {
    int number, field;
    const char* text;
  };
  // Field 6 writes the rate list as text: 101 per cent becomes -1, meaning inactive, and 100
  // becomes "zw", meaning exempt. Field 5 is a date and field 10 is the unique number.
  const Case cases[] = {
      {0, 1, "1"},
      {0, 4, "3"},
      {0, 5, "2014-03-05"},
      {23, 6, "23.00;8.00;5.00;0.00;-1;-1;zw;"},
      {23, 8, "1234.56;78.90;0.05;12.50;0.00;0.00;1325.01;"},
      {0, 10, "ABC1234567890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_STREQ(driver_.ReadInfo(c.number, c.field), c.text);
  }
  // The last command recorded is "0#s", the request body built from the last case's number 0.
  const auto commands = printer_->Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "0#s");
}

TEST_F(PrinterTest, InformationRatesAndExtendedDigits) {
  struct Case {
    const char* values;
    int field;
    const char* text;
  };
  // In the date cases the sixth value is read for field 4. ':' follows '9' in ASCII and counts as
  // ten, so ":5" reads as 105. '<' and '>' lie further along and give -1. Year 99, month 12 and
  // day 31 give "1999-12-31".
  const Case cases[] = {
      // Seven ordinary rates: the last one is taken as exempt.
      {"0;1;0;0;0;3;99;12;31;22.00;7.00;3.00;0.00;0.00;0.00;0.00;1;1;1;1;1;1;1;1;X", 6,
       "22.00;7.00;3.00;0.00;0.00;0.00;zw;"},
      // A rate without a point is inactive.
      {"0;1;0;0;0;3;99;12;31;22;7.00;3.00;0.00;0.00;0.00;100.00;1;", 6,
       "-1;7.00;3.00;0.00;0.00;0.00;zw;"},
      {"0;1;0;0;0;3;99;12;31;", 5, "1999-12-31"},
      {"0;1;0;0;0;:5;99;12;31;", 4, "105"},
      {"0;1;0;0;0;<7;99;12;31;", 4, "-1"},
      {"0;1;0;0;0;>7;99;12;31;", 4, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    printer_->SetInformation(c.values);
    EXPECT_STREQ(driver_.ReadInfo(0, c.field), c.text);
  }
}

// A silent printer must leave every text read empty rather than "0", and both daily-report reads
// must report kReportBadReply.
TEST_F(PrinterTest, SilentPrinterGivesEmptyTextsNotZeros) {
  printer_->SetSilent(true);
  platform::ScopedTimeScale fast(50);
  EXPECT_STREQ(driver_.ReadClock(), "");
  EXPECT_STREQ(driver_.ReadModel(1), "");
  for (int field : {1, 4, 5, 6, 8, 10}) {
    SCOPED_TRACE(field);
    EXPECT_STREQ(driver_.ReadInfo(0, field), "");
  }
  EXPECT_EQ(driver_.ReadDailyReportDate(1), kReportBadReply);
  EXPECT_EQ(driver_.ReadDailyReportRates(1), kReportBadReply);
}

// --- Daily report date and rates ---

TEST_F(PrinterTest, DailyReportRequestBodies) {
  // The report number is split into hundreds, tens and units between the constant "2;" and "#r":
  // 2345 becomes "2;23;4;5" and 100 becomes "2;1;0;0".
  const std::pair<int, const char*> cases[] = {
      {1, "2;0;0;1#r"}, {100, "2;1;0;0#r"}, {2345, "2;23;4;5#r"}, {7, "2;0;0;7#r"}};
  for (const auto& [number, body] : cases) {
    driver_.ReadDailyReportDate(number);
    EXPECT_EQ(printer_->Commands().back(), body);
  }
  // A count of zero means the simulated printer accepted the checksum of every framed request.
  EXPECT_EQ(printer_->BadChecksums(), 0);
}

TEST_F(PrinterTest, DailyReportDateOfAGoodReply) {
  // The simulated printer's default first report is dated 2014-02-28. The driver publishes this
  // date as text in ReportDateText and as the separate two-digit parts.
  ASSERT_EQ(driver_.ReadDailyReportDate(1), kReportOk);
  EXPECT_STREQ(ReportDateText, "2014-02-28");
  EXPECT_EQ(ReportDateYear, 14);
  EXPECT_EQ(ReportDateMonth, 2);
  EXPECT_EQ(ReportDateDay, 28);
}

// Builds the simulated printer's "#r" reply for a report that has only its date set.
std::string Reply(int year, int month, int day) {
  sim::PrinterDailyReport report;
  report.year = year;
  report.month = month;
  report.day = day;
  return sim::PrinterModel::DailyReportReply(report);
}

TEST_F(PrinterTest, DailyReportDateStatuses) {
  const std::string good = Reply(2014, 3, 31);
  std::string noMarker = good;
  // Turns the "#R" marker into "##", so the reply has no marker.
  noMarker.replace(noMarker.find("#R"), 2, "##");
  std::string badHex = good;
  // Per the case name, index 9 falls where the year's hex digits are.
  badHex[9] = 'G';
  struct Case {
    const char* name;
    std::string reply;
    int status;
    const char* text;
  };
  // Only years 1950 to 2049 are accepted, and 2000 has its own status. A bad month still leaves
  // "2014-" and a bad day "2014-03-". A bad year, the year 2000 and malformed replies leave the
  // text empty.
  const Case cases[] = {
      {"good", good, kReportOk, "2014-03-31"},
      {"year 2000", Reply(2000, 3, 31), kReportYear2000, ""},
      {"year 1949", Reply(1949, 3, 31), kReportBadYear, ""},
      {"year 2050", Reply(2050, 3, 31), kReportBadYear, ""},
      {"month 13", Reply(2014, 13, 31), kReportBadMonth, "2014-"},
      {"month 0", Reply(2014, 0, 31), kReportBadMonth, "2014-"},
      {"day 0", Reply(2014, 3, 0), kReportBadDay, "2014-03-"},
      {"day 32", Reply(2014, 3, 32), kReportBadDay, "2014-03-"},
      {"no #R", noMarker, kReportBadReply, ""},
      {"stray leading byte", "\x60" + good, kReportBadReply, ""},
      {"no frame start", good.substr(2), kReportBadReply, ""},
      {"not hex where the year is", badHex, kReportBadReply, ""},
      {"short", Frame("01000#R"), kReportShortReply, ""},
      {"ends before the day", Frame("010000DE073#R"), kReportShortReply, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Presets the text to "old" so each case shows that the read overwrote it, even when the
    // result is empty.
    std::snprintf(ReportDateText, sizeof ReportDateText, "old");
    printer_->SetReply("#r", c.reply);
    EXPECT_EQ(driver_.ReadDailyReportDate(1), c.status);
    EXPECT_STREQ(ReportDateText, c.text);
  }
}

// The year 2000 gets its own status, yet it still sets the two-digit year to 0, replacing the
// preset 99.
TEST_F(PrinterTest, DailyReportYear2000SetsTheTwoDigitYear) {
  ReportDateYear = 99;
  printer_->SetReply("#r", Reply(2000, 3, 31));
  EXPECT_EQ(driver_.ReadDailyReportDate(1), kReportYear2000);
  EXPECT_EQ(ReportDateYear, 0);
}

TEST_F(PrinterTest, DailyReportRates) {
  sim::PrinterDailyReport report;
  report.number = 12;
  // Rates are given in hundredths, with -1 and -2 as markers. 2300 becomes "23,00" and 550 becomes
  // "05,50", while -1 and -2 come out as "FF,FF" and "FF,FE".
  const int rates[7] = {2300, 800, 550, 0, -1, -2, -1};
  std::copy(std::begin(rates), std::end(rates), report.rates);
  printer_->AddDailyReport(report);
  ASSERT_EQ(driver_.ReadDailyReportRates(12), kReportOk);
  const char* expected[7] = {"23,00", "08,00", "05,50", "00,00", "FF,FF", "FF,FE", "FF,FF"};
  for (int k = 0; k < 7; ++k) EXPECT_STREQ(DailyReportRates[k], expected[k]) << k;
}

TEST_F(PrinterTest, DailyReportRatesOfABadReplyStayCleared) {
  const std::string good = Reply(2014, 3, 31);
  std::string badHex = good;
  // Per the case name, index 30 lies in a rate's hex digits, past the date.
  badHex[30] = 'x';
  struct Case {
    const char* name;
    std::string reply;
    int status;
  };
  // Cut-short replies give kReportShortReply, and a non-hex byte or a byte before the frame start
  // gives kReportBadReply. In every case all seven rate texts must end empty.
  const Case cases[] = {
      {"unknown report", Frame("0000#R"), kReportShortReply},
      {"date only", Frame("010000DE07301F#R"), kReportShortReply},
      {"not hex in a rate", badHex, kReportBadReply},
      {"stray leading byte", "\x60" + good, kReportBadReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeds the first rate with "99,99" so the test proves that a failed read clears it.
    std::snprintf(DailyReportRates[0], 6, "99,99");
    printer_->SetReply("#r", c.reply);
    EXPECT_EQ(driver_.ReadDailyReportRates(1), c.status);
    for (const auto& rate : DailyReportRates) EXPECT_STREQ(rate, "");
  }
}

// --- Report and memory requests ---

TEST_F(PrinterTest, ReportRequestBodies) {
  // Holds start year, month and day, then end year, month and day. RequestReportByStoredDates
  // sends them zero-padded: 98, 12, 1 and 5, 1, 31 become "98;12;01;05;01;31;2#o".
  ReportRequestDates[0] = 98;
  ReportRequestDates[1] = 12;
  ReportRequestDates[2] = 1;
  ReportRequestDates[3] = 5;
  ReportRequestDates[4] = 1;
  ReportRequestDates[5] = 31;
  // Text dates are sent as two-digit year, month and day in the order given, so "2014-03-05" comes
  // first even though it is the later date.
  ASSERT_TRUE(driver_.RequestReportByDates("2014-03-05", "1998-12-31", 2));
  ASSERT_TRUE(driver_.RequestReportByStoredDates(2));
  ASSERT_TRUE(driver_.RequestFiscalMemory());
  ASSERT_TRUE(driver_.RequestDatabase(0));
  ASSERT_TRUE(driver_.RequestCacheMemory(0));
  const std::vector<std::string> expected = {"14;03;05;98;12;31;2#o", "98;12;01;05;01;31;2#o",
                                             "3&a", "0&c", "0&b"};
  // Commands can reach the simulated printer after the calls return, so this polls up to 250 times
  // 20 ms, about five seconds, until all five have arrived.
  for (int i = 0; i < 250 && printer_->Commands().size() < expected.size(); ++i)
    platform::Clock::Sleep(20);
  EXPECT_EQ(printer_->Commands(), expected);
  EXPECT_EQ(printer_->BadChecksums(), 0);
}

TEST_F(PrinterTest, FiscalMemoryPrintoutArrivesInMazovia) {
  ASSERT_TRUE(driver_.RequestFiscalMemory());
  iBuffer printout;
  driver_.Port().ReadUntil(printout, 1000, "\r\n");
  // Windows-1250 E-ogonek and C-acute printed as their Mazovia codes.
  EXPECT_EQ(std::string(printout.Data(), printout.Length()), "PAMI\x90\x95 FISKALNA\r\n");
}

}  // namespace

namespace {

using drukarka_test::PrinterTest;

// A printer holding a generated journal tells one story: its clock, read
// through the driver, comes after the date of its last daily report, also
// read through the driver, across a month's end too.
TEST_F(PrinterTest, AJournalPrintersClockComesAfterItsLastDailyReport) {
  for (const int days : {14, 30}) {
    fixtures::JournalOptions o;
    o.days = days;
    const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
    fixtures::ConfigurePrinter(*printer_, journal);
    // Reads the date of the journal's last report by its number, which must match the date the
    // journal generated for that day.
    ASSERT_EQ(driver_.ReadDailyReportDate(journal.days.back().reportNumber), kReportOk);
    const std::string lastReport = ReportDateText;
    EXPECT_EQ(lastReport, journal.days.back().date);
    const std::string clock = driver_.ReadClock();
    // Sixteen characters is the "YYYY-MM-DD HH:MM" form. Comparing the first ten characters as
    // strings orders dates correctly because the fields run from year down to day.
    ASSERT_EQ(clock.size(), 16u) << clock;
    EXPECT_GT(clock.substr(0, 10), lastReport) << clock;
  }
}

}  // namespace
