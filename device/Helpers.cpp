/*
 * Implements the helpers declared in Helpers.h. All the integer overloads end in the template
 * Digits, which stops at the 64-bit limits instead of overflowing. The float overloads copy the
 * leading numeric characters into a local array for std::from_chars, which ignores the locale.
 * Text conversions pass through UTF-16 and the Polish.h letter functions, and NativePath decides
 * where a program path lives on disk.
 */
#include "device/Helpers.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "device/Polish.h"
#include "platform/WorkDir.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Digits from `at` on, with the sign applied as the value grows so that the
// most negative value is reached exactly; stops at the limits.
template <class Text>
std::int64_t Digits(const Text& text, std::size_t at, bool negative) {
  std::int64_t v = 0;
  for (; at < text.size() && IsDigit(static_cast<char32_t>(text[at])); ++at) {
    const int d = static_cast<int>(text[at] - '0');
    if (negative) {
      // The test runs before multiplying, so nothing overflows. For "-9223372036854775808", v is
      // -922337203685477580 when d is 8, which equals (kMin + 8) / 10, so v * 10 - 8 lands exactly
      // on kMin. One more digit would clamp.
      v = (v < (kMin + d) / 10) ? kMin : v * 10 - d;
    } else {
      // For "9223372036854775808", v is 922337203685477580 and (kMax - 8) / 10 truncates to
      // 922337203685477579, so the value clamps to kMax. Later digits keep it there.
      v = (v > (kMax - d) / 10) ? kMax : v * 10 + d;
    }
  }
  return v;
}

template <class Text>
std::int64_t ParseBlanksSignDigits(const Text& text) {
  // Only the space character counts as a blank; a leading tab stops parsing and gives 0.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  return Digits(text, i, negative);
}

template <class Text>
double ParseFloatText(const Text& text) {
  // The kept characters, with both separators as '.'.
  char copy[200];
  std::size_t n = 0;
  // At most 199 characters are kept; from_chars takes a range, so the copy needs no terminator.
  for (std::size_t i = 0; i < text.size() && n < 199; ++i) {
    const auto c = static_cast<char32_t>(text[i]);
    if (IsDigit(c) || c == U'+' || c == U'-' || c == U'E' || c == U'e') {
      copy[n++] = static_cast<char>(c);
    } else if (c == U'.' || c == U',') {
      copy[n++] = '.';
    } else {
      // Any other character, a leading blank included, ends the copy, which is why " 5" parses as
      // 0.
      break;
    }
  }
  const char* first = copy;
  const char* last = copy + n;
  // from_chars refuses a leading '+', so one is skipped here. A second sign after it ("+-5")
  // returns 0, since from_chars would otherwise read "-5".
  if (first < last && *first == '+') {
    ++first;
    if (first < last && (*first == '-' || *first == '+')) return 0.0;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::invalid_argument) return 0.0;
  if (ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the sign of the exponent.
    const char* e = first;
    while (e < end && *e != 'e' && *e != 'E') ++e;
    // from_chars leaves value untouched on this error, so the result is chosen here. "1e-999" has
    // '-' after the 'e' and gives 0, while "1e999" gives HUGE_VAL.
    const bool tiny = e + 1 < end && e[1] == '-';
    if (tiny) return 0.0;
    return *first == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return value;
}

template <class Text>
bool AllDigits(const Text& text) {
  if (text.empty()) return false;
  for (auto c : text)
    if (!IsDigit(static_cast<char32_t>(c))) return false;
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string s;
  s.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x1F600. An
      // unpaired surrogate passes through and AppendUtf8 makes it U+FFFD.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(s, c);
  }
  return s;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::int64_t ParseInt64Lenient(std::u16string_view text) { return ParseBlanksSignDigits(text); }

std::int64_t ParseInt64Lenient(const wchar_t* text) {
  return text ? ParseBlanksSignDigits(std::wstring_view(text)) : 0;
}

std::int64_t ParseInt64Lenient(std::string_view text) { return ParseBlanksSignDigits(text); }

std::int64_t ParseInt64Lenient(const char* text) {
  if (!text) return 0;
  const std::string_view t(text);
  std::size_t i = 0;
  bool negative = false;
  for (; i < t.size() && (t[i] == '-' || t[i] == '+' || t[i] == ' '); ++i) {
    if (t[i] == '-') negative = true;
  }
  return Digits(t, i, negative);
}

double ParseFloatLenient(std::u16string_view text) { return ParseFloatText(text); }
double ParseFloatLenient(std::string_view text) { return ParseFloatText(text); }
double ParseFloatLenient(const char* text) {
  return text ? ParseFloatText(std::string_view(text)) : 0.0;
}
double ParseFloatLenient(const wchar_t* text) {
  return text ? ParseFloatText(std::wstring_view(text)) : 0.0;
}

bool IsAllDigits(std::u16string_view text) { return AllDigits(text); }
bool IsAllDigits(std::string_view text) { return AllDigits(text); }
bool IsAllDigits(const char* text) { return text && AllDigits(std::string_view(text)); }

int TextLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

std::u16string Cp1250TextToUnicode(std::string_view text) { return Cp1250ToUtf16(text); }

std::string UnicodeTextToCp1250(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x2000) out += UnicodeToCp1250(c);
  }
  return out;
}

std::string Utf8TextToCp1250(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the count of continuation bytes: 110xxxxx one, 1110xxxx two,
    // 11110xxx three. A stray continuation byte or 0xF8..0xFF gives -1.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t value = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) ok = false;
      value = (value << 6) | (d & 0x3F);
    }
    if (!ok) {
      wide += u'?';
      // Only the bad lead byte is consumed, so the byte after it is decoded afresh.
      ++i;
      continue;
    }
    // A code point above U+FFFF does not fit one UTF-16 unit and becomes '?'. The bytes C5 82
    // decode to 0x142 here.
    wide += value < 0x10000 ? static_cast<char16_t>(value) : u'?';
    i += static_cast<std::size_t>(extra) + 1;
  }
  return UnicodeTextToCp1250(wide);
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t FileSizeOf(const char* path) { return path ? FileSizeOf(std::string(path)) : -1; }

std::filesystem::path NativePath(std::string_view path) {
  std::string p(path);
  // A drive prefix is recognised only with an ASCII first byte; such a path goes whole to
  // platform::WorkFile, without separator changes.
  if (p.size() >= 2 && p[1] == ':' && static_cast<unsigned char>(p[0]) < 0x80)
    return platform::WorkFile(p);
  // Other paths keep their text with each '\' turned into '/', so "logs\day" becomes "logs/day".
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool CreateDirectoryTree(std::string_view path) {
  namespace fs = std::filesystem;
  std::string p(path);
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  // An empty input fails. The trailing-separator loop stops at one character, so a lone "/" stays.
  if (p.empty()) return false;
  const fs::path target = NativePath(p);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return true;
  // The error code is ignored and the check below decides. A directory made meanwhile by another
  // process also counts, and an existing ordinary file gives false.
  fs::create_directories(target, ec);
  return fs::is_directory(target, ec);
}

bool CreateDirectoryTree(std::u16string_view path) {
  return CreateDirectoryTree(Utf16ToUtf8(path));
}

bool CreateDirectoryTree(const char* path) {
  return path && CreateDirectoryTree(std::string_view(path));
}
