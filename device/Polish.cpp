/*
 * Converts Polish letters between the byte codings named in the table's columns and UTF-16, and
 * guesses which coding a text uses. Each conversion finds a value in one column of kLetterTable
 * and takes the same row from another column; a value found nowhere passes through as its own
 * number. ConversionClass keeps the guessed column in codePage_. DetectCodePage sets it from a
 * whole text and UpdateCodePage adjusts it one character at a time. ToWide and CharToWide
 * translate through it, and ToWide detects first when none is set.
 */
#include "device/Polish.h"

namespace polish {

// clang-format off
const std::array<std::array<std::uint32_t, kColumns>, kLetters + 1> kLetterTable = {{
    // plain  1250  Maz.  852   8859-2 device UTF-16
    {0x41, 0xA5, 0x8F, 0xA4, 0xA1, 0x0E, 0x0104},  // A ogonek
    {0x43, 0xC6, 0x95, 0x8F, 0xC6, 0x0F, 0x0106},  // C acute
    {0x45, 0xCA, 0x90, 0xA8, 0xCA, 0x10, 0x0118},  // E ogonek
    {0x4C, 0xA3, 0x9C, 0x9D, 0xA3, 0x11, 0x0141},  // L stroke
    {0x4E, 0xD1, 0xA5, 0xE3, 0xD1, 0x12, 0x0143},  // N acute
    {0x4F, 0xD3, 0xA3, 0xE0, 0xD3, 0x13, 0x00D3},  // O acute
    {0x53, 0x8C, 0x98, 0x97, 0xA6, 0x14, 0x015A},  // S acute
    {0x5A, 0x8F, 0xA0, 0x8D, 0xAC, 0x15, 0x0179},  // Z acute
    {0x5A, 0xAF, 0xA1, 0xBD, 0xAF, 0x16, 0x017B},  // Z dot
    {0x61, 0xB9, 0x86, 0xA5, 0xB1, 0x17, 0x0105},  // a ogonek
    {0x63, 0xE6, 0x8D, 0x86, 0xE6, 0x18, 0x0107},  // c acute
    {0x65, 0xEA, 0x91, 0xA9, 0xEA, 0x19, 0x0119},  // e ogonek
    {0x6C, 0xB3, 0x92, 0x88, 0xB3, 0x1A, 0x0142},  // l stroke
    {0x6E, 0xF1, 0xA4, 0xE4, 0xF1, 0x1B, 0x0144},  // n acute
    {0x6F, 0xF3, 0xA2, 0xA2, 0xF3, 0x1C, 0x00F3},  // o acute
    {0x73, 0x9C, 0x9E, 0x98, 0xB6, 0x1D, 0x015B},  // s acute
    {0x7A, 0x9F, 0xA6, 0xAB, 0xBC, 0x1E, 0x017A},  // z acute
    {0x7A, 0xBF, 0xA7, 0xBE, 0xBF, 0x1F, 0x017C},  // z dot
    {0, 0, 0, 0, 0, 0, 0},
}};
// clang-format on

int RowOf(unsigned char b, int column) {
  // A column outside the table finds nothing. The first matching row wins; the plain column holds
  // 0x5A and 0x7A twice each, so a search there only ever finds the first of each.
  if (column < 0 || column >= kColumns) return -1;
  for (int row = 0; row < kLetters; ++row) {
    if (kLetterTable[row][column] == b) return row;
  }
  return -1;
}

int RowOfUnit(char32_t w) {
  for (int row = 0; row < kLetters; ++row) {
    // Only the UTF-16 column is searched.
    if (kLetterTable[row][kUtf16] == w) return row;
  }
  return -1;
}

}  // namespace polish

namespace {

bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// A byte of the given coding to UTF-16: letters through the table, anything
// else (NUL and 0x80..0xFF that are no letter included) to its own value.
char16_t ByteToUnicode(char c, int column) {
  const auto b = static_cast<unsigned char>(c);
  // Bytes below 0x80 are never looked up, so they map to their own value in every coding.
  if (b >= 0x80) {
    const int row = polish::RowOf(b, column);
    if (row >= 0) return static_cast<char16_t>(polish::kLetterTable[row][polish::kUtf16]);
  }
  return b;
}

char UnicodeToByte(char32_t w, int column) {
  // Values below 0x80 are the same in every column and pass unchanged.
  if (w < 0x80) return static_cast<char>(w);
  const int row = polish::RowOfUnit(w);
  if (row >= 0) return static_cast<char>(polish::kLetterTable[row][column]);
  // A unit with no letter row keeps only its low byte: U+20AC gives 0xAC.
  return static_cast<char>(w & 0xFF);
}

}  // namespace

bool IsPolishLetterCp1250(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (IsAsciiLetter(b)) return true;
  // Table letters are checked only in the Windows-1250 column, and only at or above 0x80.
  return b >= 0x80 && polish::RowOf(b, polish::kCp1250) >= 0;
}

char16_t MazoviaToUnicode(char c) { return ByteToUnicode(c, polish::kMazovia); }
char16_t Cp1250ToUnicode(char c) { return ByteToUnicode(c, polish::kCp1250); }
char16_t Cp852ToUnicode(char c) { return ByteToUnicode(c, polish::kCp852); }

char Cp852ToIso88592(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80) return c;
  // 0xA5 in 852 is the a-ogonek row, so it becomes 0xB1; a byte with no row comes back unchanged.
  const int row = polish::RowOf(b, polish::kCp852);
  return row >= 0 ? static_cast<char>(polish::kLetterTable[row][polish::kIso88592]) : c;
}

