// The Directory-line parser of the archiving run.
#include <gtest/gtest.h>

#include <string>

#include "archive/Dirinterpreterclass.h"

namespace {

// Fields are separated by runs of blanks, and the second number is written with grouping blanks:
// "1 234" must parse as 1234.
const std::string kEntry =
    " Z0007.ABC1234567890  D  2015-03-12      7      1 234  OK";

TEST(DirInterpreter, EntryLineGivesEveryField) {
  DirInterpreterClass p;
  std::string line = kEntry;
  p.ParseEntry(line);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.name, "Z0007.ABC1234567890");
  EXPECT_EQ(p.fileNumber, 7);
  EXPECT_EQ(p.kind, 'D');
  EXPECT_EQ(p.date, "2015-03-12");
  EXPECT_EQ(p.firstNumber, 7);
  EXPECT_EQ(p.firstNumberCopy, 7);
  EXPECT_EQ(p.secondNumber, 1234);
  EXPECT_EQ(p.okSeen, 1);
}

TEST(DirInterpreter, LinesThatDoNotParse) {
  struct Case {
    const char* what;
    std::string line;
    bool fieldsSet;  // the name was reached
  };
  // The 49-character line fails before the name is read, so fileNumber keeps 3 from the earlier
  // line. The other two lines fail after the name, so fileNumber becomes 7 even though valid is
  // false.
  const Case cases[] = {
      {"49 characters", kEntry.substr(0, 49), false},
      {"single blanks join the date and the numbers",
       " Z0007.ABC1234567890  D  2015-03-12 7 1234  OK                ", true},
      {"lower-case ok", " Z0007.ABC1234567890  D  2015-03-12      7      1 234  ok", true},
  };
  for (const auto& c : cases) {
    DirInterpreterClass p;
    // A valid parse comes first so that each case can show which fields a failing line overwrites.
    std::string before = " Z0003.ABC1234567890  D  2015-03-01      3      99  OK";
    p.ParseEntry(before);
    ASSERT_TRUE(p.valid);
    std::string line = c.line;
    p.ParseEntry(line);
    EXPECT_FALSE(p.valid) << c.what;
    EXPECT_EQ(p.fileNumber, c.fieldsSet ? 7 : 3) << c.what;
  }
}

// Letters in the first number column do not make the entry invalid. Both copies of the number
// become 0.
TEST(DirInterpreter, LettersInTheFirstNumberGiveZero) {
  DirInterpreterClass p;
  std::string line = " Z0007.ABC1234567890  D  2015-03-12      abc      1 234  OK";
  p.ParseEntry(line);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.firstNumber, 0);
  EXPECT_EQ(p.firstNumberCopy, 0);
}

// Summary values keep their grouping blanks, and a line of 40 blanks followed by a number sets
// occupied. None of these lines sets usableCapacity, so it stays 0, and the unrelated last line
// changes nothing.
TEST(DirInterpreter, CapacityLines) {
  DirInterpreterClass p;
  std::string free = "FREE SPACE:      1 000 000";
  std::string flash = "FLASH CAPACITY:  1 048 576";
  std::string occupied = std::string(40, ' ') + "40 384";
  std::string other = "NUMER_UNIKATOWY ABC";
  EXPECT_TRUE(p.ParseSummary(free));
  p.ParseSummary(flash);
  p.ParseSummary(occupied);
  p.ParseSummary(other);
  EXPECT_EQ(p.freeSpace, 1000000u);
  EXPECT_EQ(p.flashCapacity, 1048576u);
  EXPECT_EQ(p.occupied, 40384u);
  EXPECT_EQ(p.usableCapacity, 0u);
}

TEST(DirInterpreter, NamesAndDatesAnArchiveMayUse) {
  EXPECT_TRUE(IsModuleFileName("Z0007.ABC1234567890"));
  // The rejected names are a serial one digit short, a three-digit file number, path characters,
  // an inner blank, a wrong first letter and an underscore in place of the dot.
  for (const char* bad : {"Z0007.ABC123456789", "Z007.ABC1234567890", "Z0007.ABC/../../etc",
                          "Z0007.ABC12345678 0", "X0007.ABC1234567890", "Z0007_ABC1234567890"})
    EXPECT_FALSE(IsModuleFileName(bad)) << bad;
  EXPECT_TRUE(IsDirectoryDate("2015-03-12"));
  // A date needs a four-digit year, two-digit month and day, and hyphens between them. The empty
  // string is rejected.
  for (const char* bad : {"2015-3-12", "15-03-12", "2015/03/12", "2015-03-1x", ""})
    EXPECT_FALSE(IsDirectoryDate(bad)) << bad;
}

}  // namespace
