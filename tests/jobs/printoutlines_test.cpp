// Print text turned into list lines: a printer's report and a received file.
#include "jobs/Printoutlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Source = PrintoutLinesClass::Source;

// Each string is fed as one read and followed by EndOfRead, so read boundaries fall where a case
// puts them; Finish then flushes any text left without a line end. The callback collects emitted
// lines in order, and device is passed to every Feed.
std::vector<std::string> Lines(const std::vector<std::string>& reads, Source source,
                               bool device = false) {
  std::vector<std::string> out;
  PrintoutLinesClass p([&](std::string_view l) { out.emplace_back(l); }, source);
  for (const auto& r : reads) {
    p.Feed(r, device);
    p.EndOfRead();
  }
  p.Finish();
  return out;
}

// In the database cases MLEKO is 5 characters, so its TAB adds 36 blanks to reach column 41. The
// 1100-byte run comes back as 512 + 512 + 76, the line buffer's size twice and then the rest.
TEST(PrintoutLines, PrinterReports) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    Source source;
    std::vector<std::string> lines;
  };
  const std::string tenBlanks(10, ' ');
  const Case cases[] = {
      {"CR LF ends a line; repeated ends make no empty line",
       {"AB\r\n\r\n\r\nCD\r\n"},
       Source::kPrinter,
       {"AB", "CD"}},
      {"the fiscal mark and separator bytes",
       {"\x1BX 1\r\n\xC4\xC4\r\n"},
       Source::kPrinter,
       {"PL 1", "--"}},
      {"a plain X stays X", {"XX\r\n"}, Source::kPrinter, {"XX"}},
      {"double width indents every line until it ends",
       {"\x0E"
        "ABC\n",
        "DEF\r\n\x14GHI\r\n"},
       Source::kPrinter,
       {tenBlanks + "ABC", tenBlanks + "DEF", tenBlanks + "GHI"}},
      {"letters and signs from 0x80 up are text",
       {"\xA3\xB9"
        "ka \x80\xFF\r\n"},
       Source::kPrinter,
       {"\xA3\xB9"
        "ka \x80\xFF"}},
      {"other control bytes are dropped",
       {"A\x01\x02\x09"
        "B\r\n"},
       Source::kPrinter,
       {"AB"}},
      {"a lone CR does not end a line", {"A\rB\n"}, Source::kPrinter, {"AB"}},
      {"database: TAB pads to column 41, then a digit gets %",
       {"MLEKO\tA\t2,89\r\n"},
       Source::kPrinterDatabase,
       {"MLEKO" + std::string(36, ' ') + "A 2,89%"}},
      {"database: TAB after a digit at column 41 adds % and a blank",
       {std::string(41, '1') + "\tX\r\n"},
       Source::kPrinterDatabase,
       {std::string(41, '1') + "% X"}},
      {"text without a line end is not lost",
       {std::string(300, 'a')},
       Source::kPrinter,
       {std::string(300, 'a')}},
      {"a run longer than the line buffer comes in pieces",
       {std::string(1100, 'b') + "\r\n"},
       Source::kPrinter,
       {std::string(512, 'b'), std::string(512, 'b'), std::string(76, 'b')}},
      {"a short rest without a line end is shown at the end",
       {"KONIEC"},
       Source::kPrinter,
       {"KONIEC"}},
  };
  // The case's description goes into the failure message, so a mismatch names its row.
  for (const auto& c : cases) EXPECT_EQ(Lines(c.reads, c.source), c.lines) << c.what;
}

// Received text ends lines on CR rather than CR LF; a 600-character line comes back as 501 + 99.
TEST(PrintoutLines, ReceivedTexts) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    bool device;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"two CRs show one empty line; LF is ignored", {"A\r\n\r\nB\r\r"}, false, {"A", "", "B", ""}},
      {"device coding: blank runs, separators, letters",
       {"\x11\x08\x28"
        "B\r\x07"
        "C\r\r"},
       true,
       {"\xA3        B", std::string(40, '-'), "C", ""}},
      {"a blank run whose count comes in the next read",
       {"A\x08",
        "\x23"
        "B\r"},
       true,
       {"A   B"}},
      {"a long line is kept in pieces",
       {std::string(600, 'x') + "\r"},
       false,
       {std::string(501, 'x'), std::string(99, 'x')}},
  };
  for (const auto& c : cases) {
    // Every case is read as received text; only the device flag differs between rows.
    EXPECT_EQ(Lines(c.reads, Source::kReceivedText, c.device), c.lines) << c.what;
  }
}

}  // namespace
