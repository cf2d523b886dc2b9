// The file tools of ConvertCodePage_SK that cut, count and search journal
// text, and the header tools.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "device/Polish.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Documentlines.h"
#include "journal/Journaltext.h"

namespace journal {

// Cleared and then filled by ExtractLastHeader and ExtractSellerHeader, which both return a
// pointer to it; StoreHeader copies at most 299 bytes, so the last byte is always a terminating
// zero.
char PeriodHeaderText[300];
// ExtractLastHeader lays this out as 11 blanks, up to 18 bytes of the number at offsets 11 to 28,
// a zero at 29 and a newline at 30; ExtractSellerHeader copies at most 49 bytes into it.
char PeriodNipLine[50];
// Ten date characters and a terminating zero, set only when FindDailyReport succeeds.
char DailyReportDateText[11];
// Set by ScanDailyReportRange through CountTitles; both stay 0 when no title has a number after
// it.
std::int32_t FirstReportNumber;
std::int32_t LastReportNumber;
// Four digits and a terminating zero; when the file ends within the digits, fewer are copied.
char FirstReportNumberText[5];
char LastReportNumberText[5];
char DailyReportNumberText[5];
char PrintedSignatureText[41];

namespace {

constexpr char kFormFeed = '\x0C';

// Copies the bytes of `source` between its form feeds: from the `from`-th
// (0: the start) up to before the `to`-th (0: the end); 0xFF left out. The
// destination is created anew, also when the source cannot be read.
void CopyBetween(const std::string& source, const std::string& destination, int from, int to) {
  // The destination is opened before the source, so it is truncated even when the source cannot be
  // opened.
  std::FILE* out = std::fopen(destination.c_str(), "wb");
  if (out == nullptr) return;
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in != nullptr) {
    // The form feed count and the copying state carry over from one 64 KiB chunk to the next, so a
    // page boundary may fall anywhere in a chunk.
    std::string chunk(1 << 16, '\0');
    int feeds = 0;
    bool copying = from <= 0;
    bool done = false;
    std::size_t n = 0;
    while (!done && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
      const std::string_view v(chunk.data(), n);
      for (std::size_t start = 0; start < v.size();) {
        const std::size_t ff = v.find(kFormFeed, start);
        const std::size_t end = ff == std::string_view::npos ? v.size() : ff;
        // Bytes before a form feed are written before that form feed is counted. For "A\fB\fC",
        // from 1 gives "\fB\fC", and to 2 gives "A\fB".
        if (copying) WriteWithoutFiller(out, v.substr(start, end - start));
        if (ff == std::string_view::npos) break;
        ++feeds;
        // The `to` test comes first, so the form feed that ends the head is never written.
        if (to > 0 && feeds == to) {
          done = true;  // the form feed that ends the head
          break;
        }
        // The `from`-th form feed itself is written, so a copied tail starts with it.
        if (feeds == from) copying = true;
        if (copying) std::fputc(kFormFeed, out);
        start = ff + 1;
      }
    }
    std::fclose(in);
  }
  std::fclose(out);
}

// The text buffer is zeroed first and receives at most four bytes, so it stays terminated when the
// view ends early.
void SetNumber(std::int32_t& value, char (&text)[5], std::string_view view, std::size_t at) {
  value = ReportNumberValue(view, at);
  std::memset(text, 0, sizeof text);
  const std::string_view digits = view.substr(at, 4);
  std::memcpy(text, digits.data(), digits.size());
}

int CountTitles(const std::string& path, bool numbers) {
  int count = 0;
  bool first = true;
  constexpr std::size_t kAhead = 1024;  // a report's number line stands well within this
  ForEachMatch(path, kDailyReportTitle, 0, kAhead, [&](std::string_view view, std::size_t at) {
    ++count;
    if (numbers) {
      // The number search stops 1024 bytes after the title or at the next title, whichever is
      // first, so the following report's number is never taken.
      const std::size_t from = at + kDailyReportTitle.size();
      std::size_t end = std::min(view.size(), from + kAhead);
      const std::size_t next = view.find(kDailyReportTitle, from);
      if (next != std::string_view::npos && next < end) end = next;
      const std::size_t number = FindReportNumber(view, from, end);
      if (number != std::string_view::npos) {
        // First is set only once, while Last is overwritten at every numbered title. A title with
        // no number is still counted but changes neither value.
        if (first) SetNumber(FirstReportNumber, FirstReportNumberText, view, number);
        SetNumber(LastReportNumber, LastReportNumberText, view, number);
        first = false;
      }
    }
    return kDailyReportTitle.size();
  });
  return count;
}

void StoreHeader(std::string_view header) {
  std::memset(PeriodHeaderText, 0, sizeof PeriodHeaderText);
  // A longer header is cut to 299 bytes.
  const std::size_t n = std::min(header.size(), sizeof PeriodHeaderText - 1);
  std::memcpy(PeriodHeaderText, header.data(), n);
}

}  // namespace

