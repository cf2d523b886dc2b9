// The byte buffer: number parsing and formatting, field readers, time stamps,
// checksum and printable form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "device/Ibuffer.h"
#include "platform/Clock.h"
#include "tests/support/Tempworkdir.h"

namespace {

// Exactly Size() bytes are copied, so embedded NULs and the remaining content are compared byte
// for byte.
std::string Bytes(const iBuffer& b) { return std::string(b.Data(), b.Size()); }

// ---- Integer fields ---------------------------------------------------------------

TEST(IBufferNumbers, ParseInt64) {
  // consumed counts leading blanks and the sign as well as the digits: "  -007x" consumes 6. A
  // lone "-" consumes 1 and gives 0, and text with no number at the front consumes 0. On overflow
  // the value saturates, but every digit is still consumed (20, with ';' left).
  struct Case {
    const char* text;
    std::int64_t value;
    int consumed;
  } cases[] = {
      {"123abc", 123, 3},
      {"  -007x", -7, 6},
      {"+5", 5, 2},
      {"", 0, 0},
      {"  ", 0, 2},
      {"-", 0, 1},
      {"x12", 0, 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 19},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 20},
      {"99999999999999999999;", std::numeric_limits<std::int64_t>::max(), 20},  // saturated
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min(), 21},
  };
  // own is the source that ParseInt64 reads when the text pointer is null.
  iBuffer own("  42;");
  for (const Case& c : cases) {
    // v is preset to 1, so the check also shows that every case writes the value, even when
    // nothing is consumed.
    std::int64_t v = 1;
    EXPECT_EQ(own.ParseInt64(c.text, &v), c.consumed) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  std::int64_t v = 0;
  // With null text, ParseInt64 reads the buffer's own bytes "  42;", consumes 4 and leaves the
  // buffer unchanged.
  EXPECT_EQ(own.ParseInt64(nullptr, &v), 4);  // its own data
  EXPECT_EQ(v, 42);
  EXPECT_EQ(Bytes(own), "  42;");
}

// NextInt parses the leading integer and records the byte after it as LastDelimiter. It removes
// both the number and that byte. At the end of the data the delimiter is 0, and an empty buffer
// gives 0.
TEST(IBufferNumbers, NextIntReadsFieldByField) {
  iBuffer b("12;34");
  EXPECT_EQ(b.NextInt(), 12);
  EXPECT_EQ(b.LastDelimiter(), ';');
  EXPECT_EQ(Bytes(b), "34");
  EXPECT_EQ(b.NextInt(), 34);
  EXPECT_EQ(b.LastDelimiter(), 0);
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.NextInt(), 0);  // empty: nothing to take
  EXPECT_EQ(b.LastDelimiter(), 0);

  // The blank, the sign and the leading zeros are all taken: the result is -7, the 'x' is eaten,
  // and ";1" remains.
  iBuffer signedField(" -007x;1");
  EXPECT_EQ(signedField.NextInt(), -7);
  EXPECT_EQ(signedField.LastDelimiter(), 'x');
  EXPECT_EQ(Bytes(signedField), ";1");

  // The value needs more than 32 bits, so the result must be 64-bit.
  iBuffer big("123456789012/");
  EXPECT_EQ(big.NextInt(), 123456789012);  // 64-bit amounts
  EXPECT_EQ(big.LastDelimiter(), '/');
}

// IntAfter finds the key, skips the blank, parses the number and drops everything up to and
// including the delimiter. An empty, absent or null key gives 0 and leaves the buffer untouched.
TEST(IBufferNumbers, IntAndHexAfterAKey) {
  iBuffer b("Nr 15,x");
  EXPECT_EQ(b.IntAfter("Nr"), 15);
  EXPECT_EQ(b.LastDelimiter(), ',');
  EXPECT_EQ(Bytes(b), "x");

  for (const char* key : {"", "zz", static_cast<const char*>(nullptr)}) {
    iBuffer c("Nr 15,x");
    EXPECT_EQ(c.IntAfter(key), 0);
    EXPECT_EQ(c.HexAfter(key), 0u);
    EXPECT_EQ(Bytes(c), "Nr 15,x");
  }
  // HexAfter does the same with hex digits, in either case.
  iBuffer h("ID=1f;rest");
  EXPECT_EQ(h.HexAfter("ID="), 0x1Fu);
  EXPECT_EQ(h.LastDelimiter(), ';');
  EXPECT_EQ(Bytes(h), "rest");
}

