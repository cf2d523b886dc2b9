#include "device/Helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/WorkDir.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory, removed with its contents at the end of the test.
using TempDir = sim::TempWorkDir;

// These cases show the rules: leading blanks are skipped, one sign is allowed, and digits are read
// up to the first non-digit. Results saturate at the int64 bounds, and non-ASCII digits count as
// no digits. The const char* overload in DeviceFields maps "+-5" to -5, so it follows a different
// rule from the forms checked here.
TEST(ParseInt64Lenient, TypedTexts) {
  struct Case {
    std::u16string text;
    std::int64_t value;
  };
  const Case cases[] = {
      {u"  -12ab", -12},
      {u"+-5", 0},
      {u"", 0},
      {u"+42", 42},
      {u"- 5", 0},
      {u"0007", 7},
      {u"12 34", 12},
      {u"\u0661\u0662", 0},  // other digits are no decimal digits here
      {u"9223372036854775807", INT64_MAX},
      {u"99999999999999999999", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"-99999999999999999999", INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt64Lenient(std::u16string_view(c.text)), c.value);
    // The 8-bit text and wide C string forms follow the same rule.
    std::string narrow;
    std::wstring wide;
    for (char16_t ch : c.text) {
      narrow += ch < 0x80 ? static_cast<char>(ch) : '?';
      // Each UTF-16 unit is widened unchanged, so the wchar_t form sees the same code points,
      // U+0661 included.
      wide += static_cast<wchar_t>(ch);
    }
    if (c.text.find_first_of(u"\u0661") == std::u16string::npos) {
      EXPECT_EQ(ParseInt64Lenient(std::string_view(narrow)), c.value) << narrow;
    }
    EXPECT_EQ(ParseInt64Lenient(wide.c_str()), c.value);
  }
}

// The const char* form accepts a run of signs and blanks before the digits, and each such case
// holding a minus gives a negative result. Null, empty, non-numeric text and "--" with no digits
// all give 0.
TEST(ParseInt64Lenient, DeviceFields) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"- -5", -5}, {" +7;", 7},  {"-+5", -5},  {"+-5", -5}, {"", 0},
      {"abc", 0},   {"12x3", 12}, {nullptr, 0}, {"--", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseInt64Lenient(c.text), c.value) << (c.text ? c.text : "null");
}

// Both '.' and ',' act as the decimal point, and an exponent counts only when digits follow it
// ("1e" gives 1). A leading blank or a second sign gives 0. "1e-400" underflows to 0.
TEST(ParseFloatLenient, NeverThrowsAndTakesTheLongestNumber) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"12.50 PLN", 12.5}, {"12,50EUR", 12.5}, {"12.50EUR", 12.5}, {"1e3", 1000.0}, {"1,2,3", 1.2},
      {"-", 0.0},          {"", 0.0},          {"+", 0.0},         {"--5", 0.0},    {"+-5", 0.0},
      {"+5,5", 5.5},       {"-0,25", -0.25},   {",5", 0.5},        {"E5", 0.0},     {"1e", 1.0},
      {"2E-2x", 0.02},     {" 5", 0.0},        {"7-", 7.0},        {"1e-400", 0.0},
  };
  for (const Case& c : cases) {
    // v starts at -99, so a call that throws and leaves v unset also fails the value check.
    double v = -99;
    EXPECT_NO_THROW(v = ParseFloatLenient(c.text)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    // Every case text is ASCII, so widening each byte to char16_t gives the same text, and the
    // UTF-16 overload must agree.
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_DOUBLE_EQ(ParseFloatLenient(std::u16string_view(wide)), c.value) << c.text;
  }
  EXPECT_TRUE(std::isinf(ParseFloatLenient("1e999")));
  EXPECT_LT(ParseFloatLenient("-1e999"), 0);
  // A null pointer gives 0.0. In the next check the first 199 characters are 198 zeros and "1", so
  // the trailing "2" is never seen and the result is 1.0.
  EXPECT_EQ(ParseFloatLenient(static_cast<const char*>(nullptr)), 0.0);
  // Only the first 199 characters are looked at.
  EXPECT_DOUBLE_EQ(ParseFloatLenient(std::string(198, '0') + "12"), 1.0);
}

// Switches LC_NUMERIC to a locale whose decimal point is a comma for its
// lifetime, building one with localedef when none is installed.
class CommaLocale {
 public:
  // setlocale may overwrite the string it returns on later calls, so old_ copies the current name
  // before any change.
  CommaLocale() : old_(std::setlocale(LC_NUMERIC, nullptr)) {
    // Installed locales are tried first, and the constructor stops at the first whose decimal
    // point is really a comma.
    for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "de_DE.UTF-8"})
      if (Use(name)) return;
    // Otherwise pl_PL is compiled into the temporary directory; localedef's output is discarded
    // and only its exit status is used.
    const std::string cmd = "localedef -i pl_PL -f UTF-8 '" +
                            (dir_.Path() / "pl_PL.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
      // LOCPATH makes the C library look for locales in the temporary directory. The third
      // argument, 1, replaces any earlier value.
      setenv("LOCPATH", dir_.Path().c_str(), 1);
      // The result is not checked here; Active() reports whether a comma locale ended up in force.
      Use("pl_PL.UTF-8");
    }
  }
  // LOCPATH is removed even when this object never set it.
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, old_.c_str());
    unsetenv("LOCPATH");
  }
  bool Active() const { return active_; }

 private:
  // A locale that loads but does not use ',' as its decimal point counts as a failure.
  bool Use(const char* name) {
    active_ = std::setlocale(LC_NUMERIC, name) != nullptr &&
              std::string(std::localeconv()->decimal_point) == ",";
    return active_;
  }
  std::string old_;
  TempDir dir_;
  bool active_ = false;
};

