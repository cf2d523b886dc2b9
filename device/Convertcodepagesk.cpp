// ConvertCodePage_SK: one Polish letter between the device, Mazovia,
// Windows-1250 and ISO-8859-2 codings, and device print text saved as a PC
// text file.
#include "device/Convertcodepagesk.h"

#include <cstdio>
#include <string>

#include "device/Ibuffer.h"
#include "device/Polish.h"

namespace {

// The codings of ConvertPolishChar, in its own numbering (0 device, 1 Mazovia,
// 2 Windows-1250, 3 ISO-8859-2), as columns of the letter table.
constexpr int kCodingColumn[4] = {polish::kDevice, polish::kMazovia, polish::kCp1250,
                                  polish::kIso88592};

// Device letters 0x0E..0x1F in the order of the letter table, as UTF-8.
void AppendUtf8(std::string& out, char32_t w) {
  if (w < 0x80) {
    out.push_back(static_cast<char>(w));
  } else if (w < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (w >> 6)));
    out.push_back(static_cast<char>(0x80 | (w & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (w >> 12)));
    out.push_back(static_cast<char>(0x80 | ((w >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (w & 0x3F)));
  }
}

}  // namespace

char ConvertCodePage_SK::ConvertPolishChar(char c, int from, int to) const {
  if (c == 0) return 0;
  if (from < 0 || from > 3 || to < 0 || to > 3) return c;
  const int row = polish::RowOf(static_cast<unsigned char>(c), kCodingColumn[from]);
  if (row < 0) return c;
  return static_cast<char>(polish::kLetterTable[row][kCodingColumn[to]]);
}

bool ConvertCodePage_SK::ConvertPrintFile(const std::string& source, const std::string& destination,
                                          int lineEnd, int target) const {
  if (lineEnd < 0 || lineEnd > 2 || target < 0 || target > 4) return false;
  iBuffer in;
  if (!in.LoadFromFile(source)) return false;  // missing, unreadable or empty

  // The printer ends its text with CR; that CR becomes a plain LF.
  const std::string_view text = in.View();
  const bool finalCr = text.back() == '\r';
  const std::size_t body = finalCr ? text.size() - 1 : text.size();

  const char* eol = lineEnd == 0 ? "\n" : lineEnd == 1 ? "\r" : "\r\n";
  std::string expanded;
  expanded.reserve(text.size() + text.size() / 2 + 64);
  for (std::size_t i = 0; i < body; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x07) {
      expanded.append(40, '-');
      expanded += eol;
    } else if (b == 0x08) {
      // A run of blanks: the next byte holds the count + 32.
      if (i + 1 < body) {
        const auto n = static_cast<unsigned char>(text[++i]);
        if (n > 32) expanded.append(n - 32u, ' ');
      }
    } else if (b == 0x0D) {
      expanded += eol;
    } else {
      expanded.push_back(static_cast<char>(b));
    }
  }
  if (finalCr && target != 4) expanded.push_back('\n');

  std::string out;
  if (target == 4) {
    out.reserve(expanded.size() + expanded.size() / 4);
    for (char c : expanded) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x0E && b <= 0x1F) {
        AppendUtf8(out, polish::kLetterTable[b - 0x0E][polish::kUtf16]);
      } else {
        out.push_back(c);
      }
    }
  } else if (target != 0) {
    out.reserve(expanded.size());
    for (char c : expanded) out.push_back(ConvertPolishChar(c, 0, target));
  } else {
    out.swap(expanded);
  }

  iBuffer result;
  result.Append(std::string_view(out));
  return result.SaveToFile(destination);
}