// NextHex reads hex digits up to the first other byte, which becomes LastDelimiter and is removed.
// More than sixteen digits saturate at the largest uint64.
TEST(IBufferNumbers, NextHexTakesExactlyItsDigits) {
  struct Case {
    const char* text;
    std::uint64_t value;
    char delimiter;
    const char* rest;
  } cases[] = {
      {"1A;2", 0x1A, ';', "2"},
      {"ff", 0xFF, 0, ""},
      {"DeadBeef,9", 0xDEADBEEF, ',', "9"},
      // No digit at the front: nothing is converted, only the first byte is
      // taken; the number after it is read by the next call, not this one.
      {" 1A;", 0, ' ', "1A;"},
      {"0x1A;", 0, 'x', "1A;"},
      {"-5;", 0, '-', "5;"},
      {"FFFFFFFFFFFFFFFFF;", std::numeric_limits<std::uint64_t>::max(), ';', ""},
  };
  for (const Case& c : cases) {
    iBuffer b(c.text);
    EXPECT_EQ(b.NextHex(), c.value) << c.text;
    EXPECT_EQ(b.LastDelimiter(), c.delimiter) << c.text;
    EXPECT_EQ(Bytes(b), c.rest) << c.text;
  }
  // Fields read in turn add up to the whole reply, each read once.
  iBuffer reply("0A;1b;FF;");
  // Each call removes one field and its ';', so the loop stops after three calls with 0x0A + 0x1B
  // + 0xFF = 0x124.
  std::uint64_t sum = 0;
  while (reply.Length() > 0) sum += reply.NextHex();
  EXPECT_EQ(sum, 0x0Au + 0x1Bu + 0xFFu);
}

// NextDouble takes ',' or '.' as the decimal point. An exponent counts only when digits follow it
// ("12e;" gives 12 with 'e' as the delimiter). A second point ends the number, while a point
// followed by no digits is still taken ("5.-1" gives 5 with '-').
TEST(IBufferNumbers, NextDoubleTakesExactlyWhatItConverted) {
  struct Case {
    const char* text;
    double value;
    char delimiter;
    const char* rest;
  } cases[] = {
      {"12,50;x", 12.5, ';', "x"},
      {"1.2.3", 1.2, '.', "3"},
      {"-0.25 ", -0.25, ' ', ""},
      {"+3;", 3.0, ';', ""},
      {"1e3/", 1000.0, '/', ""},
      {"7", 7.0, 0, ""},
      // Dates are not swallowed: only the year converts.
      {"2025-03-05;x", 2025.0, '-', "03-05;x"},
      {"12e;", 12.0, 'e', ";"},
      {"5.-1", 5.0, '-', "1"},
  };
  for (const Case& c : cases) {
    iBuffer b(c.text);
    EXPECT_DOUBLE_EQ(b.NextDouble(), c.value) << c.text;
    EXPECT_EQ(b.LastDelimiter(), c.delimiter) << c.text;
    EXPECT_EQ(Bytes(b), c.rest) << c.text;
  }
  // Nothing numeric at the front: 0.0 and the buffer untouched.
  for (const char* text : {" 12", "x1", "-", ".", ",;", "e5", ""}) {
    // Unlike NextHex, which always consumes one byte, NextDouble leaves the buffer whole when
    // nothing numeric is at the front. A lone sign, point or comma does not count as numeric.
    iBuffer b(text);
    EXPECT_EQ(b.NextDouble(), 0.0) << text;
    EXPECT_EQ(Bytes(b), text);
  }
  // A date read field by field.
  iBuffer date("2025-03-05");
  EXPECT_EQ(date.NextDouble(), 2025.0);
  EXPECT_EQ(date.NextInt(), 3);
  EXPECT_EQ(date.NextInt(), 5);
}