// Under a decimal-comma locale both separators still parse to the same values, so
// ParseFloatLenient does not depend on the current locale. The test is skipped when no such locale
// can be made.
TEST(ParseFloatLenient, IgnoresTheLocale) {
  CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  EXPECT_DOUBLE_EQ(ParseFloatLenient("3.75"), 3.75);
  EXPECT_DOUBLE_EQ(ParseFloatLenient("3,75"), 3.75);
  EXPECT_DOUBLE_EQ(ParseFloatLenient(u"0,5 mm"), 0.5);
}

// IsAllDigits is false for empty text, for null, and for any character that is not an ASCII digit,
// including a leading blank and U+0662. TextLength of null is 0.
TEST(IsAllDigits, Texts) {
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits(" 12"));
  EXPECT_FALSE(IsAllDigits(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(IsAllDigits(u"2024"));
  EXPECT_FALSE(IsAllDigits(u"20\u0662"));
  EXPECT_EQ(TextLength("RAPORT"), 6);
  EXPECT_EQ(TextLength(nullptr), 0);
}

TEST(TextConversions, PolishLettersBothWays) {
  // "Zażółć" in Windows-1250 and UTF-16.
  const std::string cp = "Za\xBF\xF3\xB3\xE6";
  const std::u16string wide = u"Za\u017c\u00f3\u0142\u0107";
  // The two conversions must round-trip these letters exactly.
  EXPECT_EQ(Cp1250TextToUnicode(cp), wide);
  EXPECT_EQ(UnicodeTextToCp1250(wide), cp);
  // Characters from U+2000 up are dropped, not turned into other letters.
  EXPECT_EQ(UnicodeTextToCp1250(u"A\u20ACB\u2013C"), "ABC");
}

// -1 means anything that is not an existing regular file: a missing path, a directory, a name with
// '*', or null. An existing empty file gives 0, so callers can tell the two apart.
TEST(FileSizeOf, TellsMissingFromEmpty) {
  TempDir dir;
  const fs::path empty = dir.Path() / "empty.txt";
  const fs::path full = dir.Path() / "Z1.ej";
  const fs::path star = dir.Path() / "Z*.ej";
  // The temporary stream creates a zero-byte file and closes it at once.
  std::ofstream(empty).close();
  // The temporary stream writes 1234 bytes and flushes them when it is destroyed at the end of the
  // statement.
  std::ofstream(full, std::ios::binary) << std::string(1234, 'x');
  EXPECT_EQ(FileSizeOf(empty.string()), 0);
  EXPECT_EQ(FileSizeOf(full.string()), 1234);
  EXPECT_EQ(FileSizeOf((dir.Path() / "missing").string()), -1);
  EXPECT_EQ(FileSizeOf(dir.Path().string()), -1) << "a directory is no file";
  // Z1.ej exists, so a wildcard reading of '*' would match it; -1 shows the '*' is taken
  // literally.
  EXPECT_EQ(FileSizeOf(star.string()), -1) << "a pattern matches nothing";
  EXPECT_EQ(FileSizeOf(static_cast<const char*>(nullptr)), -1);
}

// Both '/' and '\' are separators, and a trailing separator is allowed. An existing directory
// still gives true. A UTF-16 name must appear on disk as its UTF-8 bytes.
TEST(CreateDirectoryTree, MakesEveryMissingLevel) {
  TempDir dir;
  const std::string base = dir.Path().string();
  EXPECT_TRUE(CreateDirectoryTree(base + "/a/b/"));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b"));
  EXPECT_TRUE(CreateDirectoryTree(base + "\\c\\d\\"));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "c" / "d"));
  EXPECT_TRUE(CreateDirectoryTree(base + "/a/b")) << "an existing directory";
  // base is widened byte by byte, which is exact only while the temporary path is ASCII.
  EXPECT_TRUE(CreateDirectoryTree(u"" + std::u16string(base.begin(), base.end()) +
                                  u"/\u017c\u00f3\u0142w"));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "\xC5\xBC\xC3\xB3\xC5\x82w"));
  // A file in the way: not a directory afterwards.
  std::ofstream(dir.Path() / "file").close();
  // The call fails when a component of the path is a regular file, and also for the file itself,
  // since it is no directory. An empty path fails too.
  EXPECT_FALSE(CreateDirectoryTree(base + "/file/x"));
  EXPECT_FALSE(CreateDirectoryTree(base + "/file"));
  EXPECT_FALSE(CreateDirectoryTree(""));
}

// A drive-letter path is expected to be created relative to the current TempDir, with the drive
// dropped.
TEST(CreateDirectoryTree, DrivePathsLiveInTheWorkDirectory) {
  TempDir dir;
  EXPECT_TRUE(CreateDirectoryTree("C:\\a\\b\\"));
  EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b"));
}

}  // namespace
