// Look-ups of the period report in the work files that the report preparation
// and the device workers leave behind: the copy's opening and closing data,
// the date of a currency change and the date of a VAT-rate change.
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/Convertcodepagesk.h"
#include "device/Ibuffer.h"
#include "report/Buildperiodreport.h"

namespace {

constexpr char kFill = '\xFF';

// The file read byte by byte from its start. The last byte of the file is
// never handed out (the look-ups stop when all bytes but the last have been
// consumed); reads past that give 0xFF when the caller asks for bytes that
// belong to a found record.
class ByteStream {
 public:
  explicit ByteStream(const std::string& path) { ok_ = data_.LoadFromFile(path); }
  bool Ok() const { return ok_; }
  bool Next(unsigned char& c) {
    if (pos_ + 1 >= data_.Size()) return false;
    c = static_cast<unsigned char>(data_.Data()[pos_++]);
    return true;
  }
  char NextOrFill() {
    unsigned char c = 0;
    return Next(c) ? static_cast<char>(c) : kFill;
  }

 private:
  iBuffer data_;
  std::size_t pos_ = 0;
  bool ok_ = false;
};

// A keyword matched in file order; the byte that breaks a partial match is
// consumed with it and does not start a new match.
class StreamMatch {
 public:
  explicit StreamMatch(std::string key) : key_(std::move(key)) {}
  bool Feed(unsigned char c) {
    if (key_.empty()) return false;
    if (c == static_cast<unsigned char>(key_[matched_])) {
      if (++matched_ == key_.size()) {
        matched_ = 0;
        return true;
      }
    } else {
      matched_ = 0;
    }
    return false;
  }