// The result is true only when a '.' appears before the first ';', blank or '/' of the field. A
// ';' at the very front is skipped, and empty text gives false.
TEST(IBufferNumbers, NextFieldHasPoint) {
  struct Case {
    const char* text;
    bool result;
  } cases[] = {
      {"12.5;3", true}, {"12;3.5", false}, {"12 3.5", false}, {"1/2.5", false},
      {"12", false},    {".5", true},      {";1.5", true},  // a separator at the front is ignored
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(iBuffer(c.text).NextFieldHasPoint(), c.result) << c.text;
}

// Halves are rounded away from zero on both signs (2.5 gives 3, -2.5 gives -3), so RoundTo(-x, n)
// always equals -RoundTo(x, n).
TEST(IBufferNumbers, RoundToIsSymmetric) {
  struct Case {
    double value;
    int digits;
    double result;
  } cases[] = {
      {2.345, 2, 2.35},    {-2.345, 2, -2.35}, {-0.29, 2, -0.29}, {0.29, 2, 0.29},
      {1.004, 2, 1.0},     {-1.004, 2, -1.0},  {2.5, 0, 3.0},     {-2.5, 0, -3.0},
      {123.456, 1, 123.5}, {0.0, 3, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(iBuffer::RoundTo(c.value, c.digits), c.result)
        << c.value << " to " << c.digits;
  }
  // Amounts in hundredths: -0.29 x 100 is -29, never -28.
  EXPECT_EQ(static_cast<long long>(iBuffer::RoundTo(-0.29 * 100, 0)), -29);
  // The loop checks about 28,600 amounts from -1000.00 to 1000.00 in steps of 0.07. Each one
  // rounded to two places and scaled by 100 must give back its integer cents, and the rounding
  // must be symmetric.
  for (int cents = -100000; cents <= 100000; cents += 7) {
    const double value = cents / 100.0;
    ASSERT_EQ(std::llround(iBuffer::RoundTo(value, 2) * 100), cents) << value;
    ASSERT_EQ(iBuffer::RoundTo(-value, 2), -iBuffer::RoundTo(value, 2)) << value;
  }
}

// ---- Formatting -------------------------------------------------------------------

TEST(IBufferNumbers, FormatHexAndDec) {
  // For uint64 the second argument is a count of bytes, each shown as two digits. 0 gives an empty
  // string, and a negative count gives all 16 digits. A signed 32-bit -1 prints as sixteen F's,
  // while 255 prints as two digits. FormatDec takes an optional printf format, and
  // SetFloatFormat(nullptr) brings back the six-decimal default.
  iBuffer b;
  EXPECT_STREQ(b.FormatHex(std::uint8_t{0x0A}), "0A");
  EXPECT_STREQ(b.FormatHex(std::uint64_t{0x1F}, 1), "1F");
  EXPECT_STREQ(b.FormatHex(std::uint64_t{0x1F}, 2), "001F");
  EXPECT_STREQ(b.FormatHex(std::uint64_t{0x1F}, 0), "");
  EXPECT_STREQ(b.FormatHex(std::uint64_t{0x1F}, 8), "000000000000001F");
  EXPECT_STREQ(b.FormatHex(std::uint64_t{0x1F}, -1), "000000000000001F");
  EXPECT_STREQ(b.FormatHex(std::int32_t{-1}), "FFFFFFFFFFFFFFFF");
  EXPECT_STREQ(b.FormatHex(std::int32_t{255}), "FF");
  EXPECT_STREQ(b.FormatHex(std::uint32_t{0xABCDEF01u}), "ABCDEF01");
  EXPECT_STREQ(b.FormatDec(std::int64_t{-1234567890123}), "-1234567890123");
  EXPECT_STREQ(b.FormatDec(std::int64_t{42}, "%05Ld"), "00042");
  EXPECT_STREQ(b.FormatDec(std::uint8_t{255}), "255");
  EXPECT_STREQ(b.FormatDec(std::int32_t{-7}), "-7");
  EXPECT_STREQ(b.FormatFloat(1.5), "1.500000");
  b.SetFloatFormat("%.2f");
  EXPECT_STREQ(b.FormatFloat(1234.567), "1234.57");
  b.SetFloatFormat(nullptr);
  EXPECT_STREQ(b.FormatFloat(0.25), "0.250000");
}

// 2000 result pointers are kept, then a 302-character result is forced. Every earlier result must
// still read correctly, so growing the scratch storage never moves or overwrites results already
// returned.
TEST(IBufferNumbers, FormattedResultsStayValidUntilClear) {
  iBuffer b;
  // Far more than one scratch area of results, each one still intact.
  std::vector<const char*> results;
  for (int i = 0; i < 2000; ++i) results.push_back(b.FormatDec(std::int64_t{i} * 1000003));
  b.SetFloatFormat("%.300f");
  const char* wide = b.FormatFloat(1.0);  // longer than the whole first area
  // "1." followed by 300 zeros is 302 characters.
  EXPECT_EQ(std::strlen(wide), 302u);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(std::string(results[i]), std::to_string(std::int64_t{i} * 1000003));
  }
  // ScratchString hands out the requested number of bytes, all zero.
  char* slot = b.ScratchString(16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(slot[i], 0);
  // A formatted value appended to its own buffer.
  b.Append(b.FormatHex(std::uint8_t{0xC3}));
  EXPECT_EQ(Bytes(b), "C3");
  EXPECT_STREQ(b.CodePageName(2), "Mazovia");
  EXPECT_STREQ(b.CodePageName(9), "Nieokre\x9Clona");
}

// ---- Locale independence ----------------------------------------------------------

// Makes a Polish LC_NUMERIC available: the installed one, or one generated
// with localedef into the test's own directory. Empty when neither works.
std::string PolishNumericLocale(const std::filesystem::path& own) {
  // The first installed name is returned after switching back to "C", so the caller decides when
  // it takes effect.
  for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "pl_PL"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      std::setlocale(LC_NUMERIC, "C");
      return name;
    }
  }
  // Not installed: build one (no root needed). It is built before the first
  // look there, as the C library remembers a failed look-up.
  const std::string dir = (own / "locale").string();
  const std::string numeric = dir + "/pl_PL.UTF-8/LC_NUMERIC";
  const std::string command = "mkdir -p '" + dir + "' && localedef -i pl_PL -f UTF-8 '" + dir +
                              "/pl_PL.UTF-8' >/dev/null 2>&1";
  // localedef may warn (non-zero) and still write the locale: the file
  // decides.
  const int status = std::system(command.c_str());
  static_cast<void>(status);
  // Whether the LC_NUMERIC file is readable decides success, not localedef's exit status.
  if (access(numeric.c_str(), R_OK) != 0) return std::string();
  setenv("LOCPATH", dir.c_str(), 1);
  // When the built locale still fails to load, LOCPATH is removed again so later tests do not see
  // it.
  if (std::setlocale(LC_NUMERIC, "pl_PL.UTF-8") == nullptr) {
    unsetenv("LOCPATH");
    return std::string();
  }
  std::setlocale(LC_NUMERIC, "C");
  return "pl_PL.UTF-8";
}

