// The copy window's Directory reader beside the archiving run's, the rate
// texts, the memory figures and the closing data of a closed copy.
#include <gtest/gtest.h>

#include <string>

#include "archive/Dirinterpreterclass.h"
#include "archive/Pturate.h"
#include "jobs/Jobrecord.h"
#include "tools/Copyshow.h"
#include "tools/Dirinterpreter.h"

namespace {

const std::string kName = "Z0007.ABC1234567890";

struct LineCase {
  const char* what;
  std::string line;
  bool valid;            // the run's parser
  bool validCopy;        // the copy window's parser
  const char* name;      // expected on both (nullptr: unchanged)
  int fileNumber;        // the run's parser
  int firstNumber;       // the run's parser
  int secondNumber;      // the run's parser
  int copyFirstNumber;   // the copy window's parser (the previous line's 99 when it stopped)
};

// Each case starts both parsers from fileNumber 1, firstNumber 99 and secondNumber 98, so a figure
// that a parser never writes keeps that value. The 49-character line, for example, leaves the
// run's parser at 1, 99, 98.
TEST(CopyDirectoryLines, BothParsersReadTheSameLinesAndDifferOnlyOnBadNumbers) {
  const std::string good = kName + "  D  2015-03-12        7     1234  OK";
  const LineCase cases[] = {
      {"a whole entry", good, true, true, kName.c_str(), 7, 7, 1234, 7},
      {"49 characters", good.substr(0, 49), false, false, nullptr, 1, 99, 98, 99},
      {"grouped digits are joined", kName + "  D  2015-03-12        7   1 234  OK     ", true, true,
       kName.c_str(), 7, 7, 1234, 7},
      {"single blanks join the date and numbers",
       kName + "  D  2015-03-12 7 1234 OK                  ", false, false, kName.c_str(), 7,
       71234, 0, 71234},
      {"ok in lower case", kName + "  D  2015-03-12        7     1234  ok", false, false,
       kName.c_str(), 7, 7, 1234, 7},
      {"letters in the first number", kName + "  D  2015-03-12      abc     1234  OK", true, false,
       kName.c_str(), 7, 0, 1234, 99},
      {"letters in the second number", kName + "  D  2015-03-12        7     12x4  OK", true,
       false, kName.c_str(), 7, 7, 12, 7},
  };
  // The run's numbers are checked in every case, but the copy window's parser is checked only
  // through its first number, its name and, when it accepts the line, its kind and date.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    DirInterpreterClass run;
    DirInterpreter copy;
    // The copy window's parser is set through its DirInterpreterClass base, the same way as the
    // run's, so both start from identical figures.
    for (DirInterpreterClass* p : {&run, static_cast<DirInterpreterClass*>(&copy)}) {
      p->fileNumber = 1;
      p->firstNumber = 99;
      p->secondNumber = 98;
    }
    // The run's parser gets its own copy of the line, so c.line reaches the copy window's parser
    // untouched.
    std::string line = c.line;
    run.ParseEntry(line);
    copy.ParseFileLine(c.line);
    EXPECT_EQ(run.valid, c.valid);
    EXPECT_EQ(copy.valid, c.validCopy);
    if (c.name != nullptr) {
      EXPECT_EQ(run.name, c.name);
      EXPECT_EQ(copy.name, c.name);
    }
    EXPECT_EQ(run.fileNumber, c.fileNumber);
    EXPECT_EQ(run.firstNumber, c.firstNumber);
    EXPECT_EQ(run.secondNumber, c.secondNumber);
    EXPECT_EQ(copy.firstNumber, c.copyFirstNumber);
    // Kind and date are checked only where the copy window accepted the line.
    if (c.validCopy) {
      EXPECT_EQ(copy.kind, 'D');
      EXPECT_EQ(copy.date, "2015-03-12");
    }
  }
  // A name whose digits are not a number: the copy window's line is not
  // valid, with the name already taken.
  DirInterpreter copy;
  copy.ParseFileLine("Z00A7.ABC1234567890  D  2015-03-12        7     1234  OK");
  EXPECT_FALSE(copy.valid);
  EXPECT_EQ(copy.name, "Z00A7.ABC1234567890");
}

