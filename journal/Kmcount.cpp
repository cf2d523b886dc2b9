// The paper counter's passes over the whole journal text of a copy.
#include <cstdio>
#include <optional>
#include <string_view>

#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"

namespace journal {

namespace {

constexpr int kFormFeed = 0x0C;
constexpr int kLineEnd = 0x0D;
constexpr int kSeparator = 0x07;
constexpr int kBlankRun = 0x08;
constexpr std::int64_t kStepBytes = 100000;

bool IsPrintedLine(int c) { return c == kLineEnd || c == kSeparator; }

// One pass: the file read in blocks, handed out byte by byte, with the
// progress of the pass. A turn starts only while fewer than size - 1 bytes
// have been read, so the last byte never starts one.
class CountPass {
 public:
  CountPass(const std::string& path, CountProgress* progress) : progress_(progress) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ != nullptr && fseeko(file_, 0, SEEK_END) == 0) {
      size_ = ftello(file_);
      if (size_ < 0 || fseeko(file_, 0, SEEK_SET) != 0) failed_ = true;
    } else {
      failed_ = true;
    }
    if (size_ < 0) size_ = 0;
    if (progress_ != nullptr) progress_->PassStarted(size_);
  }
  ~CountPass() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CountPass(const CountPass&) = delete;
  CountPass& operator=(const CountPass&) = delete;

  // Whether another turn starts; steps the progress after the last turn.
  bool NextTurn() {
    if (sinceStep_ >= kStepBytes) {
      if (progress_ != nullptr) progress_->PassStep(sinceStep_);
      sinceStep_ = 0;
    }
    return !failed_ && read_ < size_ - 1;
  }
  // The next byte, or -1 at the end of the file (or when it cannot be read).
  int Next() {
    if (at_ == held_) {
      held_ = failed_ ? 0 : std::fread(block_, 1, sizeof block_, file_);
      at_ = 0;
      if (held_ == 0) {
        // Short of the size taken at the start: the file could not be read.
        if (!failed_ && (std::ferror(file_) != 0 || read_ < size_ - 1)) failed_ = true;
        return -1;
      }
    }
    ++read_;
    ++sinceStep_;
    return static_cast<unsigned char>(block_[at_++]);
  }
  // Reads on while the bytes follow `word`; true when all of them did. The
  // byte that differs is used up.
  bool Follows(std::string_view word) {
    for (char w : word) {
      if (Next() != static_cast<unsigned char>(w)) return false;
    }
    return true;
  }
  // Ends the pass: the count, or -1 when the file could not be read.
  std::int64_t End(std::int64_t count, bool resetPassBar) {
    if (progress_ != nullptr) progress_->PassEnded(resetPassBar);
    return failed_ ? -1 : count;
  }

 private:
  CountProgress* progress_;
  std::FILE* file_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t read_ = 0;
  std::int64_t sinceStep_ = 0;
  bool failed_ = false;
  char block_[1 << 16];
  std::size_t held_ = 0;
  std::size_t at_ = 0;
};

template <typename Test>
std::int64_t CountBytes(const std::string& path, CountProgress* progress, Test test) {
  CountPass pass(path, progress);
  std::int64_t count = 0;
  while (pass.NextTurn()) {
    if (test(pass.Next())) ++count;
  }
  return pass.End(count, false);
}

std::int64_t CountWord(const std::string& path, CountProgress* progress, std::string_view word,
                       bool resetPassBar) {
  CountPass pass(path, progress);
  std::int64_t count = 0;
  while (pass.NextTurn()) {
    if (pass.Next() == static_cast<unsigned char>(word[0]) && pass.Follows(word.substr(1))) ++count;
  }
  return pass.End(count, resetPassBar);
}

// After a mode mark 0: the title "FAKTURA", directly or after its blank run.
bool InvoiceTitleFollows(CountPass& pass) {
  constexpr std::string_view kInvoice = "FAKTURA";
  int c = pass.Next();
  if (c == kBlankRun) {
    pass.Next();  // the run's count
    c = pass.Next();
  }
  return c == static_cast<unsigned char>(kInvoice[0]) && pass.Follows(kInvoice.substr(1));
}

}  // namespace

std::int64_t ConvertCodePage_SK::CountCopyDocuments(const std::string& path,
                                                    CountProgress* progress) const {
  return CountBytes(path, progress, [](int c) { return c == kFormFeed; });
}

std::int64_t ConvertCodePage_SK::CountCopyLines(const std::string& path,
                                                CountProgress* progress) const {
  return CountBytes(path, progress, IsPrintedLine);
}

std::int64_t ConvertCodePage_SK::CountReceipts(const std::string& path,
                                               CountProgress* progress) const {
  return CountWord(path, progress, "PARAGON FISKALNY", false);
}

std::int64_t ConvertCodePage_SK::CountFiscalReports(const std::string& path,
                                                    CountProgress* progress) const {
  return CountWord(path, progress, kFiscalReport, true);
}

std::int64_t ConvertCodePage_SK::CountInvoices(const std::string& path,
                                               CountProgress* progress) const {
  CountPass pass(path, progress);
  std::int64_t count = 0;
  while (pass.NextTurn()) {
    if (pass.Next() == 0 && InvoiceTitleFollows(pass)) ++count;
  }
  return pass.End(count, false);
}

std::int64_t ConvertCodePage_SK::CountInvoiceLines(const std::string& path,
                                                   CountProgress* progress) const {
  CountPass pass(path, progress);
  std::int64_t count = 0;
  while (pass.NextTurn()) {
    if (pass.Next() != 0 || !InvoiceTitleFollows(pass)) continue;
    for (int c = pass.Next(); c != -1 && c != kFormFeed; c = pass.Next()) {
      if (IsPrintedLine(c)) ++count;
    }
  }
  return pass.End(count, false);
}

std::optional<PaperCounts> CountPaper(const std::string& path, CountProgress* progress) {
  const ConvertCodePage_SK tools;
  PaperCounts c;
  c.documents = tools.CountCopyDocuments(path, progress);
  c.lines = tools.CountCopyLines(path, progress);
  c.receipts = tools.CountReceipts(path, progress);
  c.invoices = tools.CountInvoices(path, progress);
  c.fiscalReports = tools.CountFiscalReports(path, progress);
  c.invoiceLines = c.invoices > 0 ? tools.CountInvoiceLines(path, progress) : 0;
  for (std::int64_t n :
       {c.documents, c.lines, c.receipts, c.invoices, c.fiscalReports, c.invoiceLines}) {
    if (n < 0) return std::nullopt;
  }
  return c;
}

double PaperLengthKm(const PaperCounts& c, const PaperParameters& p) {
  const long double doubleExtra = static_cast<long double>(p.doubleRowHeight) - p.rowHeight;
  const long double mm = static_cast<long double>(c.lines + c.invoiceLines) * p.rowHeight +
                         static_cast<long double>(c.documents + c.invoices) * p.documentGap +
                         static_cast<long double>(c.receipts) * doubleExtra +
                         2.0L * static_cast<long double>(c.invoices) * doubleExtra +
                         static_cast<long double>(c.fiscalReports) * p.paperFeed;
  return static_cast<double>(mm * 0.000001L + 0.001L * p.additional);
}

}  // namespace journal
