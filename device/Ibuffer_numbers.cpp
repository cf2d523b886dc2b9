// iBuffer: numbers, fields, time stamps, checksum, printable form and code
// pages.
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "device/Ibuffer.h"
#include "device/Polish.h"
#include "platform/Clock.h"

namespace {

// Minimum size of a scratch block; a larger request gets a block of exactly its own size.
constexpr std::size_t kScratchBlock = 1024;

// The "C" locale, so that numbers read and written never follow the user's
// locale (a Polish LC_NUMERIC would turn the decimal point into a comma).
locale_t CLocale() {
  // Created on the first call and kept for the life of the process; as a static local it is
  // created once even when several threads call at the same time.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Switches this thread to the "C" locale for the life of the scope.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  // The thread's locale before the switch, put back by the destructor, so scopes nest: an inner
  // scope hands back the outer scope's C locale.
  locale_t previous_;
};

// Formats into a string of exact size: a first snprintf with no buffer measures, the second writes
// into n+1 bytes (room for the terminator), then the terminator is cut off. Both calls run under
// the C locale, so %f always writes a point. A count of zero or below, from empty output or a
// format error, gives an empty string.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  CLocaleScope scope;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
#pragma GCC diagnostic pop
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of one hex digit in either case, or -1 for any other character, which NextHex takes as the
// end of the number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes DetectCodePage weighs: every byte from 0x80 up, and 0x0E..0x1F, where the device
// coding keeps its letters.
bool Counted(unsigned char b) { return b >= 0x80 || (b >= 0x0E && b <= 0x1F); }

}  // namespace

// ---- Formatted results ----------------------------------------------------------

void iBuffer::DropScratch() {
  // Frees every block, so each pointer handed out by ScratchString, StoreScratch, the Format
  // functions and CodePageName is invalid afterwards; call it only when none of them is still in
  // use.
  scratchBlocks_.clear();
  scratchBlockSize_ = 0;
  scratchUsed_ = 0;
}

// Carves slots from the end of the newest block; when that block lacks room, a new block of at
// least 1024 bytes is added. Example: with 1000 of 1024 bytes used, a request for 30 opens a new
// block and returns its start, and a request for 2000 gets a block of exactly 2000. A size of 0 is
// served as 1, so every slot has an address of its own.
char* iBuffer::ScratchString(std::size_t size) {
  if (size == 0) size = 1;
  if (scratchBlocks_.empty() || scratchBlockSize_ - scratchUsed_ < size) {
    // A new block; the earlier ones stay where they are, so earlier results
    // stay valid.
    const std::size_t block = size > kScratchBlock ? size : kScratchBlock;
    // The trailing () zero-fills the block, so unused bytes of a slot read as terminators.
    scratchBlocks_.push_back(std::unique_ptr<char[]>(new char[block]()));
    scratchBlockSize_ = block;
    scratchUsed_ = 0;
  }
  char* slot = scratchBlocks_.back().get() + scratchUsed_;
  scratchUsed_ += size;
  return slot;
}

// Copies text plus a terminating zero into scratch. The result lives until DropScratch, not only
// until the next call, so several results can be held at once; an empty view gives a one-byte
// empty string.
const char* iBuffer::StoreScratch(std::string_view text) {
  char* slot = ScratchString(text.size() + 1);
  if (!text.empty()) std::memcpy(slot, text.data(), text.size());
  slot[text.size()] = 0;
  return slot;
}

const char* iBuffer::FormatHex(std::uint8_t value) { return FormatHex(std::uint64_t{value}, 1); }

// Always formats all 16 upper-case hex digits, then keeps the last 2*bytes of them. Example:
// 0x1A2B with bytes 1 gives "2B" and with bytes 3 gives "001A2B". Bytes 0 gives an empty string,
// and a count below 0 or above 7 keeps all 16 digits.
const char* iBuffer::FormatHex(std::uint64_t value, int bytes) {
  const std::string all = Printf("%016llX", static_cast<unsigned long long>(value));
  if (bytes < 0 || bytes > 7) return StoreScratch(all);
  return StoreScratch(std::string_view(all).substr(16 - 2 * static_cast<std::size_t>(bytes)));
}

const char* iBuffer::FormatHex(std::int32_t value) {
  // Sign-extended to 64 bits before formatting, so a negative value prints as 16 digits: -1 gives
  // "FFFFFFFFFFFFFFFF", while 255 gives "FF" with no padding.
  const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  return StoreScratch(Printf("%llX", static_cast<unsigned long long>(wide)));
}

const char* iBuffer::FormatHex(std::uint32_t value) {
  return StoreScratch(Printf("%llX", static_cast<unsigned long long>(value)));
}