// Each line goes to both the run's ParseSummary and the copy window's ParseCapacityLine, and the
// member pointer picks the figure both must then hold. Digits grouped by single blanks come out
// joined: "1 048 576" becomes 1048576. A line of only leading blanks and a grouped number fills
// occupied.
TEST(CopyDirectoryLines, CapacityLinesFillTheSameFigures) {
  struct Case {
    const char* line;
    std::uint32_t DirInterpreterClass::*field;
    std::uint32_t value;
  } cases[] = {
      {"FLASH CAPACITY:  1 048 576", &DirInterpreterClass::flashCapacity, 1048576},
      {"INVALID BLOCKS:  12", &DirInterpreterClass::invalidBlocks, 12},
      {"USABLE CAPACITY: 1 040 384", &DirInterpreterClass::usableCapacity, 1040384},
      {"FREE SPACE:      1 000 000", &DirInterpreterClass::freeSpace, 1000000},
      {"                                          40 384", &DirInterpreterClass::occupied, 40384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DirInterpreterClass run;
    DirInterpreter copy;
    std::string line = c.line;
    run.ParseSummary(line);
    // ParseCapacityLine reports whether it took the line, and every case here expects it to.
    EXPECT_TRUE(copy.ParseCapacityLine(c.line));
    EXPECT_EQ(run.*c.field, c.value);
    EXPECT_EQ(copy.*c.field, c.value);
  }
}

// In "A\r\nB OK\nC\r\x1A" the CR before the first LF is dropped and the lone LF also splits. The
// final "\r\x1A" has no LF after it, so it stays in the last piece. A lone "\n" gives two empty
// strings.
TEST(CopyDirectoryReply, OnlyTheCrBeforeALineFeedIsDropped) {
  EXPECT_EQ(SplitDirectoryReply("A\r\nB OK\nC\r\x1A"),
            (std::vector<std::string>{"A", "B OK", "C\r\x1A"}));
  EXPECT_EQ(SplitDirectoryReply("\n"), (std::vector<std::string>{"", ""}));
}

// Rates are held in hundredths and printed with a comma: 800 gives "8,00" and 5 gives "0,05". The
// negative values -2 and -1 print as the fixed texts "zw" and "nakt".
TEST(PtuRate, Texts) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {800, "8,00"}, {5, "0,05"}, {2300, "23,00"}, {-2, "zw"}, {-1, "nakt"}};
  for (const auto& [rate, text] : cases) EXPECT_EQ(FormatPtuRate(rate), text) << rate;
}

// Invalid blocks come out as flashCapacity minus freeSpace minus occupied: 1000 − 600 − 300 = 100.
// The percentage is occupied over usableCapacity, 300 / 900 = 33.33%, printed with two decimals
// and followed by a blank.
TEST(CopyCapacity, FiguresAndOccupancyLabel) {
  DirInterpreterClass f;
  f.flashCapacity = 1000;
  f.freeSpace = 600;
  f.occupied = 300;
  f.usableCapacity = 900;
  copyform::CapacityTexts t = copyform::FormatCapacity(f);
  EXPECT_EQ(t.invalidBlocks, "100");
  EXPECT_EQ(t.label5, "Zaj\xEAto\x9C\xE6 dysku (33.33%) ");
  // More free and occupied than the whole memory: the program's own part
  // shows 0, never a wrapped figure.
  f.freeSpace = 900;
  // With usableCapacity at 0 there is nothing to divide by, and the label loses its percentage and
  // its bracket.
  f.usableCapacity = 0;
  t = copyform::FormatCapacity(f);
  EXPECT_EQ(t.invalidBlocks, "0");
  EXPECT_EQ(t.label5, "Zaj\xEAto\x9C\xE6 dysku ");
}

// A first line without the closing header leaves the signature as it was. With the header, the
// "YY-MM-DD hh:mm" after the colon becomes 2026, 11, 30, 21, 45, since the year is taken from 2000
// on. The second line becomes the signature.
TEST(CopyClosingData, DateTimeAndSignatureFromTheClosingLines) {
  PrinterRDORepType job;
  job.closingSignature = "old";
  copyform::TakeClosingData(job, {"Nic tu nie ma", "X"});
  EXPECT_EQ(job.closingSignature, "old");
  copyform::TakeClosingData(job, {"DATA I CZAS ZAMKNI\xCA" "CIA: 26-11-30 21:45 ", "ABCDEF"});
  EXPECT_EQ(job.closingDateTime, (std::array<std::uint16_t, 5>{2026, 11, 30, 21, 45}));
  EXPECT_EQ(job.closingSignature, "ABCDEF");
}

}  // namespace