 private:
  std::string key_;
  std::size_t matched_ = 0;
};

// Feeds the stream to the matcher until it matches; false at the end.
bool SeekKey(ByteStream& in, StreamMatch& key) {
  unsigned char c = 0;
  while (in.Next(c)) {
    if (key.Feed(c)) return true;
  }
  return false;
}

// Feeds the stream up to the n-th match of the keyword (from 1); false when
// the file ends first or n is below 1.
bool SeekNth(ByteStream& in, std::string_view key, int n) {
  if (n < 1) return false;
  StreamMatch match{std::string(key)};
  for (int seen = 0; seen < n; ++seen) {
    if (!SeekKey(in, match)) return false;
  }
  return true;
}

// "prefix" followed by the four-digit report number of columns 36..39.
std::string NumberKey(const char* prefix, std::string_view numberLine) {
  std::string key = prefix;
  for (std::size_t i = 36; i < 40; ++i) key += i < numberLine.size() ? numberLine[i] : '\0';
  return key;
}

// The position at which a run of 40 bytes other than blank, CR and LF (and
// '-' when dashBreaks) first completes within the first `limit` bytes, or -1.
int FirstFullRun(const std::vector<char>& buf, std::size_t limit, bool dashBreaks) {
  int run = 0;
  for (std::size_t i = 0; i < limit && i < buf.size(); ++i) {
    const char c = buf[i];
    if (c == ' ' || c == '\r' || c == '\n' || (dashBreaks && c == '-')) {
      run = 0;
    } else if (++run == 40) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

bool ConvertCodePage_SK::ReadCopyOpening(const std::string& path, CopyClosingData& data) const {
  data.copyNumber.fill('\0');
  data.openingDate.fill('\0');
  data.openingTime.fill('\0');
  ByteStream in(path);
  if (!in.Ok()) return false;
  StreamMatch key("OTWARCIE KOPII ELEKTRONICZNEJ NR: ");
  std::vector<char> work(3200);
  while (SeekKey(in, key)) {
    for (char& c : data.copyNumber) c = in.NextOrFill();
    for (char& c : work) c = in.NextOrFill();
    // The date begins the line above the first full 40-column line, the time
    // ends it; a run that completes too early to have a line above it (nothing
    // before the record may be read) finds neither.
    const int dateRun = FirstFullRun(work, 2200, false);
    const bool dateFound = dateRun >= 81;
    if (dateFound) std::memcpy(data.openingDate.data(), &work[dateRun - 81], 10);
    const int timeRun = FirstFullRun(work, work.size(), true);
    const bool timeFound = timeRun >= 46;
    if (timeFound) std::memcpy(data.openingTime.data(), &work[timeRun - 46], 5);
    if (dateFound && timeFound) return true;
  }
  return false;
}

bool ConvertCodePage_SK::ReadCopyClosing(const std::string& path, CopyClosingData& data) const {
  data.closingSignature.fill('\0');
  data.readOnlyDateTime.fill('\0');
  iBuffer file;
  if (!file.LoadFromFile(path)) return false;
  char head[100] = {};
  std::memcpy(head, file.Data(), std::min<std::size_t>(sizeof head, file.Size()));
  std::memcpy(data.readOnlyDateTime.data(), head + 23, 17);
  std::memcpy(data.closingSignature.data(), head + 40, 40);
  return true;
}

std::string ConvertCodePage_SK::FindActivationDate(const std::string& path,
                                                   std::string_view numberLine) const {
  std::string change(20, kFill);
  ByteStream in(path);
  StreamMatch key(NumberKey("Nr ", numberLine));
  if (!SeekKey(in, key)) return change;
  StreamMatch activation("Data aktywacji");
  if (!SeekKey(in, activation)) return change;
  char capture[40];
  for (char& c : capture) c = in.NextOrFill();
  std::memcpy(&change[1], capture + 10, 16);
  return change;
}

std::string ConvertCodePage_SK::FindCurrencyForReport(const std::string& path,
                                                      std::string_view numberLine) const {
  std::string change(20, kFill);
  ByteStream in(path);
  StreamMatch key(NumberKey("NR ", numberLine));
  if (!SeekKey(in, key)) return change;
  char capture[100];
  for (char& c : capture) c = in.NextOrFill();
  change[0] = ' ';
  std::memcpy(&change[1], capture + 32, 10);
  change[11] = ' ';
  std::memcpy(&change[12], capture + 80, 5);
  return change;
}

bool ConvertCodePage_SK::FindVatRateChange(const std::string& path, int n,
                                           std::uint8_t layoutVariant,
                                           char (&changeDate)[10]) const {
  ByteStream in(path);
  if (!SeekNth(in, "RAPORT FISKALNY", n)) return false;
  // The bytes after the title go into a window of which the last 200 are kept
  // whenever it reaches 800, so the date can be found up to 100 bytes back.
  StreamMatch keyword("Zmiana stawek PTU");
  std::vector<char> window;
  window.reserve(1000);
  unsigned char c = 0;
  while (in.Next(c)) {
    window.push_back(static_cast<char>(c));
    if (keyword.Feed(c)) {
      const long w = static_cast<long>(window.size());
      const long from = layoutVariant == 1 ? w - 100 : w - 89;
      std::fill(std::begin(changeDate), std::end(changeDate), kFill);
      for (long k = 0; k < 10; ++k) {
        if (from + k >= 0) changeDate[k] = window[static_cast<std::size_t>(from + k)];
      }
      return true;
    }
    if (window.size() >= 800) window.erase(window.begin(), window.end() - 200);
  }
  return false;
}

bool ConvertCodePage_SK::FindDailySignature(const std::string& path, int n,
                                            char (&changeDate)[10]) const {
  ByteStream in(path);
  if (!SeekNth(in, "SHA1 DANYCH DOB", n)) return false;
  StreamMatch dashes(std::string(40, '-'));
  if (!SeekKey(in, dashes)) return false;
  for (int k = 0; k < 3; ++k) in.NextOrFill();
  for (char& d : changeDate) d = in.NextOrFill();
  return true;
}