// A caller's format must take exactly one long long, since the value is always passed as that
// type; a null or empty format falls back to plain %lld.
const char* iBuffer::FormatDec(std::int64_t value, const char* format) {
  if (format == nullptr || format[0] == 0) format = "%lld";
  return StoreScratch(Printf(format, static_cast<long long>(value)));
}

const char* iBuffer::FormatDec(std::uint8_t value) { return FormatDec(std::int64_t{value}); }

const char* iBuffer::FormatDec(std::int32_t value) { return FormatDec(std::int64_t{value}); }

// The stored format receives one double and must expect exactly one; with none set it is %f, and
// the C locale keeps the decimal point a point.
const char* iBuffer::FormatFloat(double value) {
  return StoreScratch(Printf(floatFormat_.empty() ? "%f" : floatFormat_.c_str(), value));
}

void iBuffer::SetFloatFormat(const char* format) {
  // A null pointer clears the format, which sends FormatFloat back to %f.
  floatFormat_ = format == nullptr ? std::string() : std::string(format);
}

// ---- Parsing ----------------------------------------------------------------------

int iBuffer::ParseInt64(const char* text, std::int64_t* value) const {
  // Reads a run of spaces, one optional sign and then the digits, taken from text or, when text is
  // null, from the buffer's own data. It returns how many characters were read, so a lone sign
  // still counts 1 with value 0, and value may be null to measure only. Example: "  -42x" stores
  // -42 and returns 5.
  const char* p = text == nullptr ? data_ : text;
  std::size_t i = 0;
  while (p[i] == ' ') ++i;
  bool negative = false;
  if (p[i] == '+') {
    ++i;
  } else if (p[i] == '-') {
    negative = true;
    ++i;
  }
  // Magnitude as unsigned so that the most negative value still fits;
  // saturated at the 64-bit limits.
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t magnitude = 0;
  while (IsDigit(p[i])) {
    const auto digit = static_cast<std::uint64_t>(p[i] - '0');
    // Checks before multiplying whether magnitude*10+digit would pass the limit; once it would,
    // the magnitude stays pinned at the limit for the remaining digits. Example:
    // "99999999999999999999" gives INT64_MAX, and "-9223372036854775808" fits exactly as the
    // minimum.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
    ++i;
  }
  std::int64_t v = 0;
  if (negative) {
    // The minimum is set directly because negating 2^63 as a signed value would overflow.
    v = magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                              : -static_cast<std::int64_t>(magnitude);
  } else {
    v = static_cast<std::int64_t>(magnitude);
  }
  if (value != nullptr) *value = v;
  return static_cast<int>(i);
}

// Takes the integer at the front and removes it together with the one character after it, which is
// kept in lastDelimiter_. Example: "12;34" returns 12, leaves "34" and records ';'. An empty
// buffer returns 0 with delimiter 0, and a field with no digits still loses its first character.
std::int64_t iBuffer::NextInt() {
  if (length_ == 0) {
    lastDelimiter_ = 0;
    return 0;
  }
  std::int64_t value = 0;
  const int n = ParseInt64(nullptr, &value);
  lastDelimiter_ = CharAt(n);
  Erase(0, n + 1);
  return value;
}

// Skips everything through the first occurrence of key, then reads the number after it; "A=5,B=7"
// with key "B=" returns 7. A missing or empty key returns 0 and leaves the buffer as it was.
std::int64_t iBuffer::IntAfter(const char* key) {
  if (key == nullptr || key[0] == 0) return 0;
  const int at = Find(key, 0);
  if (at < 0) return 0;
  Erase(0, at + static_cast<int>(std::strlen(key)));
  return NextInt();
}

