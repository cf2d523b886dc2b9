// The probes and whole-file scans of the period report prepared from a
// fiscal printer's own report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"
#include "journal/Passstream.h"
#include "platform/WorkDir.h"

namespace journal {

char CopyClosingDateTime[20];
char CopyClosingSignature[40];
char CopyOpeningNumber[6];
char CopyOpeningDate[10];
char CopyOpeningTime[5];
std::uint8_t CopyClosed;

namespace {

std::string Work(const char* name) { return platform::WorkFile(name).string(); }

// The head of a file: at most `limit` bytes from its start, never its last
// byte; places past the bytes read are zero, so a keyword matches only
// wholly inside them.
class Head {
 public:
  Head(const std::string& path, std::size_t limit) : bytes_(limit + 64, '\0') {
    const long size = pass::FileSize(path);
    if (size < 0) return;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    const std::size_t want = std::min(limit, size > 0 ? static_cast<std::size_t>(size) - 1 : 0);
    read_ = std::fread(bytes_.data(), 1, want, f);
    std::fclose(f);
  }
  // The first start position not above `lastStart` where key lies wholly
  // inside the bytes read, from `from` on; npos when none.
  std::size_t Find(std::string_view key, std::size_t lastStart, std::size_t from = 0) const {
    for (std::size_t p = from; p <= lastStart && p + key.size() <= read_; ++p) {
      if (std::string_view(bytes_).compare(p, key.size(), key) == 0) return p;
    }
    return std::string::npos;
  }
  std::string_view View() const { return std::string_view(bytes_).substr(0, read_); }
  // n bytes from p, zero beyond the bytes read.
  void Copy(char* to, std::size_t p, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) to[i] = p + i < read_ ? bytes_[p + i] : '\0';
  }

