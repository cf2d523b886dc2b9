// Saving the result list in each encoding and reading it back.
#include "app/Listtext.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;
using app::ListEncoding;

namespace {

// The 18 Polish letters in Windows-1250: A C E L N O S Z Z with their marks,
// capitals then small letters.
const std::string kLetters1250 =
    "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF";
// Paired with kLetters1250 by position: the test swaps each Windows-1250 letter for the byte at
// the same index here.
const std::string kLettersMazovia =
    "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7";

// Mixes plain ASCII, every Polish letter, punctuation, an empty line and a leading tab, so every
// encoding has non-ASCII bytes to carry and lines that must survive the round trip.
const std::vector<std::string> kList = {
    "RAPORT OKRESOWY",
    kLetters1250,
    "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1",
    "Suma: 12,50 + 3-4 (netto) A!b~c",
    "",
    "\tkoniec",
};

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// The bytes iconv makes of the Windows-1250 text; empty when iconv does not
// run here.
std::string Iconv(const fs::path& dir, const std::string& cp1250, const char* to) {
  const fs::path in = dir / "iconv_in.txt";
  const fs::path out = dir / "iconv_out.txt";
  WriteFile(in, cp1250);
  // The paths are quoted for the shell and stderr is dropped, so only the exit status shows
  // whether iconv converted.
  const std::string cmd = std::string("iconv -f CP1250 -t ") + to + " '" + in.string() + "' > '" +
                          out.string() + "' 2>/dev/null";
  // A nonzero status, such as when no iconv can be run, gives an empty string, which the caller
  // reports as a failure.
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFile(out);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  // Every line, the last one included, ends with CR LF; the expected bytes are built from this
  // same text.
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class ListTextTest : public ::testing::Test {
 protected:
  testsupport::TempWorkDir work;
};

TEST_F(ListTextTest, EachEncodingSavesTheExpectedBytesAndLoadsBack) {
  const std::string text = Joined(kList);
  // Each byte of 0x80 or above becomes '?', which is why the ASCII case does not load back to
  // kList.
  std::string ascii = text;
  for (char& c : ascii) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  // Built by substitution rather than by iconv: each Polish letter becomes the Mazovia byte at its
  // index, and every other byte stays.
  std::string mazovia = text;
  for (char& c : mazovia) {
    const std::size_t k = kLetters1250.find(c);
    if (k != std::string::npos) c = kLettersMazovia[k];
  }
  const struct {
    ListEncoding e;
    const char* name;
    const char* iconv;  // nullptr: iconv does not know it
    std::string mark;
    std::string expected;  // when iconv does not know the encoding
    bool loadsBack;
  } cases[] = {
      {ListEncoding::Ansi, "ANSI", "CP1250", "", "", true},
      {ListEncoding::Ascii, "ASCII", nullptr, "", ascii, false},
      {ListEncoding::Unicode, "Unicode", "UTF-16LE", "\xFF\xFE", "", true},
      {ListEncoding::BigEndianUnicode, "Big Endian Unicode", "UTF-16BE", "\xFE\xFF", "", true},
      {ListEncoding::Utf8, "UTF-8", "UTF-8", "\xEF\xBB\xBF", "", true},
      {ListEncoding::Utf7, "UTF-7", "UTF-7", "", "", true},
      {ListEncoding::Mazovia, "Mazovia", nullptr, "", mazovia, true},
  };
  // For encodings iconv knows, the expected bytes are the byte-order mark followed by iconv's
  // conversion of the same CR LF text. For the others, they are the prepared string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(app::ListEncodingName(c.e), c.name);
    std::string expected = c.expected;
    if (c.iconv) {
      const std::string converted = Iconv(work.Path(), text, c.iconv);
      if (converted.empty()) {
        ADD_FAILURE() << "iconv does not convert to " << c.iconv;
        // Skips the save for this encoding only; the remaining encodings are still checked.
        continue;
      }
      expected = c.mark + converted;
    }
    EXPECT_EQ(app::EncodeListText(kList, c.e), expected);

    // The enum's integer value is in the file name, so each encoding writes its own file.
    const fs::path file = work.Path() / (std::string("saved_") + std::to_string(int(c.e)) + ".txt");
    std::string reason;
    ASSERT_TRUE(app::SaveListFile(file.string(), kList, c.e, &reason)) << reason;
    EXPECT_EQ(ReadFile(file), expected);
    if (c.loadsBack) {
      EXPECT_EQ(app::DecodeListFile(ReadFile(file)), kList);
    }
  }
  // The ASCII file keeps every line, the letters as '?'.
  EXPECT_EQ(app::DecodeListFile(ascii).size(), kList.size());
}

TEST_F(ListTextTest, MazoviaConvertsDeviceCodesAndLayoutBytesAndLeavesNoWorkFile) {
  const fs::path cwd = fs::current_path();
  // The scratch directory becomes the working directory, so a work file left in the current
  // directory would appear in the listing below.
  fs::current_path(work.Path());
  const fs::path file = work.Path() / "out" / "m.txt";
  fs::create_directories(file.parent_path());
  // Device letters, a separator byte and a run of blanks (0x08, 32 + 3).
  const std::vector<std::string> lines = {"\x0E\x1F x\x08#y", "\x07"};
  std::string reason;
  EXPECT_TRUE(app::SaveListFile(file.string(), lines, ListEncoding::Mazovia, &reason)) << reason;
  // The 0x07 line comes out as 40 dashes followed by a lone CR before the CR LF.
  EXPECT_EQ(ReadFile(file), "\x8F\xA7 x   y\r\n" + std::string(40, '-') + "\r\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(work.Path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"out"});
  // Restores the working directory so that later tests resolve relative paths as before.
  fs::current_path(cwd);
}

TEST_F(ListTextTest, LoadingSplitsEveryLineEndAndFindsTheCoding) {
  // CR LF, LF and a lone CR each end a line. A final line end adds no empty line, but a blank line
  // before it stays.
  EXPECT_EQ(app::DecodeListFile("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(app::DecodeListFile("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(app::DecodeListFile("").empty());
  // CP852 and device-coded files arrive as Windows-1250.
  EXPECT_EQ(app::DecodeListFile("\xA5\x88\r\n"), std::vector<std::string>{"\xB9\xB3"});
  EXPECT_EQ(app::DecodeListFile("\x17\x1A\r\n"), std::vector<std::string>{"\xB9\xB3"});
  // UTF-7 with a Polish letter is read as UTF-7; plain ASCII with '+' is not.
  EXPECT_EQ(app::DecodeListFile("a+AQQ-b\r\n"), std::vector<std::string>{"a\xA5"
                                                                         "b"});
  for (const char* ascii : {"Suma+VAT\r\n12 + 3\r\n", "x+AQ\r\n", "C++ +AGE\r\n"}) {
    EXPECT_EQ(app::DecodeListFile(ascii).at(0),
              std::string(ascii).substr(0, std::string(ascii).find('\r')));
  }
  // A broken UTF-8 sequence is one '?', and the text goes on.
  EXPECT_EQ(app::DecodeListFile("\xEF\xBB\xBF"
                                "a\xC4z\xC4\x85"),
            std::vector<std::string>{"a?z\xB9"});
}

TEST_F(ListTextTest, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  const fs::path file = work.Path() / "r.txt";
  WriteFile(file, "old");
  std::vector<std::string> lines(200, std::string(50, 'x'));
  std::string reason;

  // A write cut short by a file-size limit, as a full disk would.
  struct sigaction ignore {
  }, old{};
  // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG instead of killing the test
  // process.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // 1000 bytes is far below the 200 lines of 50 bytes plus CR LF, 10400 bytes, that the save
  // needs.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool ok = app::SaveListFile(file.string(), lines, ListEncoding::Ansi, &reason);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(reason, "File too large");
  // The old content survives the failed write, and the count below shows that no partial file was
  // left beside it.
  EXPECT_EQ(ReadFile(file), "old");
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(work.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);

  EXPECT_FALSE(app::SaveListFile((work.Path() / "no" / "r.txt").string(), lines, ListEncoding::Utf8,
                                 &reason));
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
