#include "archive/Bufferstream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/Archiveconvert.h"
#include "archive/Archivefile.h"
#include "device/Charbuf.h"
#include "device/Dlz_decomp.h"
#include "jobs/Jobrecord.h"
#include "jobs/Saverowclass.h"
#include "journal/Documentlines.h"

namespace {

// The letters Ą Ć Ę Ł Ń Ó Ś Ź Ż of the device codes 0x0E..0x16, and
// ą ć ę ł ń ó ś ź ż of 0x17..0x1F, in Windows-1250.
constexpr unsigned char kDeviceLetters[18] = {165, 198, 202, 163, 209, 211, 140, 143, 175,
                                              185, 230, 234, 179, 241, 243, 156, 159, 191};
using journal::kDocumentBytes;
using journal::RunBlanks;

constexpr const char* kSkippedFile = "Pomini\xEAto nieczytelny plik archiwum: ";

// The first byte of [p, end) that is a, b or c, or end.
const char* FindAny(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    const __m128i wantC = _mm_set1_epi8(c);
    const auto hitsAt = [&](const char* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, wantA), _mm_cmpeq_epi8(v, wantB)),
                       _mm_cmpeq_epi8(v, wantC))));
    };
    for (; end - p >= 32; p += 32) {
      const unsigned hits = hitsAt(p) | hitsAt(p + 16) << 16;
      if (hits != 0) return p + std::countr_zero(hits);
    }
    if (end - p >= 16) {
      if (const unsigned hits = hitsAt(p); hits != 0) return p + std::countr_zero(hits);
      p += 16;
    }
    // The last bytes as the tail of a whole piece (bytes before p hold
    // none of them).
    if (p == end) return end;
    const unsigned hits = hitsAt(end - 16) >> (16 - (end - p));
    return hits != 0 ? p + std::countr_zero(hits) : end;
  }
#endif
  while (p < end && *p != a && *p != b && *p != c) ++p;
  return p;
}

bool IsControl(unsigned char c) { return c <= 0x0D; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Steps over the lead of a line: blanks, blank runs, codes 0x01..0x0C and
// bytes 0x80..0xFF; stops at NUL, CR or any other byte.
const unsigned char* SkipLead(const unsigned char* p) {
  for (;;) {
    const unsigned char c = *p;
    if (c == 0x08) {
      ++p;
      if (*p != 0) ++p;
    } else if (c == ' ' || (c >= 0x01 && c <= 0x0C) || c >= 0x80) {
      ++p;
    } else {
      return p;
    }
  }
}

}  // namespace

void RemovePointerAt(DynamicPtrArrayClass<FileDirType>& list, int index) { list.Delete(index); }

std::string UpperCp1250(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned char u = c;
    if (c >= 'a' && c <= 'z') {
      u = static_cast<unsigned char>(c - 32);
    } else if (c >= 0xE0 && c != 0xF7 && c != 0xFF) {
      u = static_cast<unsigned char>(c - 32);
    } else if (c == 0x9A || (c >= 0x9C && c <= 0x9F)) {
      u = static_cast<unsigned char>(c - 16);
    } else if (c == 0xB3) {
      u = 0xA3;
    } else if (c == 0xB9) {
      u = 0xA5;
    } else if (c == 0xBE) {
      u = 0xBC;
    } else if (c == 0xBF) {
      u = 0xAF;
    }
    ch = static_cast<char>(u);
  }
  return out;
}

BufferStreamClass::BufferStreamClass(std::string directory, PrinterRDORepType* job,
                                     const DynamicPtrArrayClass<FileDirType>* records)
    : directory_(std::move(directory)), job_(job), records_(records) {}

BufferStreamClass::~BufferStreamClass() = default;

unsigned char BufferStreamClass::Fold(unsigned char c) {
  if (c >= 0x0E && c <= 0x1F) return kDeviceLetters[(c - 0x0E) % 9];
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  return c;
}