class PolishNumeric : public ::testing::Test {
 protected:
  // A test with no Polish locale is skipped. The snprintf probe then makes sure the comma form is
  // really in force before any check runs.
  void SetUp() override {
    const std::string name = PolishNumericLocale(work_.Path());
    if (name.empty()) GTEST_SKIP() << "no Polish locale can be made on this machine";
    ASSERT_NE(std::setlocale(LC_NUMERIC, name.c_str()), nullptr);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the Polish locale is not in force";
  }
  // LOCPATH is removed only when it points into this test's directory, which goes away with work_.
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    // The locale built here goes with the directory.
    const char* path = std::getenv("LOCPATH");
    if (path != nullptr && std::filesystem::path(path) == work_.Path() / "locale") unsetenv("LOCPATH");
  }
  testsupport::TempWorkDir work_;
};

// Under the Polish locale, formatting still writes '.' and NextDouble accepts either separator. In
// "2.5e2x" the number is 250 and the 'x' is taken as the delimiter, leaving the buffer empty.
TEST_F(PolishNumeric, NumbersIgnoreTheLocale) {
  iBuffer b;
  EXPECT_STREQ(b.FormatFloat(1.5), "1.500000");
  b.SetFloatFormat("%.2f");
  EXPECT_STREQ(b.FormatFloat(-1234.5), "-1234.50");
  EXPECT_STREQ(b.FormatDec(std::int64_t{1234567}), "1234567");

  for (const char* text : {"12.5;", "12,5;"}) {
    iBuffer field(text);
    EXPECT_DOUBLE_EQ(field.NextDouble(), 12.5) << text;
    EXPECT_EQ(field.LastDelimiter(), ';');
  }
  iBuffer exponent("2.5e2x");
  EXPECT_DOUBLE_EQ(exponent.NextDouble(), 250.0);
  EXPECT_EQ(Bytes(exponent), "");
}

