// The passes that turn a fiscal printer's own period report into daily
// reports in the journal's layout: each pass on small inputs, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/Drukarka.h"
#include "journal/Convertcodepagesk.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/journal/JournalTestSupport.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

using journaltest::ReadFile;

const std::string S(40, '-');
const std::string kPositions = "ILO\x8C\xC6 POZYCJI" + std::string(21, ' ') + "000012";
const std::string kSumDue = "SUMA NALE\xAFNO\x8C" "CI" + std::string(17, ' ') + "1 234,56";
const std::string kTitle = "         RAPORT FISKALNY DOBOWY";

// A 40-column line with its printed line end.
std::string P(const std::string& text) {
  // Pads with dots to 40 columns and leaves text of 40 or more unpadded, so P("A") is "A", 39 dots
  // and CR CR LF.
  return text + std::string(text.size() < 40 ? 40 - text.size() : 0, '.') + "\r\r\n";
}

std::string NumberLine(int n) {
  char b[48];
  // Ten date characters, 23 blanks from %23s with an empty argument, then "Nr" and four digits: 40
  // characters, with the day equal to n.
  std::snprintf(b, sizeof b, "2026-11-%02d%23sNr %04d", n, "", n);
  return b;
}

class PeriodChainTest : public journaltest::FileTest {
 protected:
  // The passes write fixed names such as "C:\\RO_File_1.txt", which WorkFile maps into the work
  // folder, so their outputs are read back through here.
  std::string Work(const char* name) const { return platform::WorkFile(name).string(); }

  journal::ConvertCodePage_SK tools_;
};

struct PassCase {
  const char* name;
  std::function<bool(const journal::ConvertCodePage_SK&, const std::string&)> pass;
  const char* output;
  std::string input;  // its last byte is never read
  std::string expected;
};