bool BufferStreamClass::LoadNextFile() {
  if (currentFile > lastFile || records_ == nullptr || records_->Empty()) return false;
  documentStart = documentEnd = 0;
  const int index = std::clamp(currentFile, 0, records_->Count() - 1);
  ++currentFile;
  const FileDirType* record = records_->At(index);
  text.Clear();
  iBuffer raw;
  if (!ReadArchiveFile(directory_ + record->fileName, raw)) {
    text.Clear();
    const std::string line = kSkippedFile + record->fileName;
    if (onSkippedFile) {
      onSkippedFile(line);
    } else if (rowSink != nullptr) {
      rowSink->AddLine(line);
    }
    return false;
  }
  // Mode mark 0 starts a title line and a form feed ends a document: the
  // decoder writes every NUL as 0x81 and every form feed as a NUL.
  DLZ_DecompClass decoder(&raw, &text);
  if (decoder.DecompressMapped(kDocumentBytes.data()) < 0) {
    // No compressed stream (the copy's closing printout): plain text. The
    // end bytes the module closes a file with are no text, and its last
    // line ends like every other, so that it is shown too.
    std::string_view plain = raw.View();
    while (!plain.empty() && (plain.back() == '\xFF' || plain.back() == '\x1A')) plain.remove_suffix(1);
    text.Clear();
    text.Append(plain);
    text.MazoviaToCp1250();
    text.DeviceToCp1250();
    if (lineTable != nullptr) {
      lineTable->SetRawTextFlag(1);
      lineTable->RawText().Clear();
      lineTable->RawText().Append(text.View());
    }
    if (!text.Empty() && text.View().back() != '\r' && text.View().back() != '\n') text.AppendChar('\r');
    auto* bytes = reinterpret_cast<unsigned char*>(text.Data());
    for (std::size_t i = 0, n = text.Size(); i < n; ++i) bytes[i] = kDocumentBytes[bytes[i]];
  }
  if (text.Empty()) return true;
  // The last line ends with CR, unless the text ends at a form feed (no
  // document follows it then).
  const char last = text.View().back();
  if (text.Length() > 100 && last != '\r' && last != '\0') text.AppendChar('\r');
  const char* nul = static_cast<const char*>(std::memchr(text.Data(), 0, text.Size()));
  documentStart = nul == nullptr ? 0 : static_cast<int>(nul - text.Data()) + 1;
  FindDocumentEnd();
  return true;
}

void BufferStreamClass::FindDocumentEnd() {
  const int length = text.Length();
  if (documentStart >= length) {
    documentEnd = length;
    return;
  }
  const char* from = text.Data() + documentStart;
  const char* nul = static_cast<const char*>(std::memchr(from, 0, length - documentStart));
  documentEnd = nul == nullptr ? length : static_cast<int>(nul - text.Data()) + 1;
}

int BufferStreamClass::SendDocument() {
  int total = 0;
  // The job's character count is kept in chars_ while a document is sent
  // (only this thread writes it) and published at the document's end.
  chars_ = job_ != nullptr ? job_->charCount.load() : 0;
  const std::int64_t limit =
      job_ != nullptr ? job_->outputLimit : std::numeric_limits<std::int64_t>::max();
  // Lines are shown only when there is a window to show them.
  const bool show =
      job_ != nullptr && job_->showCollectedLines && job_->owner != nullptr && rowSink != nullptr;
  std::int32_t widest = job_ != nullptr ? job_->widestLine : 0;
  lines_.ForEach([&](std::string_view line) {
    const int length = static_cast<int>(line.size());
    total += length;
    if (job_ == nullptr || chars_ < limit) {
      if (lineTable != nullptr && !lineTable->Full())
        lineTable->AddLine(line.substr(0, CharBufClass::kRowSize - 1));
      if (show) rowSink->AddRow(line, true);
      chars_ += length;
      widest = std::max(widest, length);
    }
    if (outputFile != nullptr) {
      outputFile->append(line);
      outputFile->append("\r\n");
    }
  });
  if (job_ != nullptr) job_->widestLine = widest;
  FinishDocument();
  return total;
}

int BufferStreamClass::RenderDocument() {
  lines_.Render(text.Data(), documentStart, text.Length());
  return SendDocument();
}

void BufferStreamClass::FinishDocument() {
  if (job_ != nullptr) job_->charCount = static_cast<std::int32_t>(chars_);
  stopped_ = job_ != nullptr && outputFile == nullptr &&
             job_->charCount > static_cast<std::int64_t>(job_->outputLimit);
}

bool BufferStreamClass::ClampRange(int& first, int& last) const {
  if (records_ == nullptr || records_->Empty()) return false;
  const int top = records_->Count() - 1;
  first = std::clamp(first, 0, top);
  last = std::clamp(last, 0, top);
  if (first > last) first = last;
  return true;
}

