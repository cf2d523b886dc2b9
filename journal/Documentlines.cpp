#include "journal/Documentlines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace journal {

namespace {

constexpr int kWidth = 40;
// The letters Ą Ć Ę Ł Ń Ó Ś Ź Ż of the device codes 0x0E..0x16, and
// ą ć ę ł ń ó ś ź ż of 0x17..0x1F, in Windows-1250.
constexpr unsigned char kDeviceLetters[18] = {165, 198, 202, 163, 209, 211, 140, 143, 175,
                                              185, 230, 234, 179, 241, 243, 156, 159, 191};
// The bytes a document line copies as text (every byte from 0x0E but the
// title mark), and what each becomes in Windows-1250.
struct TextByteTable {
  bool plain[256] = {};
  unsigned char out[256] = {};
};
constexpr TextByteTable kTextBytes = [] {
  TextByteTable t;
  for (int c = 0; c < 256; ++c) {
    t.plain[c] = c >= 0x0E && c != 0x81;
    t.out[c] = static_cast<unsigned char>(c);
  }
  for (int c = 0x0E; c <= 0x1F; ++c) t.out[c] = kDeviceLetters[c - 0x0E];
  return t;
}();
constexpr std::string_view kDashRow = "----------------------------------------";
constexpr char kBlankChunk[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Inside a column-mode run: the field delimiter (no text byte is below 0x20).
constexpr char kFieldDelimiter = '\x01';

void Blanks(std::string& out, int n) {
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

}  // namespace

void PlaceColumnFields(std::string_view collected, char separator, std::string& out) {
  std::string_view fields[3];
  std::string_view rest(collected);
  for (int f = 0; f < 3; ++f) {
    const std::size_t cut = rest.find(separator);
    fields[f] = rest.substr(0, cut);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  const int a = static_cast<int>(fields[0].size());
  const int b = static_cast<int>(fields[1].size());
  const int c = static_cast<int>(fields[2].size());
  if (c > 0) {
    out.append(fields[0]);
    out += ' ';
    out.append(fields[1]);
    Blanks(out, kWidth - a - b - c - 1);
    out.append(fields[2]);
  } else if (b < 1) {
    Blanks(out, (kWidth - a) / 2);
    out.append(fields[0]);
  } else if (a != 0) {
    out.append(fields[0]);
    Blanks(out, kWidth - a - b);
    out.append(fields[1]);
  } else {
    Blanks(out, (kWidth - b) / 2);
    out.append(fields[1]);
  }
}

void DocumentLines::Buffer::Append(std::string_view s) {
  if (!s.empty()) std::memcpy(Extend(s.size()), s.data(), s.size());
}

int DocumentLines::Buffer::AppendText(const char* data, int from, int length) {
  // Whole pieces while they are in the text: each piece is stored whole
  // (the spare bytes take what lies past the span) and then mended. A byte
  // below 0x0E or equal to 0x81 ends the span; a byte below 0x20 is a
  // device letter. In the eight-byte words such a byte sets the top bit of
  // its lane; the lowest lane so marked is exact (borrows only run upwards
  // from it), a lane above it may be marked falsely, which the letter table
  // takes (it keeps every byte from 0x20).
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = 0x8080808080808080ULL;
  const std::size_t start = size_;
  int j = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time first, each lane marked exactly.
  const __m128i lastControl = _mm_set1_epi8(0x0D);
  const __m128i lastLetter = _mm_set1_epi8(0x1F);
  const __m128i titleMark = _mm_set1_epi8(static_cast<char>(0x81));
  while (j + 16 <= length) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j));
    char* to = Extend(16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
    const auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, titleMark))));
    auto letters =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, lastLetter), v)));
    const int n = ends == 0 ? 16 : std::countr_zero(ends);
    letters &= (1u << n) - 1;
    while (letters != 0) {
      const int lane = std::countr_zero(letters);
      to[lane] = static_cast<char>(kTextBytes.out[static_cast<unsigned char>(data[j + lane])]);
      letters &= letters - 1;
    }
    j += n;
    if (n < 16) {
      size_ = start + static_cast<std::size_t>(j - from);
      return j;
    }
  }
  size_ = start + static_cast<std::size_t>(j - from);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (j + 8 <= length) {
      std::uint64_t w;
      std::memcpy(&w, data + j, sizeof w);
      char* to = Extend(8);
      std::memcpy(to, &w, sizeof w);
      const std::uint64_t title = w ^ (0x81 * kOnes);
      const std::uint64_t ends =
          ((w - 0x0E * kOnes) & ~w & kTops) | ((title - kOnes) & ~title & kTops);
      std::uint64_t letters = (w - 0x20 * kOnes) & ~w & kTops;
      const int n = ends == 0 ? 8 : std::countr_zero(ends) / 8;
      if (n < 8) letters &= (std::uint64_t{1} << (8 * n)) - 1;
      while (letters != 0) {
        const int lane = std::countr_zero(letters) / 8;
        to[lane] = static_cast<char>(kTextBytes.out[static_cast<unsigned char>(data[j + lane])]);
        letters &= letters - 1;
      }
      j += n;
      if (n < 8) {
        size_ = start + static_cast<std::size_t>(j - from);
        return j;
      }
    }
  }
  size_ = start + static_cast<std::size_t>(j - from);
  while (j < length && kTextBytes.plain[static_cast<unsigned char>(data[j])]) {
    *Extend(1) = static_cast<char>(kTextBytes.out[static_cast<unsigned char>(data[j])]);
    ++j;
  }
  return j;
}

