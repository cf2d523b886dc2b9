// The Polish letter table, the one-character converters, coding detection and
// the code-page members of the byte buffer.
#include "device/Polish.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "device/Convertcodepagesk.h"
#include "device/Ibuffer.h"

namespace {

using polish::kLetters;
using polish::kLetterTable;

// Copies by Size, so NUL bytes and bytes above 0x7F are kept as they are.
std::string Bytes(const iBuffer& b) { return std::string(b.Data(), b.Size()); }

// Read as unsigned char, so table bytes compare as 0x80..0xFF and not as negative chars.
unsigned char Entry(int row, int column) {
  return static_cast<unsigned char>(kLetterTable[row][column]);
}

// ---- The table against itself ---------------------------------------------------

TEST(PolishTable, ColumnsAreConsistent) {
  // Column 0 is left out. In every other column each of the 18 rows needs its own value.
  for (int col = 1; col < polish::kColumns; ++col) {
    std::set<std::uint32_t> seen;
    for (int row = 0; row < kLetters; ++row) seen.insert(kLetterTable[row][col]);
    EXPECT_EQ(seen.size(), 18u) << "column " << col << " holds a letter twice";
  }
  for (int row = 0; row < kLetters; ++row) {
    // Device codes rise by one per row, so the 18 letters take 0x0E to 0x1F.
    EXPECT_EQ(kLetterTable[row][polish::kDevice], 0x0Eu + row);
    for (int col = polish::kCp1250; col <= polish::kIso88592; ++col) {
      EXPECT_GE(kLetterTable[row][col], 0x80u) << row << "," << col;
      EXPECT_LE(kLetterTable[row][col], 0xFFu) << row << "," << col;
    }
    // Upper-case rows first, then the same letters in lower case.
    const int upper = row < 9 ? row : row - 9;
    // The lower-case row equals its upper-case row with bit 0x20 set. For example, 0x41 | 0x20 =
    // 0x61. Row 12 checks the pair 3 and 12 again, as row 3 did.
    EXPECT_EQ(kLetterTable[upper][polish::kPlain] | 0x20u, kLetterTable[upper + 9][polish::kPlain]);
  }
  // The row after the last letter must be all zeros.
  for (std::uint32_t v : kLetterTable[kLetters]) EXPECT_EQ(v, 0u);
}

// Every letter converts from any byte coding to any other and back, through
// the buffer, ConvertPolishChar and the free converters.
TEST(PolishTable, EveryDirectionRoundTrips) {
  for (int from = 1; from < polish::kByteColumns; ++from) {
    for (int to = 1; to < polish::kByteColumns; ++to) {
      iBuffer b;
      for (int row = 0; row < kLetters; ++row) b.AppendChar(static_cast<char>(Entry(row, from)));
      // Converts the whole buffer forwards and then back, so a lossy direction shows up in the
      // second check.
      b.ConvertCodePage(from, to);
      for (int row = 0; row < kLetters; ++row) {
        ASSERT_EQ(static_cast<unsigned char>(b.CharAt(row)), Entry(row, to))
            << "row " << row << " " << from << "->" << to;
      }
      b.ConvertCodePage(to, from);
      for (int row = 0; row < kLetters; ++row) {
        ASSERT_EQ(static_cast<unsigned char>(b.CharAt(row)), Entry(row, from));
      }
    }
  }
  const ConvertCodePage_SK tools;
  // ConvertPolishChar numbers its codings 0 to 3. This array maps them to table columns: device,
  // Mazovia, Windows-1250, ISO-8859-2.
  const int columnOf[4] = {polish::kDevice, polish::kMazovia, polish::kCp1250, polish::kIso88592};
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      for (int row = 0; row < kLetters; ++row) {
        const char c = static_cast<char>(Entry(row, columnOf[from]));
        ASSERT_EQ(static_cast<unsigned char>(tools.ConvertPolishChar(c, from, to)),
                  Entry(row, columnOf[to]));
      }
    }
  }
  for (int row = 0; row < kLetters; ++row) {
    const char16_t w = static_cast<char16_t>(kLetterTable[row][polish::kUtf16]);
    EXPECT_EQ(Cp1250ToUnicode(static_cast<char>(Entry(row, polish::kCp1250))), w);
    EXPECT_EQ(MazoviaToUnicode(static_cast<char>(Entry(row, polish::kMazovia))), w);
    EXPECT_EQ(Cp852ToUnicode(static_cast<char>(Entry(row, polish::kCp852))), w);
    EXPECT_EQ(static_cast<unsigned char>(UnicodeToCp1250(w)), Entry(row, polish::kCp1250));
    EXPECT_EQ(static_cast<unsigned char>(UnicodeToMazovia(w)), Entry(row, polish::kMazovia));
    // Column 3 is the CP852 column, the same one ToCp1250(3) treats as CP852 below.
    EXPECT_EQ(static_cast<unsigned char>(Cp852ToIso88592(static_cast<char>(Entry(row, 3)))),
              Entry(row, polish::kIso88592));
  }
}

