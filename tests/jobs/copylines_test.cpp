// Line assembly of the module's printed text and the module commands built
// from what the user typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/Copyworker.h"

namespace {

// The lines of the bytes ("<empty>" for the empty line of a second CR).
std::vector<std::string> Assemble(const std::string& bytes, int terminator = 0,
                                  std::string* rest = nullptr) {
  std::vector<std::string> out;
  CopyLinesClass lines;
  // The callback gets each assembled line; lines flagged empty are recorded as "<empty>" so they
  // differ from a line that merely has no text.
  lines.onLine = [&](std::string_view line, bool empty) {
    out.push_back(empty ? "<empty>" : std::string(line));
  };
  lines.SetTerminator(terminator);
  lines.Feed(bytes);
  // Read after Feed so the caller sees the bytes still held back unassembled; in the terminator
  // test this is "b", the line begun before the terminator and never ended by CR.
  if (rest != nullptr) *rest = lines.Pending();
  return out;
}

TEST(CopyLines, PrintedTextBecomesDisplayLines) {
  using V = std::vector<std::string>;
  const std::string esc = "\x1B";
  struct Case {
    const char* what;
    std::string bytes;
    V lines;
  } cases[] = {
      {"logo and marks", esc + '\x00' + "  A" + esc + "X" + esc + '\x02' + "B\r\n", {"  APLB"}},
      {"a plain X", "XX\r", {"XX"}},
      {"box line", esc + '\x07' + std::string(3, '\xC4') + "\r\n", {"---"}},
      {"two CR give one empty row", "a\r\rb\r", {"a", "<empty>", "b"}},
      {"LF alone ends nothing", "a\nb\r", {"ab"}},
      {"double width indents until DC4",
       "\x0E"
       "AB\rCD\r\x14"
       "EF\r",
       {std::string(10, ' ') + "AB", std::string(10, ' ') + "CD", std::string(10, ' ') + "EF"}},
      {"control bytes dropped",
       "a\x04\x09\x0B"
       "b\r",
       {"ab"}},
      {"letters above 0x7F kept", "\x86\xA5\r", {"\x86\xA5"}},
      {"500 characters survive", std::string(500, 'a') + "\r", {std::string(500, 'a')}},
      {"the 501st empties the line", std::string(501, 'a') + "b\r", {"b"}},
  };
  // Each case runs through a fresh assembler, so no half-built line carries from one case into the
  // next. In the length cases 500 bytes still form a line, while at the 501st the held text and
  // that byte are both dropped and only the following "b" is left.
  for (const auto& c : cases) EXPECT_EQ(Assemble(c.bytes), c.lines) << c.what;
}

TEST(CopyLines, TheTerminatorEndsTheAnswerAndWhatFollowsIsNotAssembled) {
  std::string rest;
  EXPECT_EQ(Assemble("a\rb\x1A"
                     "c\r",
                     0x1A, &rest),
            std::vector<std::string>{"a"});
  EXPECT_EQ(rest, "b");
  // 0xFF is a letter when it is not the terminator.
  EXPECT_EQ(Assemble("a\xFF\r", 0x1A), std::vector<std::string>{"a\xFF"});
  // With 0xFF as the terminator the same bytes end the answer before the CR, so no line is
  // completed.
  EXPECT_EQ(Assemble("a\xFF\r", 0xFF), std::vector<std::string>{});
}

// Returns one static job reused by every call, so a reference taken earlier in a test sees the
// fields a later call resets. Name and title are cleared because the static object would otherwise
// carry them across tests.
PrinterRDORepType& Request(int op) {
  static PrinterRDORepType job;
  job.operation = op;
  job.nameFormat = 1;
  job.firstFile = 3;
  job.lastFile = 4;
  job.documentNumber = 7;
  job.rangeFrom = "2026-01-01";
  job.rangeTo = "2026-01-31";
  job.name.clear();
  job.dailyReportTitle.clear();
  return job;
}

std::string Command(const PrinterRDORepType& job) {
  CopyRequestType r;
  if (!BuildCopyRequest(job, r)) return "<none>";
  return r.command.ToString();
}

TEST(CopyRequest, TypedTextNeverCarriesControlBytesOrABadNameFormat) {
  auto& job = Request(9);
  // A name picked from a loaded line: ESC and CR must not reach the module.
  job.SetName("Mleko\x1B\r3,2%");
  // ESC and CR are removed from the name while the other bytes pass as typed; nameFormat 1 appears
  // as the last numeric field before the letter.
  EXPECT_EQ(Command(job),
            "\x1B"
            "0;3;0;1NMleko3,2%\r");
  job.nameFormat = -1;  // no item chosen in the combo
  EXPECT_EQ(Command(job),
            "\x1B"
            "0;3;0;0NMleko3,2%\r");
  auto& vat = Request(11);
  // A zero VAT letter leaves nothing after the V.
  vat.vatLetter = '\0';
  EXPECT_EQ(Command(vat),
            "\x1B"
            "0;3;0;1V\r");
  auto& closing = Request(51);
  closing.dailyReportTitle = "RAPORT\r\x1B";
  EXPECT_EQ(Command(closing),
            "\x1B"
            "3;0;3;FTRAPORT\r");
  // Both calls reset the same static job, so only the operation number decides the result.
  EXPECT_EQ(Command(Request(0)), "<none>");
  EXPECT_EQ(Command(Request(15)), "<none>");
}

TEST(CopyRequest, UserTypedPartsOfTheResultNameAreSafe) {
  struct Case {
    std::string typed;
    std::string name;  // UTF-8
  } cases[] = {
      {"\xA3\xF3"
       "d\xBF",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBC"},  // Łódż: letters kept
      {"../../etc/passwd", ".__.__etc_passwd"},
      {"a:b?c*d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i"},
      {"x\x01y\x7Fz", "x_y_z"},
      {"...", ".__"},
  };
  // Separators, reserved characters and control bytes become '_', and each dot that follows a dot
  // does too, so "..." gives ".__".
  for (const auto& c : cases) EXPECT_EQ(SafeNamePart(c.typed), c.name) << c.typed;

  auto& job = Request(14);
  job.SetName("a/b");
  job.rangeFrom = "2026/01/01";
  CopyRequestType r;
  ASSERT_TRUE(BuildCopyRequest(job, r));
  // The typed name and the start date go through the same rule ('/' becomes '_'), while the end
  // date is appended unchanged.
  EXPECT_EQ(r.nameSuffix, "Tytu\xC5\x82_a_b_2026_01_01_2026-01-31.txt");
  // The command still carries the title as typed.
  EXPECT_EQ(r.command.ToString(),
            "\x1B"
            "0;3;2;1;3;4Ta/b\r");
}

}  // namespace
