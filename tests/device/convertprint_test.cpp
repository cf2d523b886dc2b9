// Device print text saved as a PC text file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "device/Convertcodepagesk.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own directory made by mkdtemp and removed in TearDown, so the sources and
// outputs of different tests never meet.
class ConvertPrintFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "convertprint-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    source_ = (dir_ / "source.bin").string();
    destination_ = (dir_ / "out.txt").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteSource(const std::string& bytes) const {
    std::ofstream(source_, std::ios::binary) << bytes;
  }
  std::string ReadDestination() const {
    std::ifstream in(destination_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Converts `bytes`; the output, or "(failed)".
  std::string Convert(const std::string& bytes, int lineEnd, int target) {
    WriteSource(bytes);
    // The old output is removed so that a failed conversion cannot leave the previous call's
    // result to be read back or found by fs::exists.
    fs::remove(destination_);
    if (!tools_.ConvertPrintFile(source_, destination_, lineEnd, target)) return "(failed)";
    return ReadDestination();
  }

  // The converter is const, so ConvertPrintFile must be callable on a const object.
  const ConvertCodePage_SK tools_{};
  fs::path dir_;
  std::string source_;
  std::string destination_;
};

// A letter, a line end, a separator line, a run of five blanks, the device's
// a-ogonek and the closing CR.
const std::string kSample = std::string("A\r\x07\x08%\x17\r");
// A separator byte 0x07 becomes these 40 dashes, followed by the chosen line end.
const std::string kDashes(40, '-');

// A lineEnd of 0, 1 and 2 gives LF, CR and CR LF for each inner CR. The closing CR becomes "\n"
// for every target except 4 (UTF-8), where it is dropped, even with lineEnd 1. The blank-run byte
// '%' (37) gives 37 - 32 = 5 blanks. Target 0 leaves the letter byte 0x17 unchanged.
TEST_F(ConvertPrintFile, SampleInEveryTargetAndLineEnd) {
  struct Case {
    int lineEnd;
    int target;
    std::string expected;
  } cases[] = {
      {2, 2, "A\r\n" + kDashes + "\r\n     \xB9\n"},
      {2, 4, "A\r\n" + kDashes + "\r\n     \xC4\x85"},  // UTF-8, no final LF
      {2, 0, "A\r\n" + kDashes + "\r\n     \x17\n"},
      {2, 1, "A\r\n" + kDashes + "\r\n     \x86\n"},
      {2, 3, "A\r\n" + kDashes + "\r\n     \xB1\n"},
      {0, 2, "A\n" + kDashes + "\n     \xB9\n"},
      {1, 1, "A\r" + kDashes + "\r     \x86\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(kSample, c.lineEnd, c.target), c.expected)
        << "line end " << c.lineEnd << ", target " << c.target;
  }
}

// The eighteen bytes from 0x0E to 0x1F each map to one character: two bytes each in UTF-8 (36 in
// all), and one byte each for target 2 before the closing "\n".
TEST_F(ConvertPrintFile, EveryDeviceLetterInUtf8AndWindows1250) {
  std::string letters;
  for (int b = 0x0E; b <= 0x1F; ++b) letters.push_back(static_cast<char>(b));
  EXPECT_EQ(Convert(letters + "\r", 2, 4),
            "\xC4\x84\xC4\x86\xC4\x98\xC5\x81\xC5\x83\xC3\x93\xC5\x9A\xC5\xB9\xC5\xBB"
            "\xC4\x85\xC4\x87\xC4\x99\xC5\x82\xC5\x84\xC3\xB3\xC5\x9B\xC5\xBA\xC5\xBC");
  EXPECT_EQ(Convert(letters + "\r", 2, 2),
            "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\n");
}

// An empty source fails just like a missing one, and neither creates the destination.
TEST_F(ConvertPrintFile, MissingOrEmptySourceFails) {
  EXPECT_EQ(Convert("", 2, 2), "(failed)");
  EXPECT_FALSE(fs::exists(destination_));
  EXPECT_FALSE(tools_.ConvertPrintFile((dir_ / "missing").string(), destination_, 2, 2));
  EXPECT_FALSE(fs::exists(destination_));
}

// A lineEnd above 2 or a target above 4 is refused. So is a destination in a missing directory, or
// /dev/full, where every write fails.
TEST_F(ConvertPrintFile, UnwritableDestinationOrBadArgumentsFail) {
  WriteSource(kSample);
  EXPECT_FALSE(tools_.ConvertPrintFile(source_, (dir_ / "no/such/dir/x").string(), 2, 2));
  EXPECT_FALSE(tools_.ConvertPrintFile(source_, "/dev/full", 2, 2));
  EXPECT_FALSE(tools_.ConvertPrintFile(source_, destination_, 3, 2));
  EXPECT_FALSE(tools_.ConvertPrintFile(source_, destination_, 2, 5));
}

// Trace: 1,000 separators give 1000 × 42 bytes plus the closing "\n". Each 0x08 0xFF pair gives
// 255 - 32 = 223 blanks, so 1,002 source bytes become 111,501 output bytes.
TEST_F(ConvertPrintFile, OutputGrowsPastTwiceTheSource) {
  // Each separator byte becomes 42 bytes, each blank-run pair up to 223.
  std::string separators(1000, '\x07');
  const std::string out = Convert(separators + "\r", 2, 2);
  ASSERT_EQ(out.size(), 1000u * 42 + 1);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(out.substr(i * 42, 42), kDashes + "\r\n");

  std::string runs;
  for (int i = 0; i < 500; ++i) runs += "\x08\xFF";
  EXPECT_EQ(Convert(runs + "x\r", 2, 4), std::string(500 * 223, ' ') + "x");
}

// "AB" has no closing CR, so nothing is appended. A lone CR becomes "\n", or nothing for UTF-8,
// and a lone 0x17 is still converted.
TEST_F(ConvertPrintFile, OnlyAClosingCrIsReplaced) {
  EXPECT_EQ(Convert("AB", 2, 2), "AB");  // the last byte is text: kept
  EXPECT_EQ(Convert("AB", 2, 4), "AB");
  EXPECT_EQ(Convert("A\r\x17", 0, 2), "A\n\xB9");
  EXPECT_EQ(Convert("\r", 2, 2), "\n");
  EXPECT_EQ(Convert("\r", 2, 4), "");
  EXPECT_EQ(Convert("\x17", 2, 4), "\xC4\x85");
}

// A count byte n above 32 gives n - 32 blanks. The count byte is consumed even when it gives none,
// so 0x10, which is a letter byte elsewhere, prints nothing here. A 0x08 at the very end of the
// file is simply dropped.
TEST_F(ConvertPrintFile, BlankRunsAndMarks) {
  struct Case {
    std::string source;
    std::string expected;
  } cases[] = {
      {std::string("a\x08 b\r"), "ab\n"},        // n = 32: no blanks
      {std::string("a\x08\x10\x62\r"), "ab\n"},  // n below 32: none either
      {std::string("a\x08!b\r"), "a b\n"},       // n = 33: one blank
      {std::string("a\x08"), "a"},               // a run cut off at the end of the file
      // Mode marks and a NUL are copied; nothing after them is lost.
      {std::string("\x01\x61\0b\x0C\r", 6), std::string("\x01\x61\0b\x0C\n", 6)},
  };
  for (const Case& c : cases) {
    // lineEnd 0 makes each closing CR here a plain LF.
    EXPECT_EQ(Convert(c.source, 0, 2), c.expected) << ::testing::PrintToString(c.source);
  }
}

}  // namespace