void DocumentLines::Buffer::AppendBlanks(std::size_t n) {
  // Whole chunks; the last may run into the spare bytes past the end.
  char* at = Extend(n);
  for (std::size_t k = 0; k < n; k += sizeof kBlankChunk)
    std::memcpy(at + k, kBlankChunk, sizeof kBlankChunk);
}

void DocumentLines::Render(const char* data, int start, int length) {
  bool columns = false;
  bool centre = true;
  bool title = false;
  Buffer& out = out_;
  out.Clear();
  ends_.clear();
  // The line under construction is the text of out from lineStart on.
  std::size_t lineStart = 0;
  for (int i = std::clamp(start, 0, length); i < length && data[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    switch (c) {
      case 0x81:
        title = true;
        break;
      case 0x01:
      case 0x03:
      case 0x06:
        centre = false;
        break;
      case 0x02:
        centre = true;
        break;
      case 0x04:
      case 0x05:
      case 0x0C:
        break;
      case 0x07: {
        // A line of its own, before the text collected so far.
        centre = false;
        const std::size_t held = out.Size() - lineStart;
        char* at = out.Extend(kDashRow.size()) - held;
        if (held != 0) std::memmove(at + kDashRow.size(), at, held);
        std::memcpy(at, kDashRow.data(), kDashRow.size());
        lineStart += kDashRow.size();
        ends_.push_back(lineStart);
        break;
      }
      case 0x08: {
        // The count byte is part of the document only when the document goes on.
        const auto n = static_cast<unsigned char>(data[i + 1]);
        if (n == 0) break;
        ++i;
        if (columns) {
          *out.Extend(1) = kFieldDelimiter;
        } else {
          out.AppendBlanks(static_cast<std::size_t>(RunBlanks(n)));
        }
        break;
      }
      case 0x09:
      case 0x0A:
      case 0x0B:
        columns = true;
        break;
      case 0x0D: {
        const std::size_t held = out.Size() - lineStart;
        if (columns) {
          columns_.clear();
          PlaceColumnFields(out.View(lineStart, out.Size()), kFieldDelimiter, columns_);
          out.Truncate(lineStart);
          out.Append(columns_);
          columns = false;
        } else if ((centre || title) && held != 0 && out.Data()[lineStart] == ' ') {
          // The text without its leading blanks, centred.
          char* line = out.Data() + lineStart;
          std::size_t lead = 1;
          while (lead < held && line[lead] == ' ') ++lead;
          const std::size_t size = held - lead;
          const std::size_t blanks = size < kWidth ? (kWidth - size) / 2 : 0;
          if (blanks > lead) line = out.Extend(blanks - lead) - held;
          if (blanks != lead) std::memmove(line + blanks, line + lead, size);
          std::memset(line, ' ', blanks);
          out.Truncate(lineStart + blanks + size);
        }
        title = false;
        lineStart = out.Size();
        ends_.push_back(lineStart);
        break;
      }
      default: {
        // Text up to the next byte with a meaning of its own, device letters
        // included (as their Windows-1250 letters).
        i = out.AppendText(data, i, length) - 1;
        break;
      }
    }
  }
  // Text after the last line end is no line.
  out.Truncate(lineStart);
}


std::string RenderJournalText(std::string_view journalForm) {
  std::string text(journalForm);
  for (char& c : text) c = static_cast<char>(kDocumentBytes[static_cast<unsigned char>(c)]);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  DocumentLines lines;
  const std::size_t first = text.find('\0');
  std::size_t start = first == std::string::npos ? 0 : first + 1;
  while (start < text.size()) {
    lines.Render(text.data(), static_cast<int>(start), static_cast<int>(text.size()));
    lines.ForEach([&](std::string_view line) {
      out.append(line);
      out += "\r\n";
    });
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string JournalFormOfPrintedText(std::string_view printed) {
  constexpr char kEsc = '\x1B';
  constexpr char kSo = '\x0E';
  constexpr char kDc4 = '\x14';
  constexpr char kSub = '\x1A';
  constexpr char kSeparator = '\x07';
  constexpr char kColumns = '\x0A';
  std::string out;
  out.reserve(printed.size());
  const std::size_t n = printed.size();
  // Lines after a document's header end with LF, or CR LF, or CR alone,
  // whichever the answer uses throughout. Only with CR alone does a CR after
  // the header stand before anything but LF; an LF is then never a line
  // end but always the column-layout byte, also right after a CR.
  bool crOnly = false;
  bool body = false;  // after a header's mode mark 1
  for (std::size_t i = 0; i < n && !crOnly; ++i) {
    if (printed[i] == kEsc && i + 1 < n) {
      if (printed[i + 1] == '\x0C') body = false;
      if (printed[i + 1] == '\x01') body = true;
      ++i;
    } else if (body && printed[i] == '\r') {
      crOnly = i + 1 < n && printed[i + 1] != '\n';
    }
  }
  bool afterEnd = false;   // the last byte ended a line
  std::size_t blanks = 0;  // spelled-out blanks not yet written
  const auto flush = [&] {
    if (blanks == 1) {
      out += ' ';
      blanks = 0;
    }
    while (blanks > 0) {
      const std::size_t run = std::min<std::size_t>(blanks, kWidth);
      out += '\x08';
      out += static_cast<char>(run + 0x20);
      blanks -= run;
    }
  };
  const auto lineEnd = [&] {
    // Blanks that fill a line up to its end are text, not a gap between
    // fields.
    out.append(blanks, ' ');
    blanks = 0;
    out += '\r';
    afterEnd = true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char c = printed[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ') {
      ++blanks;
      afterEnd = false;
      continue;
    }
    if (u == 0xFF || c == kSub) continue;
    if (c == kEsc && i + 1 < n) {
      const char k = printed[i + 1];
      if (k == 'X') {
        // The logo: the blanks around it stay one run.
        ++i;
        continue;
      }
      if (k == kSeparator) {
        flush();
        out += kSeparator;
        i += 2;
        for (int box = 0; box < kWidth && i < n && (static_cast<unsigned char>(printed[i]) == 0xC4 ||
                                                    printed[i] == '-');
             ++box)
          ++i;
        if (i < n && printed[i] == '\r') ++i;
        if (i < n && printed[i] == '\n' && !crOnly) ++i;
        --i;
        afterEnd = true;
        continue;
      }
      if (static_cast<unsigned char>(k) < 0x20) {
        flush();
        out += k;
        ++i;
        afterEnd = false;
        continue;
      }
      continue;  // an escape the journal has no byte for
    }
    switch (c) {
      case '\r':
        lineEnd();
        if (i + 1 < n && printed[i + 1] == '\n' && !crOnly) ++i;
        break;
      case '\n': {
        // Right after a line end and followed by text: the column-layout
        // byte of the line; otherwise a line end (an empty line).
        const bool text = i + 1 < n && static_cast<unsigned char>(printed[i + 1]) >= 0x20 &&
                          static_cast<unsigned char>(printed[i + 1]) != 0xFF;
        if (crOnly || (afterEnd && text)) {
          flush();
          out += kColumns;
          afterEnd = false;
        } else {
          lineEnd();
        }
        break;
      }
      case kSo:
        flush();
        out += kColumns;
        afterEnd = false;
        break;
      case kDc4:
        break;
      default:
        flush();
        out += c;
        afterEnd = false;
        break;
    }
  }
  flush();
  return out;
}

}  // namespace journal
