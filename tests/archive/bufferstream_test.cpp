// The archive print stream reader on small hand-written archive files: the
// 40-column rendering, the document walk and the matchers of the searches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "device/Charbuf.h"
#include "jobs/Jobrecord.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

// Builds a string of n blanks, used to spell out the padding the expected 40-column lines carry.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// An archive of journal texts, one compressed file each, and a reader over it.
class SmallArchive : public ::testing::Test {
 protected:
  // Writes each text as its own numbered archive file (1, 2, …), compressed unless told otherwise,
  // then reloads the record list from the directory.
  void Write(const std::vector<std::string>& texts, bool compressed = true) {
    // Clears the work directory first; otherwise files from an earlier case would stay,
    // LoadArchiveRecords would count them too and the assertion below would fail.
    for (const auto& e : fs::directory_iterator(work_.Path())) fs::remove_all(e.path());
    int number = 1;
    for (const auto& t : texts) {
      archivetest::WriteBytes(work_.Path() / archivetest::ArchiveFileName(number++, "ABC1234567890",
                                                                            "2026-01-01"),
                              compressed ? sim::DlzEncode(t) : t);
    }
    // An ASSERT inside this void helper returns only from Write, so the calling test carries on
    // after a failed load.
    ASSERT_EQ(LoadArchiveRecords(work_.Path().string(), records_), static_cast<int>(texts.size()));
    job_.outputLimit = 20000000;
    // charCount is reset on every Write, so each case starts from zero however much earlier cases
    // rendered.
    job_.charCount = 0;
  }

  // Renders every document of every file; the lines of the output file.
  std::vector<std::string> Render(const std::vector<std::string>& texts) {
    // Output goes to a string rather than a file. Every line ends in CR LF, which CrLfLines splits
    // on. The line table is the fixture's table_, which Write does not reset.
    Write(texts);
    std::string out;
    BufferStreamClass reader(work_.Path().string() + "/", &job_, &records_);
    reader.outputFile = &out;
    reader.lineTable = &table_;
    // The range is inclusive: records 0 to Count()-1 cover every file written.
    reader.RenderRange(0, records_.Count() - 1);
    return archivetest::CrLfLines(out);
  }

  // Searches the single file written from text and returns the number of matches FindDocument
  // reports. No output string is set, so nothing is rendered.
  int Find(const std::string& text, std::string_view pattern, const char* type, int vat,
           bool firstOnly = false, char mark = BufferStreamClass::kGoodsMark) {
    Write({text});
    BufferStreamClass reader(work_.Path().string() + "/", &job_, &records_);
    return reader.FindDocument(0, 0, mark, pattern, firstOnly, type, vat);
  }

  testsupport::TempWorkDir work_;
  // Records are kept in the order FileDirNumberCompare gives.
  DynamicPtrArrayClass<FileDirType> records_{&FileDirNumberCompare};
  PrinterRDORepType job_;
  CharBufClass table_;
};

