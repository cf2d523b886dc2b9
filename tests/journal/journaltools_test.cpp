/*
 * Exercises the journal tools of journal::ConvertCodePage_SK, and journal::ReadAmount, on small
 * hand-written texts and on journals built by fixtures::GenerateJournal. Each test writes text
 * through the FileTest fixture's Write and runs one tool on that path. It then checks both the
 * return value and the journal:: globals the tool leaves behind, such as the report range, the
 * report date and the NIP line. Case tables run in loops under SCOPED_TRACE, so a failure names
 * its row. Expected counts for generated journals come from the same options and tallies that
 * built them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/journal/JournalTestSupport.h"

namespace {

using journaltest::ReadFile;

// CR LF made CR CR LF, as a printer's lines are captured.
std::string PrinterLineEnds(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A lone LF also gains a CR, and text without any LF comes back unchanged.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class JournalToolsTest : public journaltest::FileTest {
 protected:
  // One tools object serves every case of a test, and the next call overwrites whatever a tool
  // left in the journal:: globals, so each check must follow its own call.
  journal::ConvertCodePage_SK tools_;
};

TEST_F(JournalToolsTest, RangeScanCountsEveryReportOfBothLayouts) {
  fixtures::JournalOptions o;
  o.days = 12;
  o.firstReportNumber = 7;
  o.ratesFirstEvery = 2;  // the VAT table before the number line on every other day
  const auto j = fixtures::GenerateJournal(o);
  o.endAfterSignature = true;  // days as the module serves them
  const auto ending = fixtures::GenerateJournal(o);
  // A report whose title a fixed 64 KiB block would cut in two.
  const std::string straddling = std::string(65536 - 10, 'x') + fixtures::DailyReportsText(j, 0, 0);
  struct Case {
    const char* name;
    std::string text;
    int count;
    int first;
    int last;
  } cases[] = {
      {"journal form", fixtures::JournalText(j), 12, 7, 18},
      {"display text", fixtures::DisplayText(j), 12, 7, 18},
      {"journal form, days ending with their signature line", fixtures::JournalText(ending), 12, 7, 18},
      {"display text, days ending with their signature line", fixtures::DisplayText(ending), 12, 7, 18},
      {"reports only, from day 3", fixtures::DailyReportsText(j, 3, 11), 9, 10, 18},
      {"printer line ends", PrinterLineEnds(fixtures::DailyReportsText(j, 0, 4)), 5, 7, 11},
      {"title across a block", straddling, 1, 7, 7},
      {"no reports", "PARAGON FISKALNY\r\n", 0, 0, 0},
      {"a title without its number line", "RAPORT FISKALNY DOBOWY\r\nNr 0005\r\n", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("text.txt", c.text);
    // Both scanners must agree on the count. The last row shows that a title is counted even when
    // no number line in the expected layout follows it, while the range stays 0 to 0.
    EXPECT_EQ(tools_.CountDailyReports(path), c.count);
    EXPECT_EQ(tools_.ScanDailyReportRange(path), c.count);
    EXPECT_EQ(journal::FirstReportNumber, c.first);
    EXPECT_EQ(journal::LastReportNumber, c.last);
    // The text form is checked only when a number was found: a last report of 18 must read "0018",
    // and the eight bytes hold that with its NUL.
    if (c.first > 0) {
      char text[8];
      std::snprintf(text, sizeof text, "%04d", c.last);
      EXPECT_STREQ(journal::LastReportNumberText, text);
    }
  }
  EXPECT_EQ(tools_.ScanDailyReportRange(Path("missing")), 0);
  EXPECT_EQ(journal::FirstReportNumber, 0);
}

TEST_F(JournalToolsTest, CountsPagesAndRamResets) {
  fixtures::JournalOptions o;
  o.days = 5;
  o.ramResetDay = 2;
  const auto j = fixtures::GenerateJournal(o);
  const std::string path = Write("j.txt", fixtures::JournalText(j));
  const auto all = fixtures::SumTallies(j, 0, 4);
  // One document per receipt, invoice and report, and the one-off documents:
  // the copy opening, the RAM reset and the rate change.
  EXPECT_EQ(tools_.CountPagesAndDailyReports(path),
            all.receipts + all.cancelled + all.invoices + 5 + 3);
  EXPECT_EQ(tools_.CountRamResets(path), all.ramResets);
  struct Case {
    const char* text;
    int resets;
  } cases[] = {
      {"ZEROWANIE RAM ZEROWANIE RAM ", 2},
      {"ZEROWANIE RAM\r\n", 0},
      {"x ZEROWANIE RAM W", 1},
  };
  // The phrase needs its trailing blank. Followed by CR LF it counts 0, while any byte after the
  // blank, as in the third row, still counts.
  for (const auto& c : cases) {
    EXPECT_EQ(tools_.CountRamResets(Write("r.txt", c.text)), c.resets) << c.text;
  }
  // The last byte of a file one byte longer than a read block counts too.
  EXPECT_EQ(tools_.CountPagesAndDailyReports(Write("p.txt", std::string(65536, 'x') + "\x0C")), 1);
  // 65523 + 14 = 65537 bytes, so the phrase's trailing blank is the one byte past the first block.
  EXPECT_EQ(tools_.CountRamResets(Write("r.txt", std::string(65523, 'x') + "ZEROWANIE RAM ")), 1);
  EXPECT_EQ(tools_.CountRamResets(Path("missing")), 0);
  EXPECT_EQ(tools_.CountPagesAndDailyReports(Path("missing")), 0);
}

TEST_F(JournalToolsTest, CopiesHeadAndTailAtFormFeeds) {
  // No expected output contains the 0xFF byte, so both copies drop it. Head n stops before the
  // n-th form feed and tail n starts at it. With n 0 both copies get everything, and 3, past the
  // last of two form feeds, gives the whole head and an empty tail.
  const std::string src = Write("src.txt",
                                "a\x0C"
                                "b\xFF\x0C"
                                "c");
  struct Case {
    int n;
    const char* head;
    const char* tail;
  } cases[] = {
      {0,
       "a\x0C"
       "b\x0C"
       "c",
       "a\x0C"
       "b\x0C"
       "c"},
      {1, "a",
       "\x0C"
       "b\x0C"
       "c"},
      {2,
       "a\x0C"
       "b",
       "\x0C"
       "c"},
      {3,
       "a\x0C"
       "b\x0C"
       "c",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    tools_.CopyHeadToPage(src, Path("head.txt"), c.n);
    tools_.CopyTailFromPage(src, Path("tail.txt"), c.n);
    EXPECT_EQ(ReadFile(Path("head.txt")), c.head);
    EXPECT_EQ(ReadFile(Path("tail.txt")), c.tail);
  }
  // A last document longer than any read block comes out whole.
  const std::string big = std::string(70000, 'q') + "\x0C" + std::string(140000, 'w');
  const std::string bigPath = Write("big.txt", big);
  tools_.CopyTailFromPage(bigPath, Path("tail.txt"), 1);
  EXPECT_EQ(ReadFile(Path("tail.txt")), big.substr(70000));
  tools_.CopyHeadToPage(bigPath, Path("head.txt"), 1);
  EXPECT_EQ(ReadFile(Path("head.txt")), big.substr(0, 70000));
  // A source that cannot be read leaves an empty destination.
  tools_.CopyHeadToPage(Path("missing"), Path("head.txt"), 1);
  // head.txt still held 70000 bytes from the call above, so the empty result shows that a failed
  // read replaces the destination instead of leaving it.
  EXPECT_EQ(ReadFile(Path("head.txt")), "");
}

TEST_F(JournalToolsTest, FindsDailyReportsByNumber) {
  fixtures::JournalOptions o;
  o.days = 4;
  o.firstReportNumber = 7;
  const auto j = fixtures::GenerateJournal(o);
  for (const std::string& text : {fixtures::JournalText(j), fixtures::DisplayText(j)}) {
    const std::string path = Write("j.txt", text);
    for (const auto& day : j.days) {
      EXPECT_TRUE(tools_.FindDailyReport(path, day.reportNumber)) << day.reportNumber;
      EXPECT_STREQ(journal::DailyReportDateText, day.date.c_str());
    }
    EXPECT_FALSE(tools_.FindDailyReport(path, 11));
    EXPECT_STREQ(journal::DailyReportDateText, "");
  }
  // The number line must follow the title within 300 bytes.
  const std::string line = "2026-01-05" + std::string(23, ' ') + "Nr 10042\r\n";
  EXPECT_TRUE(tools_.FindDailyReport(Write("n.txt", "RAPORT FISKALNY DOBOWY\r\n" + line), 10042));
  EXPECT_STREQ(journal::DailyReportDateText, "2026-01-05");
  EXPECT_FALSE(tools_.FindDailyReport(
      Write("n.txt", "RAPORT FISKALNY DOBOWY\r\n" + std::string(300, '-') + line), 10042));
}

TEST_F(JournalToolsTest, LastHeaderOfGeneratedAndHandWrittenJournals) {
  fixtures::JournalOptions o;
  o.days = 2;
  const auto j = fixtures::GenerateJournal(o);
  // 31 bytes: 11 blanks, the 17-byte NIP text, CR, NUL and LF. Reading exactly 31 bytes checks the
  // NUL and LF left after the CR, which a C-string compare would stop before.
  const std::string nip = std::string(11, ' ') + "NIP 525-000-00-00\r" + '\0' + '\n';
  // The header as the archive shows the same journal: the double-width shop
  // name centred on the 40 columns, as every other header line.
  const std::string header =
      "            SKLEP SPO\xAFYWCZY\r\n"
      "        \"POD LIP\xA5\" Anna Kowalska\r\n"
      "              ul. D\xB3uga 5\r\n"
      "            00-950 Warszawa\r\n";
  for (const auto& day : j.days) {
    EXPECT_STREQ(tools_.ExtractLastHeader(Write("d.txt", day.journal)), header.c_str());
    EXPECT_EQ(std::string(journal::PeriodNipLine, 31), nip);
    EXPECT_STREQ(tools_.ExtractSellerHeader(Write("d.txt", day.journal), 1), header.c_str());
    EXPECT_EQ(std::string(journal::PeriodNipLine), std::string(11, ' ') + "NIP 525-000-00-00\r");
  }
  // The last report's head wins over earlier ones and over receipts; a
  // shorter head leaves nothing of a longer one before it; filler is skipped.
  const auto doc = [](const std::string& head, const char* title) {
    // A document in the journal's raw form: form feed, head, LF, the NIP line ended by CR, control
    // bytes and then the title, which decides whether this head counts.
    return "\x0C" + head + "\x0A NIP 111-222-33-44\x0D\x01" + std::string(1, '\0') + "\x08\x22" +
           title + "\x0D";
  };
  // In the first row RAPORT Y is the last report, so its head "B" wins, with 0xFF dropped and CR
  // turned into CR LF. In the second row "SKLEP" gets 17 blanks, (40 - 5) / 2 rounded down, and
  // the 0x07 byte comes out as a 40-dash line.
  struct Case {
    const char* name;
    std::string text;
    std::string header;
  } cases[] = {
      {"last report",
       doc("FIRMA PIERWSZA \x11\x0D", "RAPORT X") + doc("B\xFF\x0D", "RAPORT Y") +
           doc("PARAGONOWA\x0D", "PARAGON FISKALNY"),
       "B\r\n"},
      {"receipts only, a header line that begins with blanks is centred",
       doc("\x08\x24SKLEP\x0D\x07", "PARAGON FISKALNY"),
       std::string(17, ' ') + "SKLEP\r\n" + std::string(40, '-') + "\r\n"},
      {"neither", doc("SKLEP\x0D", "FAKTURA"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(tools_.ExtractLastHeader(Write("h.txt", c.text))), c.header);
  }
  EXPECT_EQ(std::string(journal::PeriodNipLine), "");
}

TEST_F(JournalToolsTest, SellerHeaderOfPrintedAndJournalText) {
  // Mode 0 reads printed text and mode 1 the raw journal form. In mode 1 the LF and blank before
  // NIP become 11 blanks, the 0x11 byte shows as 0xA3, and the NIP line keeps only its CR. A
  // "Sprzedawca:" label stays out of the header, and the across-a-block row shows the header cut
  // to 299 bytes.
  struct Case {
    const char* name;
    std::string text;
    int mode;
    std::string header;
    std::string nip;
  } cases[] = {
      {"printed",
       "Sprzedawca:\r\nFIRMA \xA3\r\nul. Kr\xF3tka\r\n" + std::string(11, ' ') +
           "NIP 111-222-33-44\r\nPARAGON\r\n",
       0, "\r\nFIRMA \xA3\r\nul. Kr\xF3tka\r\n", std::string(11, ' ') + "NIP 111-222-33-44\r\n"},
      {"printed, no seller label", "FIRMA\r\n" + std::string(11, ' ') + "NIP 1\r\n", 0, "FIRMA\r\n",
       std::string(11, ' ') + "NIP 1\r\n"},
      {"journal form",
       "\x0C\x08\x24Sprzedawca:\x0D"
       "FIRMA \x11\x0D\x0A NIP 111-222-33-44\x0D\x01",
       1, "\r\nFIRMA \xA3\r\n", std::string(11, ' ') + "NIP 111-222-33-44\r"},
      // "NIP " across the 500th byte of the file.
      {"across a block", std::string(485, 'h') + "\r\n" + std::string(11, ' ') + "NIP 9\r\n", 0,
       std::string(299, 'h'), std::string(11, ' ') + "NIP 9\r\n"},
      {"no NIP", "FIRMA\r\n", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(tools_.ExtractSellerHeader(Write("s.txt", c.text), c.mode)), c.header);
    EXPECT_EQ(std::string(journal::PeriodNipLine), c.nip);
  }
}

// ReadAmount returns the bytes it used and stores the value in hundredths: "1 234,56" uses 8 bytes
// for 123456. A group separator must be followed by three digits, so "1 23,00" and "2 x12,49" stop
// after the first digit with 100 and 200, and "1.5" reads as 1. Leading blanks count as used, and
// "abc" uses nothing and stores 0 over the seeded -1.
TEST(JournalText, ReadsAmountsGroupedByThousands) {
  struct Case {
    const char* text;
    std::int64_t value;
    std::size_t used;
  } cases[] = {
      {"1 234,56", 123456, 8},
      {"1.234,56", 123456, 8},
      {"  1234,56 A", 123456, 9},
      {"12 345 678,90", 1234567890, 13},
      {"-7,05", -705, 5},
      {"23,00 %", 2300, 5},
      {"1 23,00", 100, 1},
      {"2 x12,49", 200, 1},
      {"abc", 0, 0},
      {"5", 500, 1},
      {"1.5", 100, 1},
  };
  for (const auto& c : cases) {
    std::int64_t v = -1;
    EXPECT_EQ(journal::ReadAmount(c.text, &v), c.used) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

}  // namespace
