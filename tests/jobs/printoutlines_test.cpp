// The printer's printout bytes turned into list lines.
#include "jobs/Printoutlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::vector<std::string>& reads, bool database) {
  std::vector<std::string> out;
  PrintoutLinesClass p([&](std::string_view l) { out.emplace_back(l); }, database);
  for (const auto& r : reads) {
    p.Feed(r);
    p.EndOfRead();
  }
  p.Finish();
  return out;
}

TEST(PrintoutLines, ControlBytesAndLineEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    bool database;
    std::vector<std::string> lines;
  };
  const std::string tenBlanks(10, ' ');
  const Case cases[] = {
      {"CR LF ends a line; repeated ends make no empty line",
       {"AB\r\n\r\n\r\nCD\r\n"},
       false,
       {"AB", "CD"}},
      {"the fiscal mark and separator bytes", {"\x1BX 1\r\n\xC4\xC4\r\n"}, false, {"PL 1", "--"}},
      {"a plain X stays X", {"XX\r\n"}, false, {"XX"}},
      {"double width indents every line until it ends",
       {"\x0E"
        "ABC\n",
        "DEF\r\n\x14GHI\r\n"},
       false,
       {tenBlanks + "ABC", tenBlanks + "DEF", tenBlanks + "GHI"}},
      {"letters and signs from 0x80 up are text",
       {"\xA3\xB9"
        "ka \x80\xFF\r\n"},
       false,
       {"\xA3\xB9"
        "ka \x80\xFF"}},
      {"other control bytes are dropped",
       {"A\x01\x02\x09"
        "B\r\n"},
       false,
       {"AB"}},
      {"a lone CR does not end a line outside the database", {"A\rB\n"}, false, {"AB"}},
      {"database: TAB pads to column 41, then a digit gets %",
       {"MLEKO\tA\t2,89\r\n"},
       true,
       {"MLEKO" + std::string(36, ' ') + "A 2,89%"}},
      {"database: TAB after a digit at column 41 adds % and a blank",
       {std::string(41, '1') + "\tX\r\n"},
       true,
       {std::string(41, '1') + "% X"}},
      {"text without a line end is not lost",
       {std::string(300, 'a')},
       false,
       {std::string(300, 'a')}},
      {"a run longer than the line buffer comes in pieces",
       {std::string(1100, 'b') + "\r\n"},
       false,
       {std::string(512, 'b'), std::string(512, 'b'), std::string(76, 'b')}},
      {"a short rest without a line end is shown at the end", {"KONIEC"}, false, {"KONIEC"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.reads, c.database), c.lines) << c.what;
}

}  // namespace