// ---- The published code pages, as the C library knows them ----------------------

std::u32string Decode(const char* coding, unsigned char byte) {
  // Converts one byte through the C library into UTF-32LE. It returns "?" when iconv does not know
  // the coding and "" when the byte cannot be converted.
  iconv_t cd = iconv_open("UTF-32LE", coding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return U"?";
  char in[1] = {static_cast<char>(byte)};
  char out[16] = {};
  char* inp = in;
  char* outp = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return U"";
  std::u32string s;
  // Rebuilds each code point from four little-endian bytes. For example, U+0105 arrives as 05 01
  // 00 00.
  for (char* p = out; p + 4 <= outp; p += 4) {
    s.push_back(static_cast<char32_t>(
        static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8 |
        static_cast<unsigned char>(p[2]) << 16 | static_cast<unsigned char>(p[3]) << 24));
  }
  return s;
}

TEST(PolishTable, ByteColumnsMatchTheCLibrary) {
  struct Coding {
    const char* name;
    int column;
  } codings[] = {
      {"CP1250", polish::kCp1250}, {"CP852", polish::kCp852}, {"ISO-8859-2", polish::kIso88592}};
  for (const Coding& coding : codings) {
    // Opening the coding once up front makes an unknown name fail with one clear message.
    // Otherwise every row would just compare "?".
    iconv_t probe = iconv_open("UTF-32LE", coding.name);
    ASSERT_NE(probe, reinterpret_cast<iconv_t>(-1)) << coding.name << " unknown to iconv";
    iconv_close(probe);
    for (int row = 0; row < kLetters; ++row) {
      const std::u32string expected(1, static_cast<char32_t>(kLetterTable[row][polish::kUtf16]));
      EXPECT_EQ(Decode(coding.name, Entry(row, coding.column)), expected)
          << coding.name << " row " << row;
    }
  }
}

// ---- One-character converters -------------------------------------------------------

TEST(PolishConverters, Cases) {
  EXPECT_EQ(MazoviaToUnicode('\x86'), 0x0105);
  EXPECT_EQ(MazoviaToUnicode('A'), 0x41);
  // Bytes without a Polish meaning keep their value as a code point, so 0xE9 gives U+00E9.
  EXPECT_EQ(MazoviaToUnicode('\xE9'), 0x00E9);
  EXPECT_EQ(MazoviaToUnicode('\0'), 0);
  EXPECT_EQ(Cp1250ToUnicode('\xB9'), 0x0105);
  // 0x86 is not a Polish letter in Windows-1250 and passes through unchanged as U+0086.
  EXPECT_EQ(Cp1250ToUnicode('\x86'), 0x0086);
  EXPECT_EQ(Cp852ToUnicode('\xA5'), 0x0105);
  EXPECT_EQ(Cp852ToIso88592('\x98'), '\xB6');
  EXPECT_EQ(Cp852ToIso88592('\xE9'), '\xE9');
  EXPECT_EQ(Cp852ToIso88592('z'), 'z');
  EXPECT_EQ(UnicodeToCp1250(0x017C), '\xBF');
  // U+0153 has no Polish byte, so only its low byte 0x53 is kept.
  EXPECT_EQ(UnicodeToCp1250(0x0153), '\x53');
  EXPECT_EQ(UnicodeToCp1250(U'a'), 'a');
  EXPECT_EQ(UnicodeToMazovia(0x0105), '\x86');
  EXPECT_EQ(UnicodeToMazovia(0), '\0');
  EXPECT_TRUE(IsPolishLetterCp1250('\xB9'));
  // ASCII letters count as letters, while digits, 0xE9 and control bytes do not.
  EXPECT_TRUE(IsPolishLetterCp1250('q'));
  EXPECT_FALSE(IsPolishLetterCp1250('1'));
  EXPECT_FALSE(IsPolishLetterCp1250('\xE9'));
  EXPECT_FALSE(IsPolishLetterCp1250('\x17'));
  EXPECT_TRUE(iBuffer::IsPolishLetter('\x86', polish::kMazovia));
  EXPECT_FALSE(iBuffer::IsPolishLetter('\x86', polish::kCp1250));
  EXPECT_FALSE(iBuffer::IsPolishLetter('\x17', polish::kDevice));  // bytes above 0x7F only
  // In column 9, 'Z' counts as a letter and 0xB9 does not.
  EXPECT_TRUE(iBuffer::IsPolishLetter('Z', 9));
  EXPECT_FALSE(iBuffer::IsPolishLetter('\xB9', 9));
}

TEST(PolishConverters, WholeTextsForTheWindows) {
  std::string every;
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
  const std::u16string wide = Cp1250ToUtf16(every);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0xB9], u'\x105');
  EXPECT_EQ(wide[0x8C], u'\x15A');
  EXPECT_EQ(wide[0x41], u'A');
  // All 256 bytes survive the trip to UTF-16 and back, including ones outside the Polish letters.
  EXPECT_EQ(Utf16ToCp1250Display(wide), every);  // nothing is lost on the way back
  EXPECT_EQ(Utf16ToCp1250Display(u"Za\x17C\x142\x107 g\x119\x15Bl\x105 ja\x17A\x144"),
            "Za\xBF\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
  // Characters outside Polish: the low byte, one '?' for a pair of halves.
  EXPECT_EQ(Utf16ToCp1250Display(u"\x20AC|\xD83D\xDE00|\xDC00"), std::string("\xAC|?|?"));
}