TEST_F(SmallArchive, RendersFortyColumnLines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  // Sixty characters is wider than the 40 columns, so the long-line cases check that such lines
  // are neither cut nor wrapped in the output.
  const std::string sixty(60, 'x');
  const std::vector<Case> cases = {
      {"blank runs", "\x0C\x01X\x08#Y\x08 Z\r", {"X   YZ"}},
      {"three columns", "\x0C\x09SUMA\x08!PLN\x08!12,50\r", {"SUMA PLN" + Blanks(27) + "12,50"}},
      {"two columns", "\x0C\x09" "ABC\x08!12,50\r", {"ABC" + Blanks(32) + "12,50"}},
      {"second column alone is centred", "\x0C\x09\x08!ABCD\r", {Blanks(18) + "ABCD"}},
      {"centred title", std::string("\x0C\x00   TYTU\x11\r", 11), {Blanks(17) + "TYTU\xA3"}},
      {"too wide to centre", std::string("\x0C\x00 ", 3) + std::string(41, 'y') + "\r",
       {std::string(41, 'y')}},
      {"centre off keeps the blanks", "\x0C\x03  AB\r", {"  AB"}},
      {"separator", "\x0C\x07", {std::string(40, '-')}},
      {"a separator inside a line goes out before it", "\x0C\x02 AB\x07" "CD\r",
       {std::string(40, '-'), " ABCD"}},
      {"a long blank run before centred text", "\x0C\x02\x08\x48" "AB\r", {Blanks(19) + "AB"}},
      {"a line of blanks centred", "\x0C\x02   \r\x01X\r", {Blanks(20), "X"}},
      {"every device letter in a row",
       "\x0C\x01\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F" "A\r",
       {"\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF" "A"}},
      {"lower-case letters", "\x0C\x01\x17\x1F\r", {"\xB9\xBF"}},
      {"the head before the first form feed", "HEAD\r\x0C\x01" "A\r", {"A"}},
      {"no form feed: one document", "A\rB\r", {"A", "B"}},
      {"a long line", "\x0C\x01" + sixty + "\r", {sixty}},
      {"letters and long blank runs inside long text",
       "\x0C\x01" "ABCDEFGHIJ\x0EKLMNOPQR\x08\x40STUVWXYZ0123\x08\x35\x1F\r",
       {"ABCDEFGHIJ\xA5KLMNOPQR" + Blanks(32) + "STUVWXYZ0123" + Blanks(21) + "\xBF"}},
      {"a title mark inside long text is no text",
       std::string("\x0C\x01" "ABCDEFGHIJK\x00LMNOPQRSTU   X\r", 29), {"ABCDEFGHIJKLMNOPQRSTU   X"}},
      // Walk faults: nothing rendered is no reason to stop.
      {"document of empty lines", "\x0C\x01\r\r\x0C\x01" "B\r", {"", "", "B"}},
      {"two form feeds", "\x0C\x01" "A\r\x0C\x0C\x01" "B\r", {"A", "B"}},
      {"a final form feed", "\x0C\x01" "A\r\x0C", {"A"}},
      {"blank run at a document's end", "\x0C\x01" "A\x08\x0C\x01" "B\r", {"B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A second file holding "NEXT" follows every case, so each expectation also checks that the
    // walk reaches the next file after whatever the first one held. In "three columns" the second
    // run widens to right-align the last column: 4 + 1 + 3 + 27 + 5 = 40.
    EXPECT_EQ(Render({c.text, "\x0C\x01NEXT\r"}), [&] {
      auto l = c.lines;
      l.push_back("NEXT");
      return l;
    }());
  }
  // The line table takes 49 bytes of a long line.
  table_.Reset();
  // table_ was reset just before, so the single 60-character line gives one table entry, cut to
  // its first 49 bytes.
  Render({"\x0C\x01" + sixty + "\r"});
  ASSERT_EQ(table_.Count(), 1);
  EXPECT_EQ(std::string(table_.Line(0)), sixty.substr(0, 49));
}

TEST_F(SmallArchive, UndecodableFileIsPlainText) {
  // Five bytes below 0x80 in a row are no token: no compressed stream.
  Write({"\x0CZAMKNI\x90" "CIE KOPII\r"}, false);  // Mazovia 0x90 is 'Ę'
  // Uses a local table here, so nothing left in table_ by other tests is counted.
  CharBufClass table;
  BufferStreamClass reader(work_.Path().string() + "/", &job_, &records_);
  reader.lineTable = &table;
  reader.RenderRange(0, 0);
  // The reader marks the table as raw text when the file could not be decoded. The form feed is
  // gone, the CR ends the line and byte 0x90 comes out as 0xCA.
  EXPECT_EQ(table.RawTextFlag(), 1);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(std::string(table.Line(0)), "ZAMKNI\xCA" "CIE KOPII");
}

TEST(ArchiveMatchers, WholeNamesAndFragments) {
  struct Case {
    const char* line;
    const char* pattern;
    bool prefix;  // MatchPrefix, else MatchPattern
    bool match;
  };
  const Case cases[] = {
      {"CHLEB\x08!1 x2,00\r", "CHLEB", true, true},
      {"CHLEB  \x08!1 x2,00\r", "CHLEB", true, true},
      {"CHLEB BIA\x11Y\x08!1 x2,00\r", "CHLEB", true, false},
      {"Chleb \x1Fytni\x08!1\r", "CHLEB \xAFYTNI", true, true},
      {"\x08$Chleb\r", "CHLEB", true, true},
      {"AB\x08" "CD\r", "ABCD", true, false},  // the run's count is no letter
      {"AB\x08" "CD\r", "ABD", true, true},
      {"CHLEB", "CHLEB", true, false},  // no line end
      {"CHLEB BIA\x11Y\x08!1\r", "LEB", false, true},
      {"CHLEB BIA\x11Y\x08!1\r", "BIA\xA3Y", false, true},
      {"CHLEB BIA\x11Y\x08!1\r", "Y1", false, false},
      {"CHLEB\r", "CHLEBA", false, false},
      {"anything\r", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.pattern);
    // MatchPrefix needs the pattern to be the whole name before the first blank run or line end:
    // "CHLEB BIA…" fails for "CHLEB". Letters compare without case, a leading blank run is skipped
    // and the run's count byte is consumed, so "AB\x08CD" reads as ABD. MatchPattern finds a
    // fragment anywhere, and an empty pattern matches any line.
    EXPECT_EQ(c.prefix ? BufferStreamClass::MatchPrefix(c.line, c.pattern)
                       : BufferStreamClass::MatchPattern(c.line, c.pattern),
              c.match);
  }
  // Leading blanks are skipped and reading stops at the first non-digit; with no digits the result
  // is 0.
  EXPECT_EQ(BufferStreamClass::ParseSigned("  -007"), -7);
  EXPECT_EQ(BufferStreamClass::ParseSigned("12x"), 12);
  EXPECT_EQ(BufferStreamClass::ParseSigned("x"), 0);
  // Counting stops at the first blank run, so "AB" gives 2.
  EXPECT_EQ(BufferStreamClass::LineLength("AB\x08!C\r"), 2);
  EXPECT_EQ(UpperCp1250("za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9 ja\x9F\xF1"),
            "ZA\xAF\xD3\xA3\xC6 G\xCA\x8C\x4C\xA5 JA\x8F\xD1");
}

TEST_F(SmallArchive, VatRatesOfReceiptsAndInvoices) {
  const std::string receipt = std::string("\x0C\x00  PARAGON FISKALNY\r", 21) +
                              "\x04" "CHLEB\x08!1 x2,00 2,00 A\r";
  // For receipts the rate is the letter at the end of the goods line, passed as a character; an
  // empty pattern leaves only the type and rate to decide.
  EXPECT_EQ(Find(receipt, "", "PARAGON", 'A'), 1);
  EXPECT_EQ(Find(receipt, "", "PARAGON", 'B'), 0);
  EXPECT_EQ(Find(receipt, "", "FAKTURA", 'A'), 0);

  // Invoices: the rate from the 23rd column of the line after the goods line.
  const auto invoice = [](const std::string& second) {
    // The title needs an explicit length because its leading NUL byte would otherwise end the
    // literal.
    return std::string("\x0C\x00  FAKTURA VAT 1/2026\r", 22) + "\x04TOWAR\r" + second + "\r";
  };
  struct Case {
    std::string second;
    int vat;
    int found;
  };
  // "1 x10,00" is 8 characters; with 14 blanks the rate starts in column 23.
  const std::string spelled = "1 x10,00" + Blanks(14);
  // The count byte '.' stands for 14 blanks, which puts the rate in the same column 23 as the
  // spelled-out case.
  const std::string run = "1 x10,00\x08.";  // 14 blanks as one run
  // ZW, in either case, is matched by 254. A Z8, or no rate at all, matches nothing.
  const std::vector<Case> cases = {
      {spelled + "23 %", 23, 1},  {spelled + "23 %", 8, 0},  {run + "23 %", 23, 1},
      {spelled + "8 %", 8, 1},    {spelled + "ZW", 254, 1},  {spelled + "zw", 254, 1},
      {spelled + "ZW", 23, 0},    {spelled + "Z8", 254, 0},  {spelled, 23, 0},
      // A count byte below 0x21 stands for no blanks.
      {"1 x10,00\x08\x10" + Blanks(14) + "23", 23, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second + " / " + std::to_string(c.vat));
    EXPECT_EQ(Find(invoice(c.second), "", "FAKTURA", c.vat), c.found);
  }
}

TEST_F(SmallArchive, TheTypeFollowsTheLastTitleBeforeEachMark) {
  // std::string(1, '\0') starts the title with a NUL byte, which a plain literal could not hold.
  const auto title = [](const char* t) { return std::string(1, '\0') + t + "\r"; };
  const std::string bread = "\x04" "CHLEB\x08!1 x2,00 2,00 A\r";
  // goods has no final CR, so a title appended after it lands inside the rate line.
  const std::string goods = "\x04TOWAR\r1 x10,00" + Blanks(14) + "23 %";
  struct Case {
    const char* what;
    std::string text;
    const char* type;
    int vat;
    int found;
  };
  const std::vector<Case> cases = {
      {"a title between the marks", "\x0C" + title("PARAGON") + bread + title("FAKTURA") + bread,
       "PARAGON", BufferStreamClass::kNoVat, 1},
      {"the last of two titles", "\x0C" + title("FAKTURA") + title("PARAGON") + bread, "PARAGON",
       BufferStreamClass::kNoVat, 1},
      {"the last of two titles, other way", "\x0C" + title("PARAGON") + title("FAKTURA") + bread,
       "PARAGON", BufferStreamClass::kNoVat, 0},
      {"a document without a title keeps the type of the one before",
       "\x0C" + title("PARAGON") + "X\r\x0C" + bread, "PARAGON", BufferStreamClass::kNoVat, 1},
      {"a title at a document's end counts for the next",
       "\x0C" + title("PARAGON") + bread + title("FAKTURA") + "\x0C" + bread, "PARAGON",
       BufferStreamClass::kNoVat, 1},
      {"an invoice rate line is passed over whole, titles in it too",
       "\x0C" + title("FAKTURA") + goods + title("PARAGON") + goods + "\r", "FAKTURA", 23, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases with kNoVat search for CHLEB by name; the rate cases use an empty pattern so that only
    // type and rate decide.
    EXPECT_EQ(Find(c.text, c.vat == BufferStreamClass::kNoVat ? "CHLEB" : "", c.type, c.vat),
              c.found);
  }
}

TEST_F(SmallArchive, EveryMatchRendersAgainAndNumbersMatchWhole) {
  const std::string bread = "\x04" "CHLEB\x08!1 x2,00 2,00 A\r";
  const std::string receipt = std::string("\x0C\x00PARAGON\r", 10) + bread + bread + bread;
  // Each of the three goods lines is a match; with firstOnly the search stops after the first.
  EXPECT_EQ(Find(receipt, "CHLEB", "PARAGON", BufferStreamClass::kNoVat), 3);
  EXPECT_EQ(Find(receipt, "CHLEB", "PARAGON", BufferStreamClass::kNoVat, true), 1);
  {
    // Each match sends the whole document again, line for line.
    std::string out;
    BufferStreamClass reader(work_.Path().string() + "/", &job_, &records_);
    reader.outputFile = &out;
    EXPECT_EQ(reader.FindDocument(0, 0, BufferStreamClass::kGoodsMark, "CHLEB", false, "PARAGON",
                                  BufferStreamClass::kNoVat),
              3);
    // The "\x08!" runs come out as single blanks, and the title line is centred into no padding.
    const std::string line = "CHLEB 1 x2,00 2,00 A";
    std::vector<std::string> expected;
    // Each match sends the whole document again: the title plus all three goods lines, three times
    // over.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {"PARAGON", line, line, line});
    EXPECT_EQ(archivetest::CrLfLines(out), expected);
  }

  // Three files whose number lines hold 120, 11 and 12, and 12 after a plain line.
  Write({"\x0C\x03 120\r", "\x0C\x03" "11\r\x03" "12\r", "\x0C\x01X\r\x03 12\r"});
  BufferStreamClass reader(work_.Path().string() + "/", &job_, &records_);
  EXPECT_EQ(reader.FindByNumber(0, 2, BufferStreamClass::kDocumentNumberMark, 12, nullptr), 1);
  // 120 is found once, although only the first file holds it.
  EXPECT_EQ(reader.FindByNumber(0, 2, BufferStreamClass::kDocumentNumberMark, 120, nullptr), 1);
  // No file here has a title, so asking for the PARAGON type finds nothing.
  EXPECT_EQ(reader.FindByNumber(0, 2, BufferStreamClass::kDocumentNumberMark, 12, "PARAGON"), 0);
}

}  // namespace