 private:
  std::string bytes_;
  std::size_t read_ = 0;
};

constexpr std::size_t kHeadLimit = 999;
constexpr std::size_t kLastStart = 997;

bool WriteHeader(std::string_view bytes) {
  std::FILE* f = std::fopen(Work("C:\\LastHeaderFile.txt").c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

// Feeds every byte of a file, its last byte included; false when it cannot
// be opened.
template <typename Visit>
bool ForEachByte(const std::string& path, Visit&& visit) {
  ByteReader r(path);
  if (!r.IsOpen()) return false;
  for (int b = r.Get(); b >= 0; b = r.Get()) visit(static_cast<unsigned char>(b));
  return true;
}

}  // namespace

bool ConvertCodePage_SK::MatchesReportRange(const std::string& path, int first, int last) const {
  const Head head(path, kHeadLimit);
  const std::size_t p = head.Find("Nr. raportu od:", kLastStart);
  if (p == std::string::npos) return false;
  char numbers[8];
  head.Copy(numbers, p + 17, 4);
  head.Copy(numbers + 4, p + 27, 4);
  const std::string_view view(numbers, 8);
  // Each number is its own four bytes: the reading stops at their end.
  return ReportNumberValue(view.substr(0, 4), 0) == first &&
         ReportNumberValue(view.substr(4, 4), 0) == last;
}

bool ConvertCodePage_SK::IsReadOnlyCopy(const std::string& path) const {
  return Head(path, kHeadLimit).Find("TYLKO DO ODCZYT", kLastStart) != std::string::npos;
}

bool ConvertCodePage_SK::ExtractReadOnlyData(const std::string& path) const {
  const Head head(path, kHeadLimit);
  for (std::size_t p = head.Find("DATA I GODZINA ", kLastStart); p != std::string::npos;
       p = head.Find("DATA I GODZINA ", kLastStart, p + 1)) {
    if (!WriteHeader(head.View().substr(0, p))) return false;
  }
  std::memset(CopyClosingDateTime, 0, sizeof CopyClosingDateTime);
  std::memset(CopyClosingSignature, 0, sizeof CopyClosingSignature);
  std::memset(CopyOpeningNumber, 0, sizeof CopyOpeningNumber);
  std::memset(CopyOpeningDate, 0, sizeof CopyOpeningDate);
  std::memset(CopyOpeningTime, 0, sizeof CopyOpeningTime);
  const std::size_t p = head.Find("TYLKO DO ODCZYT", kLastStart);
  if (p == std::string::npos) return false;
  head.Copy(CopyClosingDateTime, p + 23, 17);
  head.Copy(CopyClosingSignature, p + 73, 40);
  head.Copy(CopyOpeningNumber, p + 150, 6);
  head.Copy(CopyOpeningDate, p + 199, 10);
  head.Copy(CopyOpeningTime, p + 210, 5);
  return true;
}

bool ConvertCodePage_SK::IsFiscalHeader(const std::string& path) const {
  const Head head(path, kHeadLimit);
  const std::size_t p = head.Find("FISKALNY", kLastStart);
  if (p == std::string::npos) return false;
  return WriteHeader(head.View().substr(0, p));
}

bool ConvertCodePage_SK::DetectCopyClosing(const std::string& path) const {
  const Head head(path, 98);
  const bool closed = head.Find("DATA I CZAS ZAMKNI", 80) != std::string::npos;
  if (closed) CopyClosed = 1;
  return closed;
}

bool ConvertCodePage_SK::MakeLastHeaderFile2(const std::string& path) const {
  return pass::CollapsePairs(path, Work("C:\\LastHeaderFile_2.txt"), '\n', true);
}

bool ConvertCodePage_SK::MakeLastHeaderFile3(const std::string& path) const {
  return pass::CollapsePairs(path, Work("C:\\LastHeaderFile_3.txt"), '\n', true);
}

const char* ConvertCodePage_SK::ExtractNipHeader(const std::string& path) const {
  // Only the bytes the header can hold are kept.
  std::string head;
  std::size_t k = 0;
  pass::ConsumingMatch nip("NIP ", 13);
  ForEachByte(path, [&](unsigned char b) {
    if (head.size() < sizeof PeriodHeaderText) head.push_back(static_cast<char>(b));
    ++k;
    if (!nip.Feed(b)) return;
    std::memset(PeriodNipLine, 0, sizeof PeriodNipLine);
    std::memset(PeriodHeaderText, 0, sizeof PeriodHeaderText);
    const std::string line = std::string(12, ' ') + nip.Bytes() + "\r\n";
    std::memcpy(PeriodNipLine, line.data(), line.size());
    // Everything before "NIP " but the byte just before it; a long header is
    // cut to what the text can hold, its terminator kept.
    const std::size_t n = std::min({k >= 18 ? k - 18 : 0, head.size(), sizeof PeriodHeaderText - 1});
    std::memcpy(PeriodHeaderText, head.data(), n);
  });
  return PeriodHeaderText;
}

int ConvertCodePage_SK::IsResetLimitExceeded(const std::string& path) const {
  pass::ConsumingMatch limit("PRZEKROCZONO LIMIT ZEROW", 1);
  bool found = false;
  ForEachByte(path, [&](unsigned char b) { found = limit.Feed(b) || found; });
  return found ? 20 : 0;
}

int ConvertCodePage_SK::GetReportLayout(const std::string& path) const {
  pass::ConsumingMatch invoices(kInvoiceCount, 0);
  bool found = false;
  ForEachByte(path, [&](unsigned char b) { found = invoices.Feed(b) || found; });
  return found ? 4 : 5;
}

bool ConvertCodePage_SK::ShowReportInListBox(
    const std::string& path, const std::function<void(std::string_view)>& show) const {
  constexpr std::size_t kLineMax = 47;  // longer lines are cut
  // The line's first kLineMax bytes and its last three, which may be its end.
  std::string line;
  pass::ConsumingMatch end("\r\r\n", 0);
  ForEachByte(path, [&](unsigned char b) {
    if (b != 0xFF) line.push_back(static_cast<char>(b));
    if (line.size() > kLineMax + 3) line.erase(kLineMax, 1);
    if (!end.Feed(b)) return;
    line.resize(line.size() >= 3 ? line.size() - 3 : 0);
    if (line.size() > kLineMax) line.resize(kLineMax);
    show(line);
    line.clear();
  });
  return true;
}

void ConvertCodePage_SK::DeleteWorkFiles() const {
  static const char* const kFiles[] = {
      "C:\\RO_File_1.txt",      "C:\\RO_File_2.txt",      "C:\\RO_File_3.txt",
      "C:\\RO_File_4.txt",      "C:\\RO_File_5.txt",      "C:\\RO_File_6.txt",
      "C:\\RO_File_7.txt",      "C:\\RO_File_8.txt",      "C:\\RO_File_9.txt",
      "C:\\RO_File_10.txt",     "C:\\CopyDecodeFile.txt", "C:\\LastHeaderFile.txt",
      "C:\\LastHeaderFile_2.txt", "C:\\LastHeaderFile_3.txt", "C:\\PeriodReportFile.txt",
      "C:\\RO_PRINER.txt",      "C:\\RO_Waluty.txt"};
  for (const char* name : kFiles) {
    std::error_code ignored;
    std::filesystem::remove(platform::WorkFile(name), ignored);
  }
}

}  // namespace journal