// The Path alias hides the fixture's Path helper inside this test body, so only Write is used to
// name files.
TEST_F(PeriodChainTest, EachPassOnItsInputs) {
  using T = const journal::ConvertCodePage_SK&;
  using Path = const std::string&;
  auto p1 = [](T t, Path p) { return t.MakeRoFile1(p); };
  auto p2 = [](T t, Path p) { return t.MakeRoFile2(p); };
  auto p3 = [](T t, Path p) { return t.MakeRoFile3(p); };
  auto p4 = [](T t, Path p) { return t.MakeRoFile4(p); };
  // A 13-character number comes out as its first three characters, a blank and the other ten,
  // after 13 blanks. "AB" leaves the missing places blank.
  auto p5 = [](T t, Path p) { return t.MakeRoFile5(p, "ABC1234567890"); };
  auto p5short = [](T t, Path p) { return t.MakeRoFile5(p, "AB"); };
  auto p6 = [](T t, Path p) { return t.MakeRoFile6(p); };
  auto p8 = [](T t, Path p) { return t.MakeRoFile8(p); };
  auto p9 = [](T t, Path p) { return t.MakeRoFile9(p); };
  auto p10 = [](T t, Path p) { return t.MakeRoFile10(p); };
  auto copy = [](T t, Path p) { return t.MakeCopyDecodeFile(p, 3, 4); };
  const std::string currency = "WALUTA EWIDENCYJNA" + std::string(19, ' ') + "PLN";
  const std::string sales = "Pocz\xB9tek sprzeda\xBFy: 2026-11-03 08:00\r\r\n"
                            "Koniec sprzeda\xBFy:   2026-11-03 20:00\r\r\n";
  const std::string tail(150, 't');
  // One daily report from its head through the signature. Blocks 2 to 5 with a trailing title give
  // the range case, where the bounds 3 and 4 keep block(3) and block(4).
  const auto block = [](int n) {
    return "HEAD\r\n" + kTitle + "\r\n" + NumberLine(n) + "\r\n" + S + "\r\nPTU A\r\n" +
           "SHA1 DANYCH DOBOWYCH\r\n" + std::string(40, 'F') + "\r\n\r\n";
  };
  // The expected outputs show each pass's rule. p1 moves the currency line, which needs 19 blanks,
  // behind the positions entry and adds a separator. p2 keeps what follows the third separator
  // after the period title. p3 drops a separator and the lines after it through FISKALNY. p4 stops
  // at the next period title. p8 and p9 shorten runs of CR and LF and drop 0xFF. p10 drops the
  // empty line before a PTU or "G   " line, and every p10 output gains a closing CR LF CR LF.
  const std::vector<PassCase> cases = {
      {"currency line moves behind the positions entry", p1, "C:\\RO_File_1.txt",
       P("A") + currency + "\r\r\n" + kPositions + "\r\r\n" + P("next") + "#",
       P("A") + kPositions + "\r\r\n" + P("next") + currency + "\r\n" + S + "\r\n"},
      {"18 blanks: no currency line", p1, "C:\\RO_File_1.txt",
       "WALUTA EWIDENCYJNA" + std::string(18, ' ') + "PLN\r\r\n#",
       "WALUTA EWIDENCYJNA" + std::string(18, ' ') + "PLN\r\r\n"},
      // The byte that ends the currency keyword starts the positions entry.
      {"a failed keyword's byte goes to the next rule", p1, "C:\\RO_File_1.txt",
       "WALUTA EWIDENCYJN" + kPositions + "\r\r\n" + P("next") + "#",
       "WALUTA EWIDENCYJN" + kPositions + "\r\r\n" + P("next") + "\n" + S + "\r\n"},
      {"header up to the third separator", p2, "C:\\RO_File_2.txt",
       "HEAD\r\r\n            RAPORT OKRESOWY\r\r\nNr\r\r\n" + S + "\r\r\nod\r\r\n" + S +
           "\r\r\ndo\r\r\n" + S + "\r\r\nBODY RAPORT OKRESOWY\r\r\n#",
       "BODY RAPORT OKRESOWY\r\r\n"},
      {"no title: nothing", p2, "C:\\RO_File_2.txt", "BODY\r\r\n" + S + "\r\r\n#", ""},
      {"summary up to FISKAL, the date line stays", p3, "C:\\RO_File_3.txt",
       "A\r\r\n" + S + "\r\r\n      \xA3\xA5" "CZNY X\r\r\nsum\r\r\n    FISKALNY\r\r\n" +
           "2026-11-03\r\r\nB\r\r\n" + tail + "#",
       "A\r\r\n2026-11-03\r\r\nB\r\r\n" + tail},
      {"the last summary ends the text", p3, "C:\\RO_File_3.txt",
       "A\r\r\n" + S + "\r\r\n      \xA3\xA5" "CZNY X\r\r\n" + tail + "#", "A\r\r\n"},
      {"text before the next period title", p4, "C:\\RO_File_4.txt",
       "A\r\r\nRAPORT OKRESOWY\r\r\nB#", "A\r\r\n"},
      {"no period title: all", p4, "C:\\RO_File_4.txt", "A\r\r\nB#", "A\r\r\nB"},
      {"cashier and number lines", p5, "C:\\RO_File_5.txt",
       kSumDue + "\r\r\n" + P("l2") + P("l3") + "X#",
       kSumDue + "\r\r\n" + P("l2") + "   #001      KIEROWNIK         00:00\r\r\n" + P("l3") +
           std::string(13, ' ') + "ABC 1234567890\r\n\r\nX"},
      {"a short fiscal number is padded with blanks", p5short, "C:\\RO_File_5.txt",
       kSumDue + "\r\r\n" + P("l2") + P("l3") + "#",
       kSumDue + "\r\r\n" + P("l2") + "   #001      KIEROWNIK         00:00\r\r\n" + P("l3") +
           std::string(13, ' ') + "AB " + ' ' + std::string(10, ' ') + "\r\n\r\n"},
      {"sales start gets a title", p6, "C:\\RO_File_6.txt", P("N") + sales + "X#",
       P("N") + kTitle + "\r\n" + sales + "\r\n" + S + "\r\n" + S + "\r\nX"},
      {"no sales gets a title", p6, "C:\\RO_File_6.txt", "BRAK SPRZEDA\xAFY\r\r\nX#",
       kTitle + "\r\nBRAK SPRZEDA\xAFY\r\r\n\r\n" + S + "\r\n" + S + "\r\nX"},
      {"CR CR CR LF", p8, "C:\\RO_File_8.txt", "\r\r\r\n#", "\r\r\n"},
      {"CR LF", p8, "C:\\RO_File_8.txt", "\r\n#", "\r\n"},
      {"four CR", p8, "C:\\RO_File_8.txt", "a\r\r\r\rb#", "a\r\rb"},
      {"LF LF LF", p9, "C:\\RO_File_9.txt", "\n\n\n#", "\n\n"},
      {"no empty line before a rate line", p10, "C:\\RO_File_10.txt",
       S + "\r\n\r\nPTU A\r\n#", S + "\r\nPTU A\r\n\r\n\r\n"},
      {"nor before an exempt line", p10, "C:\\RO_File_10.txt", S + "\r\n\r\nG   x#",
       S + "\r\nG   x\r\n\r\n"},
      {"other lines keep theirs", p10, "C:\\RO_File_10.txt", S + "\r\n\r\nX   x#",
       S + "\r\n\r\nX   x\r\n\r\n"},
      {"the reports of the range", copy, "C:\\CopyDecodeFile.txt",
       block(2) + block(3) + block(4) + block(5) + "HEAD\r\n" + kTitle + "#",
       block(3) + block(4)},
      {"0xFF is never written", p8, "C:\\RO_File_8.txt", "a\xFF\xFF" "b#", "ab"},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Write("in.txt", c.input);
    // Each pass must report success before its work file is compared byte for byte.
    ASSERT_TRUE(c.pass(tools_, in));
    EXPECT_EQ(ReadFile(Work(c.output)), c.expected);
  }
}

