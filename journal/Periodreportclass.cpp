#include "journal/Periodreportclass.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "journal/Journaltext.h"
#include "platform/WorkDir.h"

namespace {

using journal::kDailyReportTitle;
using journal::kSignaturePhrase;
using journal::kSignatureTail;

// The first daily report of a file: its title and, when signed within reach,
// the region from the title to the end of its signature line.
struct FirstReport {
  bool title = false;
  bool signedReport = false;
  std::string text;  // from the title to the end of the signature line
};

// Reading past the end of a file gives filler bytes, so a report that ends
// within the 46 bytes after its signature phrase is signed when its
// signature itself is all there: after the rest of the phrase's line (blanks,
// spelled out or as a blank run, and the line end) the 40 digits. `tail` is
// what the file holds after the phrase, up to those 46 bytes.
bool SignatureWithinReach(std::string_view tail) {
  if (tail.size() >= kSignatureTail) return true;
  std::size_t i = 0;
  while (i < tail.size()) {
    const char c = tail[i];
    if (c == ' ' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '\x08' && i + 1 < tail.size()) {
      i += 2;
    } else {
      break;
    }
  }
  const std::string_view digits = tail.substr(i);
  return digits.size() >= 40 && digits.substr(0, 40).find('\xFF') == std::string_view::npos;
}

// The report whose title begins at `at` of view; the view holds at least
// kReach bytes from the title on, fewer only where the text ends.
FirstReport ReportAt(std::string_view view, std::size_t at) {
  FirstReport r;
  const std::size_t ahead = PeriodReport::kReach;
  r.title = true;
  const std::string_view area = view.substr(at, ahead);
  const std::size_t phrase = area.find(kSignaturePhrase);
  if (phrase != std::string_view::npos) {
    const std::size_t from = phrase + kSignaturePhrase.size();
    const std::string_view tail = area.substr(from, kSignatureTail);
    // Fewer than 46 bytes after the phrase only where the text ends.
    if (SignatureWithinReach(tail) &&
        (tail.size() == kSignatureTail || from + tail.size() == view.size() - at)) {
      r.signedReport = true;
      r.text.assign(area.substr(0, from + tail.size()));
    }
  }
  return r;
}

FirstReport FindFirstReport(const std::string& path) {
  FirstReport r;
  journal::ForEachMatch(path, kDailyReportTitle, 0, PeriodReport::kReach,
                        [&](std::string_view view, std::size_t at) {
                          r = ReportAt(view, at);
                          return std::size_t{0};  // the first report decides
                        });
  return r;
}

int AltKindOf(const FirstReport& r) {
  if (!r.signedReport) return 0;
  const std::string_view text = r.text;
  bool sum = false;
  int recorded = 0;
  for (std::string_view key : {journal::kSumDue, journal::kSumDueDevice}) {
    for (std::size_t at = text.find(key); at != std::string_view::npos;
         at = text.find(key, at + 1)) {
      sum = true;
      int crs = 0;
      for (std::size_t i = at + 1; i <= at + 99 && i < text.size(); ++i) {
        if (text[i] == '\r') ++crs;
        if (text[i] == '\x02') recorded = crs;
      }
    }
  }
  if (!sum) return 4;
  return recorded == 1 ? 4 : 5;
}

bool InvoiceCounterNearStart(const std::string& path) {
  std::string head(4000, '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  return head.find(journal::kInvoiceCount) != std::string::npos;
}

}  // namespace

int PeriodReport::ClassifyDailyReport(const std::string& path) const {
  const FirstReport r = FindFirstReport(path);
  if (r.signedReport) {
    const std::string_view text = r.text;
    bool sum = false;
    int crs = 0;
    for (std::size_t at = text.find(journal::kSumDue); at != std::string_view::npos;
         at = text.find(journal::kSumDue, at + 1)) {
      sum = true;
      for (std::size_t i = at + 82; i <= at + 101 && i < text.size(); ++i) crs += text[i] == '\r';
    }
    return sum && crs == 2 ? 5 : 4;
  }
  const int kind = r.title ? 1 : 0;
  return InvoiceCounterNearStart(path) ? 2 : kind;
}

int PeriodReport::ClassifyDailyReportAlt(const std::string& path) const {
  return AltKindOf(FindFirstReport(path));
}

int PeriodReport::ClassifyDailyReportAltOf(std::string_view text) const {
  const std::size_t at = text.find(kDailyReportTitle);
  return at == std::string_view::npos ? 0 : AltKindOf(ReportAt(text, at));
}

namespace {

// One pass of the extraction: the bytes up to the end of the next signed
// report (or of the file), and the number of the report it held.
struct Pass {
  std::string bytes;
  bool number = false;
  int value = 0;
  bool ended = false;     // the file ended in this pass
  bool noNumber = false;  // a title without its number line
};

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

Pass ReadPass(journal::ByteReader& in) {
  Pass p;
  bool wantNumber = false;
  std::size_t pending = std::string::npos;  // where a candidate "Nr " began
  while (true) {
    const int c = in.Get();
    if (c < 0) {
      p.ended = true;
      p.noNumber = wantNumber;
      return p;
    }
    p.bytes += static_cast<char>(c);
    if (!wantNumber && c == kDailyReportTitle.back() && EndsWith(p.bytes, kDailyReportTitle)) {
      wantNumber = true;
      pending = std::string::npos;
    }
    if (wantNumber && pending == std::string::npos && c == ' ' && EndsWith(p.bytes, "Nr ")) {
      pending = p.bytes.size() - 3;
    }
    if (pending != std::string::npos && p.bytes.size() == pending + 7) {
      // Only the number line counts: "Nr " after a run of 23 blanks.
      if (journal::FindReportNumber(p.bytes, pending, pending + 1) == pending + 3) {
        p.number = true;
        p.value = journal::ReportNumberValue(p.bytes, pending + 3);
        wantNumber = false;
      }
      pending = std::string::npos;
    }
    if (c == kSignaturePhrase.back() && EndsWith(p.bytes, kSignaturePhrase)) {
      for (std::size_t i = 0; i < kSignatureTail; ++i) {
        const int d = in.Get();
        if (d < 0) {
          p.ended = true;
          p.noNumber = wantNumber;
          return p;
        }
        p.bytes += static_cast<char>(d);
      }
      p.noNumber = wantNumber;
      return p;
    }
  }
}

}  // namespace

bool PeriodReport::ExtractLastReports(const std::string& path) const {
  journal::ByteReader in(path);
  std::FILE* out = std::fopen(platform::WorkFile("C:\\PR_Work_File.txt").c_str(), "wb");
  if (out == nullptr) return false;
  const auto finish = [&](bool result) {
    std::fclose(out);
    return result;
  };
  if (!in.IsOpen()) return finish(false);

  Pass a = ReadPass(in);
  if (!a.number || a.noNumber || a.value != 1) return finish(false);
  int first = a.value;
  if (a.ended) {
    journal::WriteWithoutFiller(out, a.bytes);
    return finish(true);
  }
  while (true) {
    Pass b = ReadPass(in);
    if (b.noNumber) {
      journal::WriteWithoutFiller(out, a.bytes);
      return finish(false);
    }
    if (!b.number) {
      // Bytes that hold no report: trailing text after the last report, or
      // a signature without its title; the report before them stands.
      if (b.ended) {
        journal::WriteWithoutFiller(out, a.bytes);
        return finish(true);
      }
      continue;
    }
    if (b.value == first + 1) {
      journal::WriteWithoutFiller(out, a.bytes);
      if (b.ended) {
        journal::WriteWithoutFiller(out, b.bytes);
        return finish(true);
      }
      a = std::move(b);
      first = a.value;
    } else if (b.value == first) {
      a = std::move(b);  // a repeated report keeps its later copy
      if (a.ended) {
        journal::WriteWithoutFiller(out, a.bytes);
        return finish(true);
      }
    } else {
      // A gap: the reports up to it stay in the work file.
      journal::WriteWithoutFiller(out, a.bytes);
      return finish(false);
    }
  }
}
