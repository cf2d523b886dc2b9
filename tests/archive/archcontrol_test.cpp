// The block checks of the archive: what a block or an archive file must be
// to count as sound, and how the document numbering is followed from one
// checked file to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/Archcontrolclass.h"
#include "tests/sim/DlzEncoder.h"

namespace {

// A document-number mark: 0x03, six digits, CR.
std::string Doc(int n) {
  // The buffer holds the mark, six digits, CR and the terminator, with room to spare; Doc(7) gives
  // "\x03" "000007\r".
  char b[16];
  std::snprintf(b, sizeof b, "\x03%06d\r", n);
  return b;
}

// A heading line, then a date line with a blank run and the report number: DailyReport(14) is the
// heading, CR, "2026-11-02", twelve blanks, "14", CR.
std::string DailyReport(int number, const char* heading = "RAPORT FISKALNY DOBOWY") {
  return std::string(heading) + "\r2026-11-02            " + std::to_string(number) + "\r";
}

class StrictChecks : public ::testing::Test {
 protected:
  // ArchiveCheckTolerance is global, so it is reset at both ends; a test that leaves it set cannot
  // change the codes of later tests.
  void SetUp() override { ArchiveCheckTolerance = false; }
  void TearDown() override { ArchiveCheckTolerance = false; }
};

// One row of the table: restart goes to SetRestartValue, and code is what both CheckBlock and
// ResultCode must return.
struct BlockCase {
  const char* what;
  std::string block;
  int restart;
  int code;
};

TEST_F(StrictChecks, CodesOfSingleBlocks) {
  // 85 letters, a digit, CR LF and 0x1A make 89 bytes; the row that prepends one byte reaches 90
  // and expects code 4 instead of 0.
  const std::string plain89 = std::string(85, 'A') + "1\r\n\x1A";
  const std::string body = sim::DlzEncodeBody("PARAGON FISKALNY\rSUMA 12,30\r");
  const std::string cut = sim::DlzEncodeBody("ABCDEFG\r");
  // Rows differing in one detail isolate a rule: the same 500-then-1 block gives 10 with restart 0
  // and 0 with restart 1, and a line one byte longer turns 0 into 6.
  const std::vector<BlockCase> cases = {
      {"empty", "", 0, -1},
      {"89 bytes of plain text", plain89, 0, 0},
      {"the same text at 90 bytes", "X" + plain89, 0, 4},
      {"two end markers", body + "\xFF" + body + "\xFF", 0, 1},
      {"one end marker before the end", body + "\xFF" + "abc", 0, 3},
      {"a token longer than four bytes", std::string("\x01\x02\x03\x04\x05\x06\x81", 7) + "\xFF", 0, 5},
      {"a short compressed block", cut + "\xFF", 0, 0},
      {"one number skipped", sim::DlzEncode(Doc(121) + "X\r" + Doc(123)), 0, 0},
      {"a jump without a reason", sim::DlzEncode(Doc(121) + "X\r" + Doc(125)), 0, 10},
      {"a jump after a cancelled receipt",
       sim::DlzEncode(Doc(121) + "\r\n  paragon anulowany\r" + Doc(125)), 0, 0},
      {"a jump after an information printout",
       sim::DlzEncode(Doc(121) + "\rINFORMACJE:\r\rNumer unikatowy: ABC\r" + Doc(125)), 0, 0},
      {"a jump after half a reason",
       sim::DlzEncode(Doc(121) + "\rINFORMACJE:\r" + Doc(125)), 0, 10},
      {"999999 wraps to 1", sim::DlzEncode(Doc(999999) + Doc(1)), 0, 0},
      {"a restart without a reason", sim::DlzEncode(Doc(500) + Doc(1) + "X\r"), 0, 10},
      {"a restart after a RAM reset", sim::DlzEncode(Doc(500) + Doc(1) + "ZEROWANIE RAM\r"), 0, 0},
      {"a restart the caller allows", sim::DlzEncode(Doc(500) + Doc(1) + "X\r"), 1, 0},
      {"lines 50 bytes apart", sim::DlzEncode(std::string(50, 'a') + "\r" + std::string(49, 'b') + "\r"), 0, 0},
      {"a line of 51 bytes", sim::DlzEncode(std::string(50, 'a') + "\r" + std::string(50, 'b') + "\r"), 0, 6},
      {"daily reports 14, 15, 16", sim::DlzEncode(DailyReport(14) + DailyReport(15) + DailyReport(16)), 0, 0},
      {"daily reports 14, 15, 17", sim::DlzEncode(DailyReport(14) + DailyReport(15) + DailyReport(17)), 0, 8},
  };
  for (const auto& c : cases) {
    // A new checker per row, because numbering carries from block to block and would tie the rows
    // together.
    ArchControlClass checker;
    checker.SetRestartValue(c.restart);
    EXPECT_EQ(checker.CheckBlock(c.block), c.code) << c.what;
    EXPECT_EQ(checker.ResultCode(), c.code) << c.what;
  }
}

TEST_F(StrictChecks, NumberingCarriesFromOneBlockToTheNext) {
  ArchControlClass checker;
  EXPECT_EQ(checker.CheckBlock(sim::DlzEncode(Doc(40) + Doc(41))), 0);
  EXPECT_EQ(checker.CheckBlock(sim::DlzEncode(Doc(42) + Doc(43))), 0);
  // A jump across the border of two files is seen.
  EXPECT_EQ(checker.CheckBlock(sim::DlzEncode(Doc(90) + Doc(91))), 10);
  // A block that fails before decoding leaves the numbering where it was.
  EXPECT_EQ(checker.CheckBlock(std::string(100, '\x01')), 4);
  // The third block ended at 91; the undecodable fourth block left that number in place.
  EXPECT_EQ(checker.LastDocumentNumber(), 91);
  // A new checker starts fresh.
  ArchControlClass fresh;
  // The same 90, 91 block that gave 10 above passes here, since no earlier number is held.
  EXPECT_EQ(fresh.CheckBlock(sim::DlzEncode(Doc(90) + Doc(91))), 0);
}

TEST_F(StrictChecks, NonFiscalHeadingsAreScannedAndKept) {
  ArchControlClass checker;
  // Reports 3 and 4 under one heading pass although report 9 lies between them under another
  // heading.
  const std::string plainReports = DailyReport(3, "RAPORT DOBOWY") +
                                   DailyReport(9, "NIEFISKALNY RAPORT DOBOWY") +
                                   DailyReport(4, "RAPORT DOBOWY");
  EXPECT_EQ(checker.CheckBlock(sim::DlzEncode(plainReports)), 0);
  EXPECT_EQ(checker.Heading(), "RAPORT DOBOWY");
  // Numbering goes on from report 4 across blocks: 5 follows, 7 skips 6 and gives code 8.
  EXPECT_EQ(checker.CheckBlock(sim::DlzEncode(DailyReport(5, "RAPORT DOBOWY") +
                                              DailyReport(7, "RAPORT DOBOWY"))),
            8);
}

TEST_F(StrictChecks, ClosingPrintoutIsPlainTextAtAnyLength) {
  // Well over the 89 bytes at which ordinary plain text fails, yet accepted.
  const std::string closing = "ZAMKNI\x98" "CIE KOPII ELEKTRONICZNEJ\r\n" + std::string(200, 'x') + "\r\n\x1A";
  EXPECT_TRUE(ArchControlClass::IsPlainText(closing));
  EXPECT_FALSE(ArchControlClass::IsPlainText(sim::DlzEncode("PARAGON\r")));
}

TEST(ArchiveTolerance, RelaxesOnlyTheEndMarker) {
  const std::string body = sim::DlzEncodeBody("PARAGON FISKALNY\r" + Doc(1) + Doc(5));
  ArchiveCheckTolerance = true;
  ArchControlClass checker;
  // Bytes after the end marker are let through, so the block is decoded and the jump from 1 to 5
  // still yields 10.
  EXPECT_EQ(checker.CheckBlock(body + "\xFF" + "trailing"), 10);  // decoded, numbering still judged
  ArchControlClass second;
  // No end marker at all, yet the 60-byte line still gives 6.
  EXPECT_EQ(second.CheckBlock(sim::DlzEncodeBody(std::string(60, 'a') + "\r")), 6);
  ArchiveCheckTolerance = false;
  ArchControlClass strict;
  // The same bytes that gave 10 above fail with 3 once tolerance is off.
  EXPECT_EQ(strict.CheckBlock(body + "\xFF" + "trailing"), 3);
}

}  // namespace