// The first change precedes any number line and is filed as NR 0000. The second follows
// NumberLine(7) and is filed as NR 0007, each followed by an empty line. Both are cut from
// RO_File_1, which gains an LF and a separator line after the entry.
TEST_F(PeriodChainTest, ACurrencyChangeIsFiledUnderTheReportBeforeIt) {
  const std::string change = "ZMIANA WALUTY EWIDENCYJNEJ   " + std::string(11, 'x') + "\r\r\n" +
                             P("2026-11-04 00:00") + std::string(40, 'y');
  const std::string entry = NumberLine(7) + "\r\r\n" + kPositions + "\r\r\n" + P("next");
  const std::string in =
      Write("in.txt", change + "\r\r\n" + entry + change + "\r\r\nrest#");
  ASSERT_TRUE(tools_.MakeRoFile1(in));
  const std::string changed = change;
  EXPECT_EQ(ReadFile(Work("C:\\RO_Waluty.txt")),
            "NR 0000\r\n" + changed + "\r\n\r\nNR 0007\r\n" + changed + "\r\n\r\n");
  EXPECT_EQ(ReadFile(Work("C:\\RO_File_1.txt")),
            "\r\r\n" + entry + "\n" + S + "\r\n" + "\r\r\nrest");
}

// The range probe matches only the exact bounds, so "do: 0011" fails for 12. With 983 filler bytes
// the 15-byte phrase ends at byte 998 and is found, but starting at 998 it is not. A range
// starting at 997 is missed too.
TEST_F(PeriodChainTest, TheHeadProbesSeeOnlyTheFirstBytes) {
  const std::string range = "Nr. raportu od:  0005  do: 0012";
  struct Case {
    std::string text;
    bool matches;
    bool readOnly;
  } cases[] = {
      {"A\r\r\n" + range + "\r\r\n", true, false},
      {"A\r\r\nNr. raportu od:  0005  do: 0011\r\r\n", false, false},
      {std::string(997, 'x') + range + "\r\r\n", false, false},
      {std::string(998, 'x') + "TYLKO DO ODCZYT\r\r\n", false, false},
      {std::string(983, 'x') + "TYLKO DO ODCZYT\r\r\n", false, true},
  };
  for (const Case& c : cases) {
    const std::string path = Write("head.txt", c.text);
    EXPECT_EQ(tools_.MatchesReportRange(path, 5, 12), c.matches) << c.text.size();
    EXPECT_EQ(tools_.IsReadOnlyCopy(path), c.readOnly) << c.text.size();
  }
  // The last "DATA I GODZINA " decides the header; the copy data sit at
  // their distances from "TYLKO DO ODCZYT".
  std::string ro = "H1\r\r\nDATA I GODZINA 1\r\r\nH2\r\r\nDATA I GODZINA 2\r\r\nTYLKO DO ODCZYT";
  // Each offset is a distance from the start of the 15-byte phrase, minus 15 because data follows
  // it. The closing date and time sit at 23, the signature at 73, the opening number at 150, its
  // date at 199 and its time at 210.
  std::string data(220, '.');
  data.replace(23 - 15, 17, "2026-11-30, 21:45");
  data.replace(73 - 15, 40, std::string(40, 'S'));
  data.replace(150 - 15, 6, "000002");
  data.replace(199 - 15, 10, "2026-01-02");
  data.replace(210 - 15, 5, "08:15");
  const std::string path = Write("ro.txt", ro + data + "#");
  ASSERT_TRUE(tools_.ExtractReadOnlyData(path));
  EXPECT_EQ(ReadFile(Work("C:\\LastHeaderFile.txt")), "H1\r\r\nDATA I GODZINA 1\r\r\nH2\r\r\n");
  EXPECT_EQ(std::string(journal::CopyClosingDateTime, 17), "2026-11-30, 21:45");
  EXPECT_EQ(std::string(journal::CopyClosingSignature, 40), std::string(40, 'S'));
  EXPECT_EQ(std::string(journal::CopyOpeningNumber, 6), "000002");
  EXPECT_EQ(std::string(journal::CopyOpeningDate, 10), "2026-01-02");
  EXPECT_EQ(std::string(journal::CopyOpeningTime, 5), "08:15");

  // The closing probe sees 98 bytes.
  const std::string closing = "DATA I CZAS ZAMKNI\xCA" "CIA";
  // CopyClosed is a global, so it is cleared first to keep an earlier value from passing the
  // check. Moving the phrase from offset 80 to 81 takes it out of the probe's view.
  journal::CopyClosed = 0;
  tools_.DetectCopyClosing(Write("c1.txt", std::string(81, 'x') + closing + "\r\n"));
  EXPECT_EQ(journal::CopyClosed, 0);
  tools_.DetectCopyClosing(Write("c2.txt", std::string(80, 'x') + closing + "\r\n"));
  EXPECT_EQ(journal::CopyClosed, 1);
}