char UnicodeToCp1250(char32_t w) { return UnicodeToByte(w, polish::kCp1250); }
char UnicodeToMazovia(char32_t w) { return UnicodeToByte(w, polish::kMazovia); }

std::u16string Cp1250ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(Cp1250ToUnicode(c));
  return out;
}

std::string Utf16ToCp1250Display(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t w = text[i];
    // Surrogate halves have no single-byte form.
    if (w >= 0xD800 && w <= 0xDFFF) {
      // A character outside the basic plane: one '?' for the pair (or for a
      // lone half).
      if (w <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
      }
      out.push_back('?');
      continue;
    }
    out.push_back(UnicodeToCp1250(w));
  }
  return out;
}

// ---- ConversionClass ---------------------------------------------------------

namespace {

// The letter columns that hold byte b: bit k set for column k (0..6). The
// UTF-16 column is compared by value too, as the detection counts it.
unsigned ColumnsOf(std::uint32_t b) {
  // 0xA5 is in the 1250, Mazovia and 852 columns (bits 1, 2 and 3), so its mask is 0x0E.
  unsigned mask = 0;
  for (int row = 0; row < polish::kLetters; ++row) {
    for (int col = 0; col < polish::kColumns; ++col) {
      if (polish::kLetterTable[row][col] == b) mask |= 1u << col;
    }
  }
  return mask;
}

// Counted bytes are those above 0x7F and the range 0x0E..0x1F that the device column uses.
bool Counted(unsigned char b) { return b >= 0x80 || (b >= 0x0E && b <= 0x1F); }

}  // namespace

int ConversionClass::DetectCodePage(const char* text) {
  codePage_ = -1;
  if (text == nullptr || text[0] == 0) return codePage_;
  int counts[polish::kColumns] = {};
  for (std::size_t i = 0; text[i] != 0; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The last character of the text is never counted.
    if (!Counted(b) || text[i + 1] == 0) continue;
    for (int row = 0; row < polish::kLetters; ++row) {
      for (int col = 0; col < polish::kColumns; ++col) {
        // A byte is counted for every column that holds it, so ambiguous bytes raise several
        // counts.
        if (polish::kLetterTable[row][col] == b) ++counts[col];
      }
    }
  }
  int best = -1;
  int bestCount = 0;
  for (int col = 0; col < polish::kColumns; ++col) {
    // The strict comparison gives ties to the lower column; a text with no counted byte gives -1.
    if (counts[col] > bestCount) {
      best = col;
      bestCount = counts[col];
    }
  }
  codePage_ = best;
  return codePage_;
}

const char16_t* ConversionClass::ToWide(const char* text) {
  // The detected column is kept for later calls, which then skip detection.
  if (codePage_ < 0) DetectCodePage(text);
  // With no detected coding, column 0 is used; it holds no value above 0x7F, so the text passes
  // unchanged.
  const int column = codePage_ < 0 ? 0 : codePage_;
  wide_.clear();
  if (text != nullptr) {
    for (std::size_t i = 0; text[i] != 0; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      char16_t w = b;
      // Device text carries its letters below 0x20; every other coding above
      // 0x7F.
      if (b >= 0x80 || (column == polish::kDevice && b >= 0x0E && b <= 0x1F)) {
        const int row = polish::RowOf(b, column);
        if (row >= 0) w = static_cast<char16_t>(polish::kLetterTable[row][polish::kUtf16]);
      }
      wide_.push_back(w);
    }
  }
  // The pointer refers to wide_ and stays valid only until the next ToWide call.
  return wide_.c_str();
}

int ConversionClass::UpdateCodePage(int c, bool keep) {
  // With keep set, a known column is returned without looking at c.
  if (keep && codePage_ >= 0) return codePage_;
  // Plain characters and CR/LF return 0 and leave codePage_ as it is.
  if (c >= 32 && c <= 122) return 0;
  if ((c == 13 || c == 10) && codePage_ != polish::kDevice) return 0;
  // A negative value from a signed char is turned back into its byte: -91 becomes 0xA5.
  if (c < 0) c &= 0xFF;
  const unsigned mask = ColumnsOf(static_cast<std::uint32_t>(c));
  int found = -1;
  // The lowest column holding the byte is the candidate.
  for (int col = 0; col < polish::kColumns; ++col) {
    if (mask & (1u << col)) {
      found = col;
      break;
    }
  }
  if (found < 0) return 0;
  if (codePage_ < 0 || codePage_ == found) {
    codePage_ = found;
    return codePage_;
  }
  // The current column is kept when it also holds the byte. With the 852 column current, 0xA5
  // (mask 0x0E) keeps it; with the ISO column current, 0xA5 switches to the 1250 column.
  if (codePage_ < polish::kColumns && (mask & (1u << codePage_))) return codePage_;
  codePage_ = found;
  return codePage_;
}

char16_t ConversionClass::CharToWide(int c, bool keep) {
  if (c >= 32 && c <= 122) return static_cast<char16_t>(c);
  if ((c == 13 || c == 10) && codePage_ != polish::kDevice) return static_cast<char16_t>(c);
  // This call may change codePage_, so the column used here can differ from the one used for the
  // previous character.
  const int column = UpdateCodePage(c, keep);
  const unsigned b = static_cast<unsigned>(c) & 0xFF;
  if (column >= 0 && column < polish::kColumns) {
    for (int row = 0; row < polish::kLetters; ++row) {
      if (polish::kLetterTable[row][column] == b) {
        return static_cast<char16_t>(polish::kLetterTable[row][polish::kUtf16]);
      }
    }
  }
  // A byte with no row in the chosen column maps to its own value.
  return static_cast<char16_t>(b);
}