// Reads hex digits of either case and removes them together with the one character after them,
// which is kept in lastDelimiter_. Example: "1A;" returns 26 and records ';'.
std::uint64_t iBuffer::NextHex() {
  if (length_ == 0) {
    lastDelimiter_ = 0;
    return 0;
  }
  std::uint64_t value = 0;
  bool saturated = false;
  std::size_t n = 0;
  for (; n < length_; ++n) {
    const int d = HexValue(data_[n]);
    if (d < 0) break;
    // A set top nibble means the next shift would push digits out, so a 17th significant digit
    // turns the result into all ones instead of wrapping.
    if (value >> 60) saturated = true;
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  if (saturated) value = std::numeric_limits<std::uint64_t>::max();
  lastDelimiter_ = data_[n];
  Erase(0, static_cast<int>(n) + 1);
  return value;
}

std::uint64_t iBuffer::HexAfter(const char* key) {
  if (key == nullptr || key[0] == 0) return 0;
  const int at = Find(key, 0);
  if (at < 0) return 0;
  Erase(0, at + static_cast<int>(std::strlen(key)));
  return NextHex();
}

double iBuffer::NextDouble() {
  // The candidate characters, a comma taken as the point; a second point ends
  // the field.
  char copy[101];
  std::size_t n = 0;
  bool point = false;
  // At most 100 characters are examined, and the copy has room for them plus the terminator.
  while (n < 100 && n < length_) {
    char c = data_[n];
    if (c == ',') c = '.';
    if (c == '.') {
      if (point) break;
      point = true;
    } else if (!IsDigit(c) && c != '+' && c != '-' && c != 'e' && c != 'E') {
      break;
    }
    copy[n++] = c;
  }
  copy[n] = 0;
  char* end = copy;
  // Parsed with strtod_l under the C locale, so the point is read as a point whatever the process
  // locale is. When nothing converts, 0 is returned and the buffer and lastDelimiter_ are left as
  // they were. Example: "3,5;x" is copied as "3.5", returns 3.5, records ';' and leaves "x".
  const double value = strtod_l(copy, &end, CLocale());
  if (end == copy) return 0.0;
  // Only what the number was made of is taken (a date such as 2025-03-05
  // gives 2025 and leaves 03-05).
  const auto used = static_cast<std::size_t>(end - copy);
  lastDelimiter_ = data_[used];
  Erase(0, static_cast<int>(used) + 1);
  return value;
}

// True when a '.' comes before the end of the field, taken as the first ',', ' ', ';' or '/' that
// is not at position 0. Unlike NextDouble, commas do not count as points here. Example: "12.5;3"
// is true, "12;3.5" is false, and text without '.' is false.
bool iBuffer::NextFieldHasPoint() const {
  const std::string_view v = View();
  const std::size_t d = v.find('.');
  if (d == std::string_view::npos) return false;
  std::size_t limit = length_;
  for (char c : {',', ' ', ';', '/'}) {
    const std::size_t p = v.find(c);
    if (p != std::string_view::npos && p > 0 && p < limit) limit = p;
  }
  return d < limit;
}

// Rounds half away from zero at digits decimals (clamped to 0..18): it scales by 10^digits,
// truncates, and looks at the next digit. The 4.999999 threshold absorbs binary error: 2.345 with
// 2 digits scales to 234.49999999999997, whose next digit 4.9999999999997 still rounds up to 2.35.
// A scaled value that is not finite or falls outside the 64-bit range is returned unchanged.
double iBuffer::RoundTo(double value, int digits) {
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  std::int64_t m = 1;
  for (int i = 0; i < digits; ++i) m *= 10;
  const double x = value * static_cast<double>(m);
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return value;
  std::int64_t t = static_cast<std::int64_t>(x);
  const double rest = (x - static_cast<double>(t)) * 10;
  if (rest >= 4.999999) {
    ++t;
  } else if (rest <= -4.999999) {
    --t;
  }
  return static_cast<double>(t) / static_cast<double>(m);
}

// ---- Time stamps --------------------------------------------------------------------

bool iBuffer::AppendTimestamp() {
  // Appends a local time stamp of 23 characters, year.month.day hour:minute:second.milliseconds,
  // zero-padded; always returns true.
  const platform::LocalTime t = platform::Clock::Now();
  Grow(30);
  Append(std::string_view(Printf("%04d.%02d.%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                                 t.hour, t.minute, t.second, t.millisecond)));
  return true;
}

bool iBuffer::AppendDate() {
  const platform::LocalTime t = platform::Clock::Now();
  Grow(20);
  Append(std::string_view(Printf("%04d.%02d.%02d", t.year, t.month, t.day)));
  return true;
}

// With shortYear the year minus 2000 is printed in two digits, so a year in the 2000s shows as its
// last two digits. The separator goes between all three parts, and false is returned only when
// formatting produced no text.
bool iBuffer::AppendDateSep(char separator, bool shortYear) {
  const platform::LocalTime t = platform::Clock::Now();
  const std::string text =
      shortYear ? Printf("%02d%c%02d%c%02d", t.year - 2000, separator, t.month, separator, t.day)
                : Printf("%04d%c%02d%c%02d", t.year, separator, t.month, separator, t.day);
  Append(std::string_view(text));
  return !text.empty();
}

bool iBuffer::AppendTime() {
  const platform::LocalTime t = platform::Clock::Now();
  Grow(30);
  Append(std::string_view(Printf("%02d:%02d:%02d", t.hour, t.minute, t.second)));
  return true;
}

// Milliseconds since local midnight, from 0 up to 86399999, taken from one reading of the clock.
int iBuffer::MsOfDay() {
  const platform::LocalTime t = platform::Clock::Now();
  return t.hour * 3600000 + t.minute * 60000 + t.second * 1000 + t.millisecond;
}

int iBuffer::ElapsedMs(int start) {
  // A negative difference means midnight passed since start, so one day is added: a start of
  // 86399000 and a current reading of 500 give 1500. Spans of a day or more cannot be told apart.
  int d = MsOfDay() - start;
  if (d < 0) d += 86400000;
  return d;
}

// ---- Checksum and printable form ---------------------------------------------------

std::uint8_t iBuffer::XorChecksum(int count, std::uint8_t seed) const {
  // A count of 0 or less, or one at least as large as the length, covers the whole buffer.
  // Example: "AB" with seed 0 gives 0x41^0x42 = 0x03.
  std::size_t n = length_;
  if (count > 0 && static_cast<std::size_t>(count) < n) n = static_cast<std::size_t>(count);
  std::uint8_t x = seed;
  for (std::size_t i = 0; i < n; ++i) x ^= static_cast<std::uint8_t>(data_[i]);
  return x;
}

// Rewrites the buffer so every byte outside 0x20..0x7E becomes [xHH] in upper-case hex, as a
// carriage return becomes "[x0D]". The text is built separately and copied back because it can
// grow to five times the input.
void iBuffer::ToPrintable() {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length_ * 2 + 16);
  for (std::size_t i = 0; i < length_; ++i) {
    const auto b = static_cast<unsigned char>(data_[i]);
    if (b >= 0x20 && b <= 0x7E) {
      out.push_back(static_cast<char>(b));
    } else {
      out += "[x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
      out.push_back(']');
    }
  }
  Clear();
  AppendRaw(out.data(), out.size());
}

// ---- Code pages -----------------------------------------------------------------------

bool iBuffer::IsPolishLetter(char c, int column) {
  // ASCII letters count in every column; any other byte below 0x80, or a column out of range, does
  // not. Bytes from 0x80 up are looked up in the given column of the letter table.
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
  if (b < 0x80 || column < 0 || column >= polish::kByteColumns) return false;
  return polish::RowOf(b, column) >= 0;
}

void iBuffer::ConvertCodePage(int from, int to) {
  // A code page out of range, or the same page on both sides, leaves the buffer untouched.
  if (from < 0 || from >= polish::kByteColumns || to < 0 || to >= polish::kByteColumns ||
      from == to) {
    return;
  }
  // One lookup table for the whole pass: each byte to its replacement.
  unsigned char map[256];
  // The map starts as identity, so bytes that are no letter in the source column pass through
  // unchanged. Only source bytes from 0x80 up are remapped, except in the device column, so a
  // table entry below 0x80 in any other column never remaps an ASCII byte.
  for (int b = 0; b < 256; ++b) map[b] = static_cast<unsigned char>(b);
  for (int row = polish::kLetters - 1; row >= 0; --row) {
    // Rows are walked backwards so that the first matching row wins.
    const auto b = static_cast<unsigned char>(polish::kLetterTable[row][from]);
    // The device coding keeps its letters in 0x0E..0x1F; the others above 0x7F.
    if (b >= 0x80 || from == polish::kDevice) {
      map[b] = static_cast<unsigned char>(polish::kLetterTable[row][to]);
    }
  }
  for (std::size_t i = 0; i < length_; ++i) {
    data_[i] = static_cast<char>(map[static_cast<unsigned char>(data_[i])]);
  }
}

void iBuffer::ToCp1250(int codePage) {
  // Only codes 2 to 5 are converted; any other value leaves the buffer as it is.
  if (codePage >= 2 && codePage <= 5) ConvertCodePage(codePage, polish::kCp1250);
}

// For each counted byte, adds one to a column for every letter-table cell in it equal to that
// byte, and returns the column with the highest tally. Ties go to the lower column, and with no
// hits at all the result is 0. A byte followed by a zero byte is skipped.
int iBuffer::DetectCodePage() const {
  int counts[polish::kByteColumns] = {};
  for (std::size_t i = 0; i < length_; ++i) {
    const auto b = static_cast<unsigned char>(data_[i]);
    if (!Counted(b) || data_[i + 1] == 0) continue;
    for (int row = 0; row < polish::kLetters; ++row) {
      for (int col = 0; col < polish::kByteColumns; ++col) {
        if (polish::kLetterTable[row][col] == b) ++counts[col];
      }
    }
  }
  int best = 0;
  for (int col = 1; col < polish::kByteColumns; ++col) {
    if (counts[col] > counts[best]) best = col;
  }
  return best;
}

const char* iBuffer::CodePageName(int codePage) {
  // Each name is copied into scratch, so the pointer lasts until DropScratch; codes outside 1..5
  // get the default name.
  switch (codePage) {
    case 1:
      return StoreScratch("Windows(CP1250)");
    case 2:
      return StoreScratch("Mazovia");
    case 3:
      return StoreScratch("DOS(CP852)");
    case 4:
      return StoreScratch("LATIN2(8859-2)");
    case 5:
      return StoreScratch("EJ");
    default:
      return StoreScratch("Nieokre\x9Clona");
  }
}