// ---- Detection -------------------------------------------------------------------------

TEST(PolishDetection, BufferDetection) {
  struct Case {
    std::string bytes;
    int column;
  } cases[] = {
      {"\x86\x92\x41", polish::kMazovia},
      {"\x86", 0},  // the last byte is not counted
      {"", 0},
      {"plain text", 0},
      {"\x17\x0E x", polish::kDevice},  // device letters
      {"\xA5x", polish::kCp1250},       // A5 is a letter of 1250, Mazovia and 852: lower wins
      {"\xA5\x86x", polish::kMazovia},  // Mazovia 2, 852 2, 1250 1: lower of the tied
      {"\xB9\xEA\xB3x", polish::kCp1250},
      {"\xB1\xB6x", polish::kIso88592},
      {"\xA5\xA5\x88\x98x", polish::kCp852},
      {std::string("\xB9\0\xB9\0", 4), 0},  // a byte before a NUL is not counted
  };
  for (const Case& c : cases) {
    iBuffer b;
    // Appended through string_view, so the embedded NULs of the last case reach the detector.
    b.Append(std::string_view(c.bytes));
    EXPECT_EQ(b.DetectCodePage(), c.column) << ::testing::PrintToString(c.bytes);
  }
}

TEST(PolishDetection, ConversionClassDetection) {
  struct Case {
    const char* text;
    int column;
  } cases[] = {
      {"", -1},
      {"plain", -1},
      {"\x86\x92\x41", polish::kMazovia},
      {"\xD3x", polish::kCp1250},  // 1250, 8859-2 and the UTF-16 value: lower wins
      {"\x17\x18x", polish::kDevice},
  };
  for (const Case& c : cases) {
    ConversionClass conv;
    // -1 means no Polish letter was found, and CodePage() keeps whatever the last detection
    // decided.
    EXPECT_EQ(conv.DetectCodePage(c.text), c.column) << c.text;
    EXPECT_EQ(conv.CodePage(), c.column);
  }
}

// ---- Conversion in place -----------------------------------------------------------------

