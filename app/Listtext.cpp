#include "app/Listtext.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "device/Convertcodepagesk.h"
#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "device/Polish.h"
#include "platform/WorkDir.h"

namespace app {
namespace {

constexpr const char* kNames[kListEncodings] = {"ANSI",  "ASCII", "Unicode", "Big Endian Unicode",
                                                "UTF-8", "UTF-7", "Mazovia"};

void AppendUnit16(std::string& out, char16_t u, bool bigEndian) {
  const auto hi = static_cast<char>(u >> 8);
  const auto lo = static_cast<char>(u & 0xFF);
  if (bigEndian) {
    out += hi;
    out += lo;
  } else {
    out += lo;
    out += hi;
  }
}

// Characters UTF-7 writes as themselves; everything else goes in a base64
// run.
bool Utf7Direct(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("'(),-./:? \t\r\n", static_cast<char>(c)) != nullptr && c < 0x80;
}

bool Base64Char(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

void AppendUtf7(std::string& out, std::u16string_view text) {
  static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (Utf7Direct(c)) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == u'+') {
      out += "+-";
      ++i;
      continue;
    }
    // One run of base64 over the UTF-16 units up to the next direct character
    // or '+'.
    out += '+';
    std::uint32_t bits = 0;
    int count = 0;
    while (i < text.size() && !Utf7Direct(text[i]) && text[i] != u'+') {
      bits = (bits << 16) | text[i];
      count += 16;
      while (count >= 6) {
        count -= 6;
        out += kB64[(bits >> count) & 0x3F];
      }
      ++i;
    }
    if (count > 0) out += kB64[(bits << (6 - count)) & 0x3F];
    // The run ends by itself unless what follows could be read as part of it.
    if (i < text.size() && (Base64Char(text[i]) || text[i] == u'-')) out += '-';
  }
}

// UTF-8 to UTF-16; a malformed byte becomes '?' and decoding goes on at
// the next byte.
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    char32_t c = extra > 0 ? b & (0x3F >> extra) : b;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out += u'?';
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u16string Utf16ToText(std::string_view s, bool bigEndian) {
  std::u16string out;
  out.reserve(s.size() / 2);
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    const auto a = static_cast<unsigned char>(s[i]);
    const auto b = static_cast<unsigned char>(s[i + 1]);
    out += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A file this program saved as UTF-7: 7-bit bytes only, and every encoded
// run well formed and holding only characters such a save encodes (the
// Polish letters, other characters below U+0100), at least one of them a
// letter beyond ASCII. Plain ASCII text with a '+' in it is not taken for
// UTF-7. False when the bytes are not such a file.
bool DecodeUtf7(std::string_view s, std::u16string& out) {
  bool wide = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c != '+') {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    ++i;
    if (i < s.size() && s[i] == '-') {
      out += u'+';
      ++i;
      continue;
    }
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t chars = 0;
    for (; i < s.size() && Base64Value(s[i]) >= 0; ++i, ++chars) {
      bits = (bits << 6) | static_cast<std::uint32_t>(Base64Value(s[i]));
      count += 6;
      if (count >= 16) {
        count -= 16;
        const auto u = static_cast<char16_t>(bits >> count);
        bits &= (1u << count) - 1;
        if (u >= 0x100 && polish::RowOfUnit(u) < 0) return false;
        wide = wide || u >= 0x80;
        out += u;
      }
    }
    if (chars == 0 || count >= 6 || bits != 0) return false;
    if (i < s.size() && s[i] == '-') ++i;
  }
  return wide;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Text that holds at least one multibyte UTF-8 sequence and nothing that
// is not well-formed UTF-8 (no stray continuation byte, no overlong form, no
// surrogate, nothing beyond U+10FFFF). Polish text in an 8-bit coding
// practically never passes.
bool IsUtf8Text(std::string_view s) {
  bool multibyte = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const int extra = (b >= 0xC2 && b <= 0xDF)   ? 1
                      : (b >= 0xE0 && b <= 0xEF) ? 2
                      : (b >= 0xF0 && b <= 0xF4) ? 3
                                                 : -1;
    if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return false;
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    const char32_t lowest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    multibyte = true;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return multibyte;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A unique empty file in the work directory for one conversion step.
std::filesystem::path WorkTemp(const char* stem) {
  std::string name = (platform::WorkDirectory() / stem).string() + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

bool ReadWhole(const std::filesystem::path& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

}  // namespace

const char* ListEncodingName(ListEncoding e) {
  const int i = static_cast<int>(e);
  return i >= 0 && i < kListEncodings ? kNames[i] : "";
}

std::string EncodeListText(const std::vector<std::string>& lines, ListEncoding e) {
  std::string out;
  switch (e) {
    case ListEncoding::Ansi:
    case ListEncoding::Ascii:
    case ListEncoding::Mazovia: {
      for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
      }
      if (e == ListEncoding::Ascii) {
        for (char& c : out) {
          if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
      } else if (e == ListEncoding::Mazovia) {
        iBuffer b;
        b.Append(std::string_view(out));
        b.ConvertCodePage(polish::kCp1250, polish::kMazovia);
        b.ConvertCodePage(polish::kDevice, polish::kMazovia);
        out.assign(b.View());
      }
      return out;
    }
    case ListEncoding::Unicode:
    case ListEncoding::BigEndianUnicode: {
      const bool be = e == ListEncoding::BigEndianUnicode;
      AppendUnit16(out, 0xFEFF, be);
      for (const std::string& line : lines) {
        for (char16_t u : Cp1250ToUtf16(line)) AppendUnit16(out, u, be);
        AppendUnit16(out, u'\r', be);
        AppendUnit16(out, u'\n', be);
      }
      return out;
    }
    case ListEncoding::Utf8:
      out = "\xEF\xBB\xBF";
      for (const std::string& line : lines) {
        for (char16_t u : Cp1250ToUtf16(line)) AppendUtf8(out, u);
        out += "\r\n";
      }
      return out;
    case ListEncoding::Utf7:
      for (const std::string& line : lines) {
        std::u16string text = Cp1250ToUtf16(line);
        text += u"\r\n";
        AppendUtf7(out, text);
      }
      return out;
  }
  return out;
}

std::vector<std::string> DecodeListFile(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    return SplitLines(Utf16ToCp1250Display(Utf8ToUtf16(bytes.substr(3))));
  }
  if (StartsWith(bytes, "\xFF\xFE")) {
    return SplitLines(Utf16ToCp1250Display(Utf16ToText(bytes.substr(2), false)));
  }
  if (StartsWith(bytes, "\xFE\xFF")) {
    return SplitLines(Utf16ToCp1250Display(Utf16ToText(bytes.substr(2), true)));
  }
  // A file without a mark whose letters are UTF-8 sequences is UTF-8 (the
  // usual text file here), whatever its bytes would count as in an 8-bit
  // coding.
  if (IsUtf8Text(bytes)) return SplitLines(Utf16ToCp1250Display(Utf8ToUtf16(bytes)));
  if (std::u16string text; DecodeUtf7(bytes, text)) {
    return SplitLines(Utf16ToCp1250Display(text));
  }
  iBuffer b;
  b.Append(bytes);
  b.ToCp1250(b.DetectCodePage());
  return SplitLines(b.View());
}

bool SaveListFile(const std::string& path, const std::vector<std::string>& lines, ListEncoding e,
                  std::string* reason) {
  std::string bytes = EncodeListText(lines, e);
  if (e == ListEncoding::Mazovia) {
    // The print-file conversion expands the layout bytes and ends the lines;
    // it runs between two private files of the work directory.
    const std::filesystem::path in = WorkTemp("save_in");
    const std::filesystem::path out = WorkTemp("save_out");
    const auto systemReason = [reason] {
      if (reason) *reason = std::error_code(errno, std::generic_category()).message();
    };
    bool ok = !in.empty() && !out.empty();
    if (!ok) systemReason();
    ok = ok && platform::ReplaceFile(in, bytes, reason);
    static const ConvertCodePage_SK convert;
    if (ok && !bytes.empty()) {
      ok = convert.ConvertPrintFile(in.string(), out.string(), 1, 1) && ReadWhole(out, bytes);
      if (!ok) systemReason();
    }
    std::error_code ec;
    if (!in.empty()) std::filesystem::remove(in, ec);
    if (!out.empty()) std::filesystem::remove(out, ec);
    if (!ok) return false;
  }
  return platform::ReplaceFile(path, bytes, reason);
}

}  // namespace app