// Shown lines end at CR CR LF and lose any 0xFF. A last line without its line end is not shown,
// and a 60-byte line is cut to 47.
TEST_F(PeriodChainTest, TheWholeFileScansReadToTheLastByte) {
  std::vector<std::string> shown;
  const auto show = [&](std::string_view line) { shown.emplace_back(line); };
  // The report's last line ends with the file's last byte.
  ASSERT_TRUE(tools_.ShowReportInListBox(Write("a.txt", "AB\r\r\nC\xFF" "D\r\r\n"), show));
  EXPECT_EQ(shown, (std::vector<std::string>{"AB", "CD"}));
  shown.clear();
  tools_.ShowReportInListBox(Write("b.txt", "AB\r\r\nCD"), show);
  EXPECT_EQ(shown, std::vector<std::string>{"AB"});
  shown.clear();
  tools_.ShowReportInListBox(Write("c.txt", std::string(60, 'x') + "\r\r\n"), show);
  EXPECT_EQ(shown, std::vector<std::string>{std::string(47, 'x')});

  // The limit phrase yields 20 only when complete, and GetReportLayout gives 4 when its keyword is
  // found and 5 otherwise.
  EXPECT_EQ(tools_.IsResetLimitExceeded(Write("d.txt", "PRZEKROCZONO LIMIT ZEROWA")), 20);
  EXPECT_EQ(tools_.IsResetLimitExceeded(Write("e.txt", "PRZEKROCZONO LIMIT ZEROW")), 0);
  EXPECT_EQ(tools_.GetReportLayout(Write("f.txt", "x ILO\x8C\xC6 FAKTUR")), 4);
  // A byte that ends an attempt starts none: "IILOŚĆ FAKTUR" is not found.
  EXPECT_EQ(tools_.GetReportLayout(Write("g.txt", "IILO\x8C\xC6 FAKTUR")), 5);

  // The last NIP line decides; the header is what stands before it but one
  // byte, cut to its capacity; a NIP at the very start leaves no header.
  const std::string nip = "NIP 525-000-00-00";
  // The single blank before the last NIP becomes 12 blanks in PeriodNipLine, and 500 header bytes
  // are cut to 299.
  tools_.ExtractNipHeader(Write("h.txt", "OLD\r\n " + nip + "\r\nFIRMA\r\n " + nip + "\r\n"));
  EXPECT_STREQ(journal::PeriodHeaderText, ("OLD\r\n " + nip + "\r\nFIRMA\r\n").c_str());
  EXPECT_STREQ(journal::PeriodNipLine, (std::string(12, ' ') + nip + "\r\n").c_str());
  tools_.ExtractNipHeader(Write("i.txt", std::string(500, 'h') + "\r\n " + nip));
  EXPECT_EQ(std::string(journal::PeriodHeaderText), std::string(299, 'h'));
  tools_.ExtractNipHeader(Write("j.txt", nip));
  EXPECT_STREQ(journal::PeriodHeaderText, "");

  // Three LFs come out as two and the closing pair as one.
  ASSERT_TRUE(tools_.MakeLastHeaderFile2(Write("k.txt", "A\n\n\nB\n\n")));
  EXPECT_EQ(ReadFile(Work("C:\\LastHeaderFile_2.txt")), "A\n\nB\n");
}