TEST(PolishConversion, DeviceLettersBecomeWindows1250) {
  iBuffer b;
  // Only bytes 0x0E to 0x1F change. CR, LF, 'A' and 0x86 lie outside that range and stay.
  b.AppendBytes("\x17\x0E\r\nA\x1F\x86", 7);
  b.DeviceToCp1250();
  EXPECT_EQ(Bytes(b), "\xB9\xA5\r\nA\xBF\x86");
  iBuffer r;
  r.AppendBytes("\x11\x1C", 2);
  r.ToCp1250(polish::kDevice);
  EXPECT_EQ(Bytes(r), "\xA3\xF3");
}

TEST(PolishConversion, ToCp1250) {
  const std::string text = "\x86\x8D\x17 \xA5";
  struct Case {
    int codePage;
    std::string result;
  } cases[] = {
      {0, text},
      {1, text},
      {7, text},
      {-1, text},
      {2, "\xB9\xE6\x17 \xD1"},  // Mazovia: 86 is a ogonek, 8D c acute, A5 N acute
      {3, "\xE6\x8F\x17 \xB9"},  // CP852: 86 is c acute, 8D is Z acute, A5 is a ogonek
      {5, "\x86\x8D\xB9 \xA5"},  // device: only 0x0E..0x1F
  };
  for (const Case& c : cases) {
    // Built from c_str, which works because the text holds no NUL.
    iBuffer b(text.c_str());
    b.ToCp1250(c.codePage);
    EXPECT_EQ(Bytes(b), c.result) << c.codePage;
  }
  // Mazovia to Windows-1250 and back restores the bytes, and ASCII is not touched.
  iBuffer m("\xB9\xEA abc");
  m.Cp1250ToMazovia();
  EXPECT_EQ(Bytes(m), "\x86\x91 abc");
  m.MazoviaToCp1250();
  EXPECT_EQ(Bytes(m), "\xB9\xEA abc");
}

TEST(PolishConversion, ToWide) {
  ConversionClass conv;
  std::u16string wide = conv.ToWide("Za\x86\x92x");  // detected as Mazovia
  EXPECT_EQ(conv.CodePage(), polish::kMazovia);
  EXPECT_EQ(wide, u"Za\x105\x142x");

  ConversionClass device;
  wide = device.ToWide("\x14wi\x1B\x73ka\r\n");  // device letters are converted too
  EXPECT_EQ(device.CodePage(), polish::kDevice);
  EXPECT_EQ(wide, u"\x15Awi\x144ska\r\n");

  ConversionClass plain;
  wide = plain.ToWide("abc\xE9");
  EXPECT_EQ(wide, u"abc\xE9");
  // An empty input gives an empty result and no detection.
  EXPECT_EQ(std::u16string(plain.ToWide("")), u"");
}

TEST(PolishConversion, CharByCharFollowsTheText) {
  ConversionClass conv;
  // When keep is false, each Polish byte can move the coding. Plain ASCII leaves it at -1.
  EXPECT_EQ(conv.CharToWide('a', false), u'a');
  EXPECT_EQ(conv.CodePage(), -1);                     // plain text decides nothing
  EXPECT_EQ(conv.CharToWide(0xB9, false), u'\x105');  // first found in Windows-1250
  EXPECT_EQ(conv.CodePage(), polish::kCp1250);
  // 0x86 is no Windows-1250 letter: the coding moves to Mazovia.
  EXPECT_EQ(conv.CharToWide(static_cast<char>(0x86), false), u'\x105');
  EXPECT_EQ(conv.CodePage(), polish::kMazovia);
  // 0xA5 is also a Mazovia letter (N acute): the coding stays.
  EXPECT_EQ(conv.CharToWide(0xA5, false), u'\x143');
  EXPECT_EQ(conv.CodePage(), polish::kMazovia);
  // keep: the coding once set does not move.
  EXPECT_EQ(conv.CharToWide(0xB3, true), u'\xB3');
  EXPECT_EQ(conv.CodePage(), polish::kMazovia);
  EXPECT_EQ(conv.CharToWide('\r', true), u'\r');

  ConversionClass device;
  EXPECT_EQ(device.CharToWide(0x17, false), u'\x105');
  EXPECT_EQ(device.CodePage(), polish::kDevice);
  // CR is in no letter column, so the update gives 0.
  EXPECT_EQ(device.UpdateCodePage(13, false), 0);  // no letter in any column
}

}  // namespace