void ConvertCodePage_SK::CopyHeadToPage(const std::string& source, const std::string& destination,
                                        int n) const {
  // An n of zero or less gives `to` 0, so the whole file is copied.
  CopyBetween(source, destination, 0, n > 0 ? n : 0);
}

void ConvertCodePage_SK::CopyTailFromPage(const std::string& source, const std::string& destination,
                                          int n) const {
  // An n of zero or less gives `from` 0, so the whole file is copied; an n of 1 copies from the
  // first form feed on, that form feed included.
  CopyBetween(source, destination, n > 0 ? n : 0, 0);
}

// The result counts only the form feeds in the whole file and is capped at the largest int; an
// unopenable file gives 0.
int ConvertCodePage_SK::CountPagesAndDailyReports(const std::string& path) const {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return 0;
  std::string chunk(1 << 16, '\0');
  std::size_t n = 0;
  long count = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
    count += std::count(chunk.data(), chunk.data() + n, kFormFeed);
  }
  std::fclose(in);
  return static_cast<int>(std::min<long>(count, 0x7FFFFFFF));
}

int ConvertCodePage_SK::CountDailyReports(const std::string& path) const {
  return CountTitles(path, false);
}

int ConvertCodePage_SK::ScanDailyReportRange(const std::string& path) const {
  // Reset first, so the values from an earlier scan never survive a file with no numbered title.
  FirstReportNumber = 0;
  LastReportNumber = 0;
  std::memset(FirstReportNumberText, 0, sizeof FirstReportNumberText);
  std::memset(LastReportNumberText, 0, sizeof LastReportNumberText);
  return CountTitles(path, true);
}

int ConvertCodePage_SK::CountRamResets(const std::string& path) const {
  int count = 0;
  ForEachMatch(path, kRamReset, 0, 0, [&](std::string_view, std::size_t) {
    ++count;
    return kRamReset.size();
  });
  return count;
}

bool ConvertCodePage_SK::FindDailyReport(const std::string& path, int n) const {
  std::memset(DailyReportDateText, 0, sizeof DailyReportDateText);
  // "%4d" with its blanks as '0'; a number of 10000 or more is compared on
  // its first four digits.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%4d", n);
  std::string wanted(digits, 4);
  std::replace(wanted.begin(), wanted.end(), ' ', '0');
  constexpr std::size_t kWindow = 300;
  // The window starts one byte after the end of the title.
  const std::size_t skip = kFiscalReport.size() + 1;
  bool found = false;
  ForEachMatch(path, kFiscalReport, 0, 1 + kWindow, [&](std::string_view view, std::size_t at) {
    const std::size_t start = at + skip;
    const std::size_t end = std::min(view.size(), start + kWindow);
    // A title too near the end of the view has no window and is skipped.
    if (start >= end) return std::size_t{0};
    const std::string_view window = view.substr(start, end - start);
    for (std::size_t number = FindReportNumber(window, 0, window.size());
         number != std::string_view::npos;
         number = FindReportNumber(window, number, window.size())) {
      const std::size_t date = ReportDateOf(window, number);
      // The number must match and must also have a date; the date's 10 bytes land before the zero
      // left by the memset.
      if (window.substr(number, 4) == wanted && date != std::string_view::npos) {
        std::memcpy(DailyReportDateText, window.data() + date, 10);
        found = true;
        return std::size_t{0};
      }
    }
    return skip + kWindow;  // a title inside the window is not looked for again
  });
  return found;
}