// ---- Time stamps ------------------------------------------------------------------

class FixedClock : public ::testing::Test {
 protected:
  // Clearing the fixed time lets later tests see the real clock.
  void TearDown() override { platform::Clock::SetFixedTime(std::nullopt); }
  static void Set(int y, int mo, int d, int h, int mi, int s, int ms) {
    platform::LocalTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    platform::Clock::SetFixedTime(t);
  }
};

// AppendDate gives YYYY.MM.DD. AppendDateSep with true gives a two-digit year, and with false a
// four-digit year, using the separator passed in. AppendTime gives hh:mm:ss.
TEST_F(FixedClock, TimeStampTexts) {
  Set(2025, 3, 5, 7, 8, 9, 12);
  iBuffer b(">");
  EXPECT_TRUE(b.AppendTimestamp());
  EXPECT_EQ(Bytes(b).substr(0, 21), ">2025.03.05 07:08:09.");  // the milliseconds run on
  iBuffer d;
  EXPECT_TRUE(d.AppendDate());
  d.AppendChar('|');
  EXPECT_TRUE(d.AppendDateSep('-', true));
  d.AppendChar('|');
  EXPECT_TRUE(d.AppendDateSep('/', false));
  d.AppendChar('|');
  EXPECT_TRUE(d.AppendTime());
  EXPECT_EQ(Bytes(d), "2025.03.05|25-03-05|2025/03/05|07:08:09");
}

// The start, 86399000, is 23:59:59.000, and the fixed time is 1000 ms into the next day. Across
// midnight the elapsed time is 86400000 - 86399000 + 1000 = 2000. The upper bound allows for time
// passing while the test runs.
TEST_F(FixedClock, ElapsedAcrossMidnight) {
  Set(2025, 3, 6, 0, 0, 1, 0);
  const int elapsed = iBuffer::ElapsedMs(86399000);
  EXPECT_GE(elapsed, 2000);
  EXPECT_LT(elapsed, 2000 + 60000);  // however slow the machine
  Set(2025, 3, 6, 10, 20, 30, 400);
  // 10:20:30.400 is 10*3600000 + 20*60000 + 30*1000 + 400 = 37230400 ms.
  const int ms = iBuffer::MsOfDay();
  EXPECT_GE(ms, 37230400);
  EXPECT_LT(ms, 37230400 + 60000);
}

// ---- Checksum and printable form ----------------------------------------------------

TEST(IBufferNumbers, XorChecksum) {
  // The first argument is a count of leading bytes, and a count of 0, a negative count or one past
  // the end means the whole buffer. Those bytes are xored onto the seed: the first two give
  // 0x01^0x02 = 0x03, and all four give 0x87. An empty buffer returns the seed.
  EXPECT_EQ(iBuffer().XorChecksum(0, 0xFF), 0xFF);
  iBuffer b;
  b.AppendBytes("\x01\x02\x04\x80", 4);
  EXPECT_EQ(b.XorChecksum(0, 0xFF), 0xFF ^ 0x87);
  EXPECT_EQ(b.XorChecksum(2, 0x00), 0x03);
  EXPECT_EQ(b.XorChecksum(100, 0x00), 0x87);  // never past the end
  EXPECT_EQ(b.XorChecksum(-3, 0x00), 0x87);
}

// Bytes from 0x20 to 0x7E stay as they are, and every other byte becomes "[xHH]" in capitals, five
// characters each. All 256 bytes give 95 + 161*5 = 900.
TEST(IBufferNumbers, ToPrintable) {
  iBuffer b;
  b.AppendBytes("\x1B\x41\xA5\x00\x7F~ ", 7);
  b.ToPrintable();
  EXPECT_EQ(Bytes(b), "[x1B]A[xA5][x00][x7F]~ ");
  iBuffer all;
  for (int i = 0; i < 256; ++i) all.AppendChar(static_cast<char>(i));
  all.ToPrintable();
  EXPECT_EQ(all.Length(), 95 + 161 * 5);
}

}  // namespace