template <class Visit>
void BufferStreamClass::Walk(int first, int last, bool abortable, Visit visit) {
  stopped_ = false;
  if (!ClampRange(first, last)) return;
  firstFile = first;
  lastFile = last;
  currentFile = first;
  while (currentFile <= lastFile) {
    const FileDirType* record = records_->At(currentFile);
    if (!includeClosingRecords && record != nullptr && (record->flag & kClosingRecordFlag) != 0) {
      ++currentFile;
      continue;
    }
    if (!LoadNextFile()) continue;
    const int length = text.Length();
    while (documentStart < length) {
      // An empty document (two form feeds in a row, or the end of the text
      // right after a form feed) is no document. A visit that reaches the
      // document's end on its way leaves documentEnd set.
      if (text.Data()[documentStart] != 0) {
        documentEnd = -1;
        const bool goOn = visit();
        if (documentEnd < 0) FindDocumentEnd();
        if (!goOn) return;
        if (stopped_) return;
        if (abortable && job_ != nullptr && job_->abort) return;
      } else {
        FindDocumentEnd();
      }
      documentStart = documentEnd;
    }
  }
}

int BufferStreamClass::RenderRange(int first, int last) {
  int rendered = 0;
  Walk(first, last, false, [&] {
    RenderDocument();
    ++rendered;
    return true;
  });
  return rendered;
}

int BufferStreamClass::LineLength(const char* line) {
  int n = 0;
  while (!IsControl(static_cast<unsigned char>(line[n]))) ++n;
  return n;
}

std::int32_t BufferStreamClass::ParseSigned(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::int64_t value = 0;
  for (; IsDigit(static_cast<unsigned char>(*p)); ++p) {
    if (value < 10000000000LL) value = value * 10 + (*p - '0');
  }
  // Numbers beyond 32 bits wrap as they would in 32-bit arithmetic.
  auto wrapped = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
  if (negative) wrapped = 0u - wrapped;
  return static_cast<std::int32_t>(wrapped);
}

bool BufferStreamClass::MatchPattern(const char* line, std::string_view pattern) {
  if (pattern.empty()) return true;
  const unsigned char* p = SkipLead(reinterpret_cast<const unsigned char*>(line));
  for (; !IsControl(*p); ++p) {
    std::size_t k = 0;
    for (; k < pattern.size(); ++k) {
      const unsigned char t = p[k];
      if (IsControl(t)) return false;
      if (Fold(t) != static_cast<unsigned char>(pattern[k])) break;
    }
    if (k == pattern.size()) return true;
  }
  return false;
}

bool BufferStreamClass::MatchPrefix(const char* line, std::string_view pattern) {
  if (pattern.empty()) return true;
  const unsigned char* p = SkipLead(reinterpret_cast<const unsigned char*>(line));
  std::size_t k = 0;
  for (;; ++p) {
    const unsigned char c = *p;
    if (c == 0) return false;
    if (IsControl(c) && k == pattern.size()) return true;
    if (c == 0x08) {
      // A blank run and its count byte are one unit.
      if (p[1] != 0) ++p;
      continue;
    }
    if ((c >= 0x01 && c <= 0x0C) || c >= 0x80) continue;
    if (c == 0x0D) return false;
    if (k == pattern.size()) {
      if (c != ' ') return false;
      continue;
    }
    if (Fold(c) != static_cast<unsigned char>(pattern[k])) return false;
    ++k;
  }
}

int BufferStreamClass::FindByNumber(int first, int last, char mark, std::int32_t number,
                                    const char* type) {
  int rendered = 0;
  bool qualifies = false;
  const std::string_view wanted = type == nullptr ? std::string_view() : std::string_view(type);
  Walk(first, last, true, [&] {
    const char* p = text.Data() + documentStart;
    for (; *p != 0; ++p) {
      if (type != nullptr && *p == kTitleMark) {
        qualifies = MatchPattern(p + 1, wanted);
        p += LineLength(p + 1);
        continue;
      }
      if (*p != mark) continue;
      if (type != nullptr && !qualifies) break;
      if (ParseSigned(p + 1) == number) {
        RenderDocument();
        ++rendered;
      }
      break;
    }
    return true;
  });
  return rendered;
}

