// The Polish letter table and the conversions built on it.
//
// Only the 18 Polish letters are converted anywhere in the program; every
// other byte passes through unchanged. The table's column numbers are the
// code-page numbers every conversion takes:
//   0 plain letter, 1 Windows-1250, 2 Mazovia, 3 CP852, 4 ISO-8859-2,
//   5 device code (0x0E..0x1F), 6 UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace polish {

inline constexpr int kLetters = 18;
inline constexpr int kColumns = 7;
inline constexpr int kByteColumns = 6;  // the columns that hold bytes (0..5)

enum Column : int {
  kPlain = 0,
  kCp1250 = 1,
  kMazovia = 2,
  kCp852 = 3,
  kIso88592 = 4,
  kDevice = 5,
  kUtf16 = 6,
};

// 18 rows in the order Ą Ć Ę Ł Ń Ó Ś Ź Ż ą ć ę ł ń ó ś ź ż, then a row of
// zeros.
extern const std::array<std::array<std::uint32_t, kColumns>, kLetters + 1> kLetterTable;

// The row of byte b (0..255) in the column, or -1. For the UTF-16 column use
// RowOfUnit.
int RowOf(unsigned char b, int column);
// The row of a UTF-16 unit, or -1.
int RowOfUnit(char32_t w);

}  // namespace polish

// ---- One-character converters ------------------------------------------------

// True for an ASCII letter, or a byte 0x80..0xFF that is one of the 18
// Windows-1250 letters.
bool IsPolishLetterCp1250(char c);
// 0x01..0x7F unchanged; a letter of the coding to its UTF-16 unit; any other
// byte to the unit of its value.
char16_t MazoviaToUnicode(char c);
char16_t Cp1250ToUnicode(char c);
char16_t Cp852ToUnicode(char c);
// A CP852 letter to its ISO-8859-2 byte; other bytes unchanged.
char Cp852ToIso88592(char c);
// Below 0x80 unchanged; a Polish letter to its byte; any other character to
// its low byte (lossy: display text only, never file names).
char UnicodeToCp1250(char32_t w);
char UnicodeToMazovia(char32_t w);

// ---- Whole texts, for the window edge ------------------------------------------

// Windows-1250 bytes to UTF-16: the Polish letters to their characters, every
// other byte to the character of its value.
std::u16string Cp1250ToUtf16(std::string_view text);
// UTF-16 to Windows-1250 for display text: ASCII and the Polish letters
// exactly, any other character to its low byte (a surrogate pair to '?').
// Lossy: never use it for file names.
std::string Utf16ToCp1250Display(std::u16string_view text);

// ---- Coding detection and conversion to UTF-16 --------------------------------

class ConversionClass {
 public:
  ConversionClass() = default;
  ~ConversionClass() = default;
  ConversionClass(const ConversionClass&) = delete;
  ConversionClass& operator=(const ConversionClass&) = delete;

  // Sets the code page to the column 0..6 with the most letter matches
  // (ties: the lower column; the last byte of the text is not counted) and
  // returns it; -1 when the text is empty or nothing matched.
  int DetectCodePage(const char* text);
  // The text converted to UTF-16 through the code page (detected first when
  // none is set; 0 when nothing is detected). Valid until the next call or
  // destruction.
  const char16_t* ToWide(const char* text);
  // The column to use for one character c, updating the code page as the
  // text goes (keep: a code page once set stays).
  int UpdateCodePage(int c, bool keep);
  // One character to UTF-16 through UpdateCodePage.
  char16_t CharToWide(int c, bool keep);

  int CodePage() const { return codePage_; }
  void SetCodePage(int codePage) { codePage_ = codePage; }

 private:
  int codePage_ = -1;
  std::u16string wide_;
};
