/*
 * Finds a daily report's number line by its shape in any byte form of journal text, reads its
 * number and date position, and parses printed amounts into hundredths. FindReportNumber locates
 * the number, and ReportDateOf then steps back from it over the same blank run to the date.
 * ByteReader serves bytes from a block buffer that Fill refills on demand, and WriteWithoutFiller
 * copies bytes while dropping each 0xFF.
 */
#include "journal/Journaltext.h"

namespace journal {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the 23 blanks of a number line end just before `nr` ("Nr ").
bool BlankRunBefore(std::string_view text, std::size_t nr) {
  // In the journal form the 23 blanks are the two bytes 0x08 0x37: RunBlanks(0x37) gives 0x37 -
  // 0x20 = 23.
  if (nr >= 2 && text[nr - 2] == '\x08' && text[nr - 1] == '\x37') return true;
  if (nr < 23) return false;
  for (std::size_t i = nr - 23; i < nr; ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

}  // namespace

std::size_t FindReportNumber(std::string_view text, std::size_t from, std::size_t end) {
  if (end > text.size()) end = text.size();
  for (std::size_t at = text.find("Nr ", from); at != std::string_view::npos && at < end;
       at = text.find("Nr ", at + 1)) {
    // Searching on from at + 1 means a failed "Nr " does not hide one that starts inside it.
    if (at + 3 < text.size() && IsDigit(text[at + 3]) && BlankRunBefore(text, at)) return at + 3;
  }
  return std::string_view::npos;
}

std::size_t ReportDateOf(std::string_view text, std::size_t number) {
  if (number < 3) return std::string_view::npos;
  const std::size_t nr = number - 3;
  std::size_t run = 0;
  // Example, spelled-out form: number 36 gives nr 33, run 10 and date 0; in the journal form the
  // run takes two bytes instead of 23.
  if (nr >= 2 && nr <= text.size() && text[nr - 2] == '\x08' && text[nr - 1] == '\x37') {
    run = nr - 2;
  } else if (nr >= 23) {
    run = nr - 23;
  } else {
    return std::string_view::npos;
  }
  return run >= 10 ? run - 10 : std::string_view::npos;
}

int ReportNumberValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  // substr stops at the text's end, so at most four characters are read: "0123" gives 123.
  std::string_view s = text.substr(at, 4);
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int v = 0;
  while (i < s.size() && IsDigit(s[i])) v = v * 10 + (s[i++] - '0');
  return negative ? -v : v;
}

std::size_t ReadAmount(std::string_view text, std::int64_t* value) {
  *value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= text.size() || !IsDigit(text[i])) return 0;
  std::int64_t whole = 0;
  const auto threeDigits = [&](std::size_t at) {
    return at + 3 <= text.size() && IsDigit(text[at]) && IsDigit(text[at + 1]) &&
           IsDigit(text[at + 2]) && (at + 3 == text.size() || !IsDigit(text[at + 3]));
  };
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      // The cap keeps whole * 100 + cents within int64; digits past it are still consumed.
      if (whole < INT64_MAX / 100 / 10) whole = whole * 10 + (text[i] - '0');
      ++i;
    } else if ((text[i] == ' ' || text[i] == '.') && threeDigits(i + 1)) {
      ++i;  // a thousands separator
    } else {
      break;
    }
  }
  std::int64_t cents = 0;
  // Without ',' and exactly two digits the amount is whole units: "12" gives 1200.
  if (i + 2 < text.size() && text[i] == ',' && IsDigit(text[i + 1]) && IsDigit(text[i + 2])) {
    cents = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
    i += 3;
  }
  *value = (whole * 100 + cents) * (negative ? -1 : 1);
  return i;
}

ByteReader::ByteReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}

ByteReader::~ByteReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool ByteReader::Fill(std::size_t want) {
  if (buf_.size() - pos_ >= want) return true;
  if (eof_ || file_ == nullptr) return false;
  // Moving the unread bytes to the front keeps pos_ at 0, so Peek indexes from the next byte and
  // the buffer does not keep what was already read.
  buf_.erase(0, pos_);
  pos_ = 0;
  constexpr std::size_t kBlock = 1 << 16;
  while (!eof_ && buf_.size() < want) {
    const std::size_t old = buf_.size();
    buf_.resize(old + kBlock);
    const std::size_t n = std::fread(buf_.data() + old, 1, kBlock, file_);
    buf_.resize(old + n);
    // A short read is taken as the end of the file.
    if (n < kBlock) eof_ = true;
  }
  return buf_.size() >= want;
}

int ByteReader::Get() {
  if (!Fill(1)) return -1;
  return static_cast<unsigned char>(buf_[pos_++]);
}

int ByteReader::Peek(std::size_t i) {
  if (i >= kMaxPeek || !Fill(i + 1)) return -1;
  return static_cast<unsigned char>(buf_[pos_ + i]);
}

void WriteWithoutFiller(std::FILE* f, std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\xFF', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start) std::fwrite(bytes.data() + start, 1, end - start, f);
    // Starting one past the found position skips the 0xFF itself.
    start = end + 1;
  }
}

}  // namespace journal
