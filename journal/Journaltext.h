// Shared pieces of the journal text readers: the keywords by which documents
// and daily reports are found, the reading of a daily report's number line,
// amounts as the devices print them, and bounded readers over files.
//
// Journal text comes in three byte forms: the journal form the module stores
// (blank runs as 0x08 n, device letters 0x0E..0x1F), the printer form, and
// decoded Windows-1250 text. Every reader here checks each access against the
// end of its text, whatever the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace journal {

// ---- Keywords -----------------------------------------------------------------

inline constexpr std::string_view kDailyReportTitle = "RAPORT FISKALNY DOBOWY";
inline constexpr std::string_view kFiscalReport = "RAPORT FISKALNY ";
inline constexpr std::string_view kSignaturePhrase = "SHA1 DANYCH DOBOWYCH";
inline constexpr std::string_view kRamReset = "ZEROWANIE RAM ";
// "SUMA NALEŻNOŚCI" in Windows-1250 and with the device's letter codes.
inline constexpr std::string_view kSumDue =
    "SUMA NALE\xAFNO\x8C"
    "CI";
inline constexpr std::string_view kSumDueDevice =
    "SUMA NALE\x16NO\x14"
    "CI";
// "ILOŚĆ FAKTUR".
inline constexpr std::string_view kInvoiceCount = "ILO\x8C\xC6 FAKTUR";

// Bytes of a signed daily report that follow its signature phrase: the line
// end, the 40 digits and the rest of the signature line.
inline constexpr std::size_t kSignatureTail = 46;

// ---- The number line of a daily report -----------------------------------------

// A daily report's number line is the date (10 characters), 23 blanks, "Nr "
// and the number in four digits: the number stands in columns 36..39. The 23
// blanks are a blank run 0x08 0x37 in the journal form and spelled out in the
// other forms. Both orders of a report (the VAT-rate table before or after
// this line) are read alike, because the line is found by its shape.
//
// The index of the four number characters of the first number line that
// starts its "Nr " in [from, end) of text, or npos.
std::size_t FindReportNumber(std::string_view text, std::size_t from, std::size_t end);
// The index of the date of the number line whose number characters stand at
// `number`, or npos when the 10 bytes before the blank run are not there.
std::size_t ReportDateOf(std::string_view text, std::size_t number);
// The decimal value of the (up to) four characters at `at`, as the C
// library's conversion reads them (leading blanks, a sign, digits); 0 when
// none.
int ReportNumberValue(std::string_view text, std::size_t at);

// ---- Amounts -----------------------------------------------------------------

// An amount as printed: optional sign, digits grouped by thousands with a
// blank or a '.' ("1 234,56", "1.234,56", "1234,56"), a ',' and the
// hundredths. Leading blanks are skipped. Stores the value in hundredths and
// returns the characters read; 0 (and *value 0) when no amount stands there.
// A '.' that is followed by other than three digits ends the amount; so does
// a blank that is not followed by three digits.
std::size_t ReadAmount(std::string_view text, std::int64_t* value);

// ---- Files -------------------------------------------------------------------

// A file read through a block buffer with a few bytes of look-ahead.
class ByteReader {
 public:
  explicit ByteReader(const std::string& path);
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The next byte (0..255), or -1 at the end.
  int Get();
  // The byte i places ahead of the next one (0: the next), or -1 beyond the
  // end; i below kMaxPeek.
  int Peek(std::size_t i);
  static constexpr std::size_t kMaxPeek = 256;

 private:
  bool Fill(std::size_t want);
  std::FILE* file_ = nullptr;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

// Calls visit(view, at) for every place where `pattern` begins in the file,
// in order. The view holds at least `ahead` bytes after the pattern (fewer
// only at the end of the file) and up to `behind` bytes before `at` (fewer
// only at its start). visit returns how far past `at` the search goes on
// (at most pattern.size() + ahead; 0 stops). False when the file cannot be
// opened.
template <typename Visit>
bool ForEachMatch(const std::string& path, std::string_view pattern, std::size_t behind,
                  std::size_t ahead, Visit&& visit);

// Writes bytes to a file opened by the caller, leaving out every 0xFF.
void WriteWithoutFiller(std::FILE* f, std::string_view bytes);

}  // namespace journal

// ---- Template body -------------------------------------------------------------

namespace journal {

template <typename Visit>
bool ForEachMatch(const std::string& path, std::string_view pattern, std::size_t behind,
                  std::size_t ahead, Visit&& visit) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  constexpr std::size_t kChunk = 1 << 16;
  const std::size_t need = pattern.size() + ahead;
  std::string buf;
  std::size_t from = 0;
  bool eof = false;
  while (true) {
    if (!eof && buf.size() - from < need + kChunk) {
      const std::size_t drop = from > behind ? from - behind : 0;
      buf.erase(0, drop);
      from -= drop;
      const std::size_t old = buf.size();
      buf.resize(old + kChunk);
      const std::size_t n = std::fread(buf.data() + old, 1, kChunk, f);
      buf.resize(old + n);
      if (n < kChunk) eof = true;
      continue;
    }
    const std::string_view view(buf);
    const std::size_t at = pattern.empty() ? std::string_view::npos : view.find(pattern, from);
    if (at == std::string_view::npos) {
      if (eof) break;
      // Keep the bytes that may begin a pattern cut by the end of the buffer.
      const std::size_t tail = buf.size() >= pattern.size() ? buf.size() - pattern.size() + 1 : 0;
      if (tail > from) from = tail;
      continue;
    }
    if (!eof && at + need > buf.size()) {
      from = at;
      continue;
    }
    const std::size_t step = visit(view, at);
    if (step == 0) break;
    from = at + step < buf.size() ? at + step : buf.size();
  }
  std::fclose(f);
  return true;
}

}  // namespace journal