const char* ConvertCodePage_SK::ExtractLastHeader(const std::string& path) const {
  std::memset(PeriodHeaderText, 0, sizeof PeriodHeaderText);
  std::memset(PeriodNipLine, 0, sizeof PeriodNipLine);
  constexpr std::size_t kHeadLimit = 2000;
  constexpr std::size_t kKept = 300;
  std::string kept;
  bool any = false;
  // "PARAGO" is tried only when no page headed by "RAPORT" was found, and the file is reopened for
  // each title.
  for (std::string_view title : {std::string_view("RAPORT"), std::string_view("PARAGO")}) {
    ByteReader in(path);
    if (!in.IsOpen()) break;
    std::string head;
    bool collecting = false;
    // After each form feed, bytes are gathered until a zero byte; the two bytes after the zero are
    // skipped, and the ones after them are compared with the title. Each matching page replaces
    // `kept`, so the last one wins.
    for (int c = in.Get(); c >= 0; c = in.Get()) {
      if (c == kFormFeed) {
        head.clear();
        collecting = true;
        continue;
      }
      if (!collecting) continue;
      if (c == 0x00) {
        collecting = false;
        bool match = true;
        for (std::size_t i = 0; i < title.size() && match; ++i) {
          match = in.Peek(2 + i) == static_cast<unsigned char>(title[i]);
        }
        if (match) {
          kept = head.substr(0, kKept);
          any = true;
        }
        continue;
      }
      // 0xFF filler is left out, and the head stops growing at 2000 bytes.
      if (c != 0xFF && head.size() < kHeadLimit) head += static_cast<char>(c);
    }
    if (any) break;
  }
  if (!any) return PeriodHeaderText;
  std::memset(PeriodNipLine, ' ', 11);
  // The last 0x01 byte marks the end of the number, and the header ends 20 bytes before that mark.
  const std::size_t p = kept.rfind('\x01');
  if (p == std::string::npos) return PeriodHeaderText;
  // With the mark at 40, bytes 22 to 39 go to offsets 11 to 28; with the mark at 10, only bytes 0
  // to 9 go in.
  const std::size_t nipStart = p >= 18 ? p - 18 : 0;
  std::memcpy(PeriodNipLine + 11, kept.data() + nipStart, p - nipStart);
  PeriodNipLine[29] = 0;
  PeriodNipLine[30] = '\n';
  // With the mark at 40, the header is bytes 0 to 19; at 20 or less, the header stays empty.
  if (p > 20) StoreHeader(ToHeaderText(kept.substr(0, p - 20)));
  return PeriodHeaderText;
}

const char* ConvertCodePage_SK::ExtractSellerHeader(const std::string& path, int mode) const {
  std::memset(PeriodHeaderText, 0, sizeof PeriodHeaderText);
  std::memset(PeriodNipLine, 0, sizeof PeriodNipLine);
  constexpr std::size_t kChunk = 500;
  std::string header;
  std::string nip;
  bool found = false;
  ForEachMatch(path, "NIP ", kChunk, 30, [&](std::string_view view, std::size_t at) {
    // The header comes from the 500-byte block of the file that holds the
    // "NIP "; `view` keeps that much before it.
    found = true;
    // With "NIP " at 600, the block starts at 101; a form feed later in that range moves the start
    // past it, so the header stays on the page of the NIP.
    std::size_t blockStart = at >= kChunk - 1 ? at - (kChunk - 1) : 0;
    const std::size_t feed = view.rfind(kFormFeed, at);
    if (feed != std::string_view::npos && feed + 1 > blockStart) blockStart = feed + 1;
    // Mode 0 cuts 11 bytes before "NIP " and takes 30 bytes from there as the NIP line; mode 1
    // cuts one byte before and puts 11 blanks ahead of 18 bytes from "NIP ".
    const std::size_t cut = mode == 0 ? (at >= 11 ? at - 11 : 0) : (at >= 1 ? at - 1 : 0);
    if (cut > blockStart) header.assign(view.substr(blockStart, cut - blockStart));
    if (mode == 0) {
      nip.assign(view.substr(cut, 30));
    } else {
      nip.assign(11, ' ');
      nip.append(view.substr(at, 18));
    }
    return std::size_t{0};
  });
  if (!found) return PeriodHeaderText;
  const std::size_t seller = header.find("Sprzedawca:");
  // The label is 11 characters long, so the label and everything before it are removed.
  if (seller != std::string::npos) header.erase(0, seller + 11);
  // Only mode 1 drops filler and renders the header; mode 0 stores the bytes as read.
  if (mode == 1) header = ToHeaderText(header);
  StoreHeader(header);
  // At most 49 bytes are copied, so the memset's zero still ends the line.
  std::memcpy(PeriodNipLine, nip.data(), std::min(nip.size(), sizeof PeriodNipLine - 1));
  return PeriodHeaderText;
}

// 0xFF filler bytes are removed before the text goes to RenderJournalText.
std::string ConvertCodePage_SK::ToHeaderText(const std::string& journalForm) {
  std::string text;
  text.reserve(journalForm.size());
  for (char c : journalForm) {
    if (static_cast<unsigned char>(c) != 0xFF) text += c;
  }
  return RenderJournalText(text);
}

}  // namespace journal