TEST_F(PeriodChainTest, RateLinesFromThePrintersRates) {
  // Rows hold five characters and a NUL. A whole rate prints right-aligned in two places before "
  // %", so "08,00" gives " 8 %", while "05,50" is kept as written with two blanks. "EE,EE" gives
  // an exempt line headed by its slot letter E, and "FF,FF" gives none. Each line is 37 columns
  // wide.
  const char rates[7][6] = {"23,00", "08,00", "05,50", "00,00", "EE,EE", "FF,FF", "FF,FF"};
  EXPECT_EQ(journal::ConvertCodePage_SK::RateLinesOf(rates),
            "PTU A" + std::string(28, ' ') + "23 %\r\n" +     //
                "PTU B" + std::string(28, ' ') + " 8 %\r\n" +  //
                "PTU C" + std::string(24, ' ') + "05,50  %\r\n" +
                "PTU D" + std::string(28, ' ') + " 0 %\r\n" +  //
                "E" + std::string(25, ' ') + "SP. ZW. PTU\r\n");
}

// Each test talks to a simulated printer through a pseudo-terminal that holds only daily report
// 12.
class RatePassTest : public PeriodChainTest {
 protected:
  // The printer's replies are awaited a second: a third of that in real time
  // still holds on a loaded machine.
  RatePassTest()
      : scale_(3), printer_(std::make_shared<sim::PrinterModel>()), device_(printer_, 11) {
    platform::SetPrompt(&prompt_);
    sim::PrinterDailyReport r;
    r.number = 12;
    r.year = 2026;
    r.month = 11;
    r.day = 12;
    // In the expected rate lines, slots 0 and 1 give PTU A 23 % and PTU B 8 %, the slots set to -1
    // give no line, and slot 6 gives the G exempt line.
    r.rates[0] = 2300;
    r.rates[1] = 800;
    r.rates[2] = -1;
    r.rates[3] = -1;
    r.rates[4] = -1;
    r.rates[5] = -1;
    r.rates[6] = -2;
    printer_->AddDailyReport(r);
    // The first two lines of this file open every expected report header.
    fixtures::WriteFile(Work("C:\\LastHeaderFile.txt"),
                        "FIRMA\r\r\n NIP 525-000-00-00\r\r\nDATA\r\r\n");
  }
  ~RatePassTest() override { platform::SetPrompt(nullptr); }

  platform::ScopedTimeScale scale_;
  std::shared_ptr<sim::PrinterModel> printer_;
  sim::PtyDevice device_;
  platform::ScriptedPrompt prompt_;
};

TEST_F(RatePassTest, HeaderDateLineAndRatesGoToEveryReport) {
  // The header keeps LastHeaderFile's first two lines and puts a fixed date line in place of
  // "DATA".
  const std::string h = "FIRMA\r\r\n NIP 525-000-00-00\r\r\n1950-01-01  \x8Cr" +
                        std::string(20, ' ') + "000001\r\n\r\n";
  const std::string v = "PTU A" + std::string(28, ' ') + "23 %\r\n" + "PTU B" +
                        std::string(28, ' ') + " 8 %\r\n" + "G" + std::string(25, ' ') +
                        "SP. ZW. PTU\r\n";
  const std::string changed = "PTU A" + std::string(28, ' ') + "22 %\r\r\n";
  const std::string sales = "Pocz\xB9tek\r\r\n";
  const std::string signature = "SHA1 DANYCH DOBOWYCH\r\r\n" + std::string(40, 'F') + "\r\r\n";
  const auto entry = [&](int n) {
    return NumberLine(n) + "\r\r\n" + kTitle + "\r\n" + sales + "\r\n" + S + "\r\n" + "body\r\r\n" +
           signature;
  };
  const std::string filler(299, 'z');  // too short to hold a report: copied
  // Report 12, then 13 after one separator, then 14 after a change of rates.
  const std::string input = entry(12) + S + "\r\r\n" + entry(13) + S + "\r\r\n" +
                            "2026-11-14\r\r\n" + changed + S + "\r\r\n" + entry(14) + filler + "#";
  const auto later = [&](int n, const std::string& rates) {
    return "\r\n\r\n" + h + kTitle + "\r\n" + sales + "\r" + "\r\n" + NumberLine(n) +
           "\r\r\n" + "\n" + S + "\r\n" + rates + "body\r\r\n" + signature;
  };
  const std::string expected = h + kTitle + "\r\n" + sales + "\r\n" + NumberLine(12) + "\r\r\n" +
                               S + "\r\n" + v + "body\r\r\n" + signature + later(13, v) +
                               later(14, changed) + filler;
  ASSERT_TRUE(tools_.MakeRoFile7(Write("in.txt", input), device_.PortName(), 9600));
  EXPECT_EQ(ReadFile(Work("C:\\RO_File_7.txt")), expected);
  EXPECT_TRUE(prompt_.Entries().empty());
  // Report 13 reuses the printer's rates and report 14 takes the changed line from its input, so
  // only one rate request reaches the printer.
  int requests = 0;
  for (const auto& c : printer_->Commands()) requests += c == "2;0;1;2#r";
  EXPECT_EQ(requests, 1);
}

