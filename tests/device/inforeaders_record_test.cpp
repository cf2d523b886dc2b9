#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "device/Inforeaders.h"

namespace {

// value as digits hex digits, lowest byte first, each byte high nibble first.
std::string HexLE(std::int64_t value, int digits) {
  std::string out;
  for (int i = 0; i < digits / 2; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
    out += pair;
  }
  return out;
}

TEST(DailyRecordDecoder, ReadHexLETable) {
  struct Case {
    const char* text;
    int digits;
    std::int64_t want;
  };
  const Case cases[] = {
      {"3412", 4, 0x1234},
      {"FFFF", 4, -1},
      {"FF", 2, -1},
      {"7F", 2, 127},
      {"0080", 4, -32768},
      {"FFFF7F", 6, 0x7FFFFF},
      {"000080", 6, -8388608},
      {"12", 4, 0x12},  // past the end counts as 0
      {"1x", 2, 0x10},  // a character that is no hex digit counts as 0
      {"ff", 2, 0},     // lower case is no hex digit of the device
  };
  for (const auto& c : cases) {
    DailyRecordDecoder d;
    d.Start(c.text, 0);
    EXPECT_EQ(d.ReadHexLE(c.digits), c.want) << c.text;
  }
}

TEST(DailyRecordDecoder, FullRecordAndItsStarts) {
  const double rates[7] = {23.0, 8.0, 5.0, 0.5, -1, -1, -2};
  const char* rateDigits[7] = {"0023", "0008", "0005", "5000", "FFFF", "FFFF", "FEFF"};
  std::string body = HexLE(417, 4) + "00" + HexLE(2014, 4) + HexLE(3, 2) + HexLE(31, 2);
  for (const char* r : rateDigits) body += r;
  for (int i = 0; i < 7; ++i) body += HexLE(i == 6 ? -250 : 100000 + i, 8);
  body += HexLE(123456, 6) + HexLE(-2, 4) + HexLE(7, 2) + HexLE(1234567, 8) + "ABC1234567890XYZ";

  const std::string starts[] = {std::string("\x1B") + "#" + body, std::string("x\x1B") + "#" + body,
                                "P" + body};
  for (const auto& text : starts) {
    DailyRecord r;
    DailyRecordDecoder d;
    d.Decode(text.c_str(), &r);
    EXPECT_EQ(r.number, 417);
    EXPECT_EQ(r.year, 2014);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 31);
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(r.rates[i], rates[i]) << i;
    EXPECT_DOUBLE_EQ(r.totals[0], 1000.0);
    EXPECT_DOUBLE_EQ(r.totals[6], -2.5);
    EXPECT_EQ(r.counter1, 123456);
    EXPECT_EQ(r.counter2, -2);
    EXPECT_EQ(r.counter3, 7);
    EXPECT_DOUBLE_EQ(r.amount, 12345.67);
    EXPECT_STREQ(r.tail, "ABC1234567890");
  }
}

TEST(DailyRecordDecoder, ShortOrForeignTextsDecodeLittle) {
  DailyRecord r;
  r.year = 99;
  DailyRecordDecoder d;
  // 14 characters: only the record number.
  d.Decode("\x1B#0200DE07031F", &r);
  EXPECT_EQ(r.number, 2);
  EXPECT_EQ(r.year, 0);
  EXPECT_EQ(r.day, 0);
  // Any other start decodes nothing and leaves the record zero.
  r.number = 5;
  d.Decode("Q0200000000DE07031F0023", &r);
  EXPECT_EQ(r.number, 0);
  d.Decode("", &r);
  d.Decode(nullptr, &r);
  EXPECT_EQ(r.number, 0);
  // A record that ends early reads its missing fields as 0.
  d.Decode("P010000DE07", &r);
  EXPECT_EQ(r.number, 1);
  d.Decode("P010000DE07031F00", &r);
  EXPECT_EQ(r.year, 2014);
  EXPECT_EQ(r.rates[0], 0.0);
  EXPECT_STREQ(r.tail, "");
}

}  // namespace