bool BufferStreamClass::InvoiceVatMatches(const char*& p, int vat) const {
  // The rate stands on the line after the goods line, from its 23rd column.
  const char* q = p;
  while (*q != 0 && *q != '\r') ++q;
  if (*q == 0) return false;
  int columns = 0;
  while (columns < 23 && *q != 0) {
    if (*q == '\x08') {
      if (q[1] == 0) break;
      columns += RunBlanks(static_cast<unsigned char>(q[1]));
      q += 2;
    } else {
      ++columns;
      ++q;
    }
  }
  bool match = false;
  for (; *q != 0 && *q != '\r'; ++q) {
    const auto c = static_cast<unsigned char>(*q);
    if (vat >= 'A' && vat <= 'G') {
      if (c == vat) {
        match = true;
        break;
      }
      continue;
    }
    if (IsDigit(c)) {
      int value = c - '0';
      if (IsDigit(static_cast<unsigned char>(q[1]))) value = value * 10 + (q[1] - '0');
      match = value == vat;
      break;
    }
    if (c == 'Z' || c == 'z') {
      match = (q[1] == 'W' || q[1] == 'w') && vat == kExemptVat;
      break;
    }
  }
  while (*q != 0 && *q != '\r') ++q;
  p = q == p ? p : q - 1;
  return match;
}

bool BufferStreamClass::ReceiptVatMatches(const char* p, int vat) const {
  const char* q = p + LineLength(p);
  while (*q != 0 && *q != '\r' && !IsDigit(static_cast<unsigned char>(*q))) {
    q += (*q == '\x08' && q[1] != 0) ? 2 : 1;
  }
  if (!IsDigit(static_cast<unsigned char>(*q))) return false;
  unsigned char letter = 0;
  while (*q != 0 && *q != '\r') {
    if (*q == '\x08' && q[1] != 0) {
      q += 2;
      continue;
    }
    if (IsLetter(static_cast<unsigned char>(*q))) letter = static_cast<unsigned char>(*q);
    ++q;
  }
  return *q == '\r' && letter != 0 && letter == vat;
}

int BufferStreamClass::FindDocument(int first, int last, char mark, std::string_view pattern,
                                    bool firstMatchOnly, const char* type, int vat) {
  int rendered = 0;
  bool qualifies = false;
  const std::string_view wanted = type == nullptr ? std::string_view() : std::string_view(type);
  const bool invoice = wanted.find("FAKTURA") != std::string_view::npos;
  const bool fragment = !pattern.empty() && pattern.front() >= 1 && pattern.front() <= 9;
  if (fragment) pattern.remove_prefix(1);
  // With a type, a title byte only sets the type state and is no match.
  const bool marksTitles = type != nullptr && mark == kTitleMark;
  Walk(first, last, true, [&] {
    const char* const textEnd = text.Data() + text.Length();
    const char* p = text.Data() + documentStart;
    bool renderedHere = false;
    // The type state follows the last title line before each mark: the
    // walk to the next mark notes the last title on the way, and the title
    // is read when the mark (or the document's end) is reached.
    const char* title = nullptr;
    auto readTitle = [&] {
      if (title != nullptr) qualifies = MatchPattern(title + 1, wanted);
      title = nullptr;
    };
    for (;;) {
      // The next mark, or the document's end (its NUL, or the text's end).
      const char* m = nullptr;
      if (marksTitles) {
        // Only the last title of the document counts.
        const void* nul = std::memchr(p, 0, static_cast<std::size_t>(textEnd - p));
        m = nul == nullptr ? textEnd : static_cast<const char*>(nul);
        title = static_cast<const char*>(memrchr(p, kTitleMark, static_cast<std::size_t>(m - p)));
      } else if (type == nullptr) {
        m = FindAny(p, textEnd, mark, mark, '\0');
      } else {
        for (m = FindAny(p, textEnd, mark, kTitleMark, '\0'); m != textEnd && *m == kTitleMark;
             m = FindAny(m + 1, textEnd, mark, kTitleMark, '\0'))
          title = m;
      }
      if (m == textEnd || *m == 0) {
        readTitle();
        documentEnd = static_cast<int>(m - text.Data()) + (m == textEnd ? 0 : 1);
        break;
      }
      readTitle();
      p = m;
      if (type != nullptr && !qualifies) {
        ++p;
        continue;
      }
      const bool named = fragment ? MatchPattern(p + 1, pattern) : MatchPrefix(p + 1, pattern);
      bool hit = named;
      if (named && vat != kNoVat) {
        hit = invoice ? InvoiceVatMatches(p, vat) : ReceiptVatMatches(p + 1, vat);
      }
      ++p;
      if (!hit) continue;
      // A document with several matching lines goes out once for each; its
      // lines are rendered the first time and sent again after that.
      if (renderedHere) {
        SendDocument();
      } else {
        RenderDocument();
        renderedHere = true;
      }
      ++rendered;
      if (stopped_ || firstMatchOnly) break;
    }
    return true;
  });
  return rendered;
}