// Two entries back to back still give two titles, and report 13's number line appears only once.
TEST_F(RatePassTest, ReportsWithoutASeparatorBetweenThemAreWrittenOnce) {
  const std::string signature = "SHA1 DANYCH DOBOWYCH\r\r\n" + std::string(40, 'F') + "\r\r\n";
  const auto entry = [&](int n) {
    return NumberLine(n) + "\r\r\n" + kTitle + "\r\nA\r\n" + S + "\r\nbody\r\r\n" + signature;
  };
  const std::string input = entry(12) + entry(13) + std::string(300, 'z') + "#";
  ASSERT_TRUE(tools_.MakeRoFile7(Write("in.txt", input), device_.PortName(), 9600));
  const std::string out = ReadFile(Work("C:\\RO_File_7.txt"));
  std::size_t titles = 0;
  for (std::size_t at = out.find("RAPORT FISKALNY"); at != std::string::npos;
       at = out.find("RAPORT FISKALNY", at + 1))
    ++titles;
  EXPECT_EQ(titles, 2u);
  EXPECT_EQ(out.find(NumberLine(13)), out.rfind(NumberLine(13)));

  // A title right after a signature: fewer bytes than the line before a
  // title takes; nothing is read before them.
  const std::string bare = entry(12) + "RAPORT X\r\n" + S + "\r\nB\r\n" + std::string(300, 'z') + "#";
  ASSERT_TRUE(tools_.MakeRoFile7(Write("in.txt", bare), device_.PortName(), 9600));
  // Even this short title gains a line end, the separator and the rate lines.
  EXPECT_NE(ReadFile(Work("C:\\RO_File_7.txt")).find("RAPORT X\r\r\n\n" + S + "\r\nPTU A"),
            std::string::npos);
}

TEST_F(RatePassTest, AFirstLineThatOnlyBeginsWithOIsAnOrdinaryLine) {
  const std::string first = "O" + NumberLine(12).substr(1);
  const std::string input = first + "\r\r\nA\r\n" + S + "\r\nB#";
  ASSERT_TRUE(tools_.MakeRoFile7(Write("in.txt", input), device_.PortName(), 9600));
  const std::string out = ReadFile(Work("C:\\RO_File_7.txt"));
  // The line that fails the number-line test lands after line A, ahead of the separator and the
  // rate lines.
  EXPECT_NE(out.find("A\r\n" + first + "\r\r\n" + S + "\r\nPTU A"), std::string::npos) << out;
}

TEST_F(RatePassTest, ARefusedRateRequestIsReported) {
  // No daily report 13 in the printer: its reply is too short.
  const std::string input = NumberLine(13) + "\r\r\nA\r\n" + S + "\r\nB#";
  // The pass returns false and shows exactly one message, with its own caption.
  EXPECT_FALSE(tools_.MakeRoFile7(Write("in.txt", input), device_.PortName(), 9600));
  ASSERT_EQ(prompt_.Entries().size(), 1u);
  EXPECT_EQ(prompt_.Entries()[0].text,
            "B\xB3\xEA" "dny zakres raport\xF3w.\nRaport okresowy nie mo\xBF"
            "e zosta\xE6 wygenerowany.");
  EXPECT_EQ(prompt_.Entries()[0].caption, "B\xA3" "AD DANYCH");
}

}  // namespace
