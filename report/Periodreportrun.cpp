// The period report run: reading the daily reports of the input one by one,
// choosing those of the range, following the accounting currency, and
// accumulating each report into the totals of its section.
#include "report/Periodreportrun.h"

#include <algorithm>
#include <cstring>

#include "platform/WorkDir.h"

namespace period_report {
namespace {

constexpr std::string_view kTitle = "RAPORT FISKALNY DOBOWY";
constexpr std::string_view kSignatureTitle = "SHA1 DANYCH DOBOWYCH";
// A report ends this many bytes after its signature title: the rest of the
// title line and the signature line.
constexpr std::size_t kSignatureTail = 46;
// Bytes of 0xFF behind each report: the scans look up to 211 bytes past a
// keyword.
constexpr std::size_t kMargin = 256;
constexpr std::size_t kBlock = 64 * 1024;

template <std::size_t N>
void CopyText(std::array<char, N>& dst, std::string_view src) {
  dst.fill('\0');
  std::memcpy(dst.data(), src.data(), std::min(N, src.size()));
}

std::string UpToNul(std::string_view text, std::size_t max) {
  text = text.substr(0, std::min(max, text.size()));
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace

PeriodReportRun::PeriodReportRun(const ConvertCodePage_SK& tools, RunArguments args,
                                 const PeriodReportContext& context, ReportLineSink& sink)
    : tools_(tools), args_(std::move(args)), context_(context), sink_(sink) {}

PeriodReportRun::~PeriodReportRun() {
  if (input_) std::fclose(input_);
}

void PeriodReportRun::Run() {
  Start();
  while (!finished_ && NextDailyReport()) {
    if (!CountTitles()) break;  // end C: the range has been passed
    if (inRange_ && titlesInReport_ > 0) ProcessReport();
  }
  // End B (the input ended before the last report of the range) leaves the
  // section without a summary, as does end C.
  Finish();
}

void PeriodReportRun::Start() {
  InitTemplates();
  tailText_.fill(' ');
  FillCopyClosingLines();
  input_ = std::fopen(args_.inputPath.c_str(), "rb");
  if (!input_) inputEnded_ = true;
}

std::string PeriodReportRun::WorkPath(const char* windowsName) const {
  return platform::WorkFile(windowsName).string();
}

void PeriodReportRun::FillCopyClosingLines() {
  if (!context_.copyClosed) return;
  CopyClosingData data;
  const char* dateTime = nullptr;
  int dateTimeLength = 17;
  if (context_.printerSource) {
    data = context_.closing;
    dateTime = data.readOnlyDateTime.data();
  } else {
    if (!tools_.ReadCopyOpening(WorkPath("C:\\CopyDecodeFile.txt"), data)) return;
    if (!tools_.ReadCopyClosing(WorkPath("C:\\CloseCopyFile.txt"), data)) return;
    // The closing record gives the date with a two-digit year: the century is
    // put in front of it.
    const char* century = data.readOnlyDateTime[2] < '5' ? "20" : "19";
    std::memcpy(&readOnlyLine_[23], century, 2);
    std::memcpy(&rangeLine_[23], century, 2);
    dateTime = data.readOnlyDateTime.data();
    dateTimeLength = 14;
  }
  const int column = 40 - dateTimeLength - (context_.printerSource ? 0 : 1);
  std::memcpy(&readOnlyLine_[column], dateTime, dateTimeLength);
  std::memcpy(&rangeLine_[column], dateTime, dateTimeLength);
  std::memcpy(&signatureLine_[0], data.closingSignature.data(), 40);
  std::memcpy(&copyClosingLine_[34], data.copyNumber.data(), 6);
  std::memcpy(&rangeLine_[3], data.openingDate.data(), 10);
  std::memcpy(&rangeLine_[14], data.openingTime.data(), 5);
  // The opening date and time are taken from fixed places of the journal
  // text; a line end found there must not break the heading line in two.
  for (std::size_t i = 3; i < 19; ++i)
    if (static_cast<unsigned char>(rangeLine_[i]) < 0x20) rangeLine_[i] = ' ';
}

// Cuts the next daily report from the input: from the end of the previous one
// to 46 bytes after the first signature title that follows its title. Bytes
// before a title belong to the report that follows them. The report may be of
// any length; at the end of the input the rest is the last piece.
bool PeriodReportRun::NextDailyReport() {
  std::size_t searchFrom = pendingStart_;
  for (;;) {
    const std::string_view view(pending_);
    std::size_t end = std::string_view::npos;
    const std::size_t title = view.find(kTitle, pendingStart_);
    if (title != std::string_view::npos) {
      const std::size_t signature =
          view.find(kSignatureTitle, std::max(searchFrom, title + kTitle.size()));
      if (signature != std::string_view::npos &&
          signature + kSignatureTitle.size() + kSignatureTail <= view.size()) {
        end = signature + kSignatureTitle.size() + kSignatureTail;
      } else if (signature == std::string_view::npos && view.size() > kSignatureTitle.size()) {
        // Not found so far: search again only the bytes not yet searched.
        searchFrom = std::max(title + kTitle.size(), view.size() - kSignatureTitle.size());
      }
    }
    if (end == std::string_view::npos && inputEnded_) {
      if (pendingStart_ >= pending_.size()) return false;
      end = pending_.size();
    }
    if (end != std::string_view::npos) {
      length_ = static_cast<long>(end - pendingStart_);
      text_.assign(pending_, pendingStart_, end - pendingStart_);
      text_.append(kMargin, '\xFF');
      pendingStart_ = end;
      return true;
    }
    // Read the next block, dropping what has been handed out already.
    if (pendingStart_ > 0) {
      searchFrom -= std::min(searchFrom, pendingStart_);
      pending_.erase(0, pendingStart_);
      pendingStart_ = 0;
    }
    const std::size_t old = pending_.size();
    pending_.resize(old + kBlock);
    const std::size_t n = std::fread(&pending_[old], 1, kBlock, input_);
    pending_.resize(old + n);
    if (n == 0) inputEnded_ = true;
  }
}

bool PeriodReportRun::CountTitles() {
  titlesInReport_ = 0;
  const std::string_view view(text_.data(), static_cast<std::size_t>(length_));
  for (std::size_t at = view.find(kTitle); at != std::string_view::npos;
       at = view.find(kTitle, at + 1)) {
    ++titlesInReport_;
    ++reportOrdinal_;
    if (reportOrdinal_ == args_.firstOrdinal) {
      inRange_ = true;
      firstReport_ = true;
    }
    if (reportOrdinal_ == args_.lastOrdinal) lastReport_ = true;
    if (reportOrdinal_ > args_.lastOrdinal) return false;
  }
  return true;
}

void PeriodReportRun::ProcessReport() {
  CheckCurrency();
  for (int x = 0; x < kRates; ++x) previousRateLine_[x] = rateLine_[x];
  if (currencyChanged_) ChangeCurrency();
  ScanRateTable();
  ScanMarkers();
  ScanTaxSums();
  ScanVerification();
  ScanAmountDue();
  ScanAmounts();
  if (firstReport_) {
    PrintSectionHeading();
    PrintRateTable();
  }
  CheckVatRateChange();
  if (args_.fullReport) PrintDetailLines();
  Accumulate();
}

void PeriodReportRun::CheckCurrency() {
  constexpr std::string_view kCurrency = "WALUTA EWIDENCYJNA";
  for (long i = 0; i < length_; ++i) {
    if (!At(i, kCurrency)) continue;
    Copy(currencyLine_.data(), i, 41);
    std::memcpy(reportCurrency_.data(), &currencyLine_[37], 3);
    // A section whose first report named no currency takes the first one
    // named later, instead of reading that as a change.
    if (firstReport_ || !sectionCurrencyKnown_) {
      sectionCurrency_ = reportCurrency_;
      sectionCurrencyKnown_ = true;
    }
    if (reportCurrency_ != sectionCurrency_) {
      lastReport_ = true;
      currencyChanged_ = true;
    }
  }
}

void PeriodReportRun::Accumulate() {
  for (int v = 0; v < kValueCount; ++v) totals_[v] += values_[v];
  firstReport_ = false;
  if (lastReport_ || reportOrdinal_ == args_.lastOrdinal) {
    PrintSummary();
    finished_ = true;
    return;
  }
  ClearReportState();
}

void PeriodReportRun::ClearReportState() {
  for (int x = 0; x < kRates; ++x) {
    rateChanged_[x] = false;
    ratePresent_[x] = false;
  }
  for (int form = 0; form < 2; ++form) {
    for (int x = 0; x < kRates; ++x) {
      sales_[form][x].found = false;
      vat_[form][x].found = false;
      exempt_[form][x].found = false;
      exempt_[form][x].line.fill('\0');
      exempt_[form][x].text.clear();
      sales_[form][x].text.clear();
      vat_[form][x].text.clear();
    }
  }
  for (int x = 0; x < kRates; ++x) {
    taxSumLine_[kInvoice][x].fill('\0');
    vat_[kInvoice][x].line.fill('\0');
    sales_[kInvoice][x].line.fill('\0');
  }
  for (Item* item : {&totalVat_, &totalDue_, &receipts_, &invoices_, &databaseChanges_, &cancelled_,
                     &cancelledNext_}) {
    item->found = false;
    item->text.clear();
  }
  invoices_.line.fill('\0');
  ramResetFound_ = false;
  ramResetsInReport_ = 0;
  copyOpeningFound_ = false;
  invoiceDataInReport_ = false;
  std::fill(std::begin(values_), std::end(values_), 0.0);
}

void PeriodReportRun::Finish() {
  if (input_) {
    std::fclose(input_);
    input_ = nullptr;
  }
  platform::ReplaceFile(args_.outputPath, output_);
}

bool PeriodReportRun::At(long i, std::string_view key) const {
  return std::memcmp(text_.data() + i, key.data(), key.size()) == 0;
}

void PeriodReportRun::Copy(char* dst, long from, int n) const {
  std::memcpy(dst, text_.data() + from, static_cast<std::size_t>(n));
}

}  // namespace period_report

void ConvertCodePage_SK::BuildPeriodReport(
    const std::string& inputPath, const std::string& outputPath, int /*reportCount*/,
    std::string_view firstNumberText, std::string_view lastNumberText,
    std::string_view firstDateText, std::string_view lastDateText, std::string_view todayText,
    int firstOrdinal, int lastOrdinal, std::string_view headerText, std::string_view nipLine,
    unsigned ramResetCount, std::uint8_t layoutVariant, int reportKind, std::uint8_t printerRoad,
    std::uint8_t fullReport, const PeriodReportContext& context, ReportLineSink& sink) const {
  using namespace period_report;
  RunArguments args;
  args.inputPath = inputPath;
  args.outputPath = outputPath;
  args.firstNumberText = UpToNul(firstNumberText, std::string_view::npos);
  args.lastNumberText = UpToNul(lastNumberText, std::string_view::npos);
  args.firstDateText = UpToNul(firstDateText, 10);
  args.lastDateText = UpToNul(lastDateText, 10);
  CopyText(args.todayText, todayText);
  args.firstOrdinal = firstOrdinal;
  args.lastOrdinal = lastOrdinal;
  CopyText(args.headerText, headerText);
  args.headerLength = static_cast<int>(std::min(headerText.size(), args.headerText.size()));
  CopyText(args.nipLine, nipLine);
  args.nipLength = static_cast<int>(std::min(nipLine.size(), args.nipLine.size()));
  args.ramResetCount = ramResetCount;
  args.layoutVariant = layoutVariant;
  args.reportKind = reportKind;
  args.printerRoad = printerRoad;
  args.fullReport = fullReport;
  PeriodReportRun run(*this, std::move(args), context, sink);
  run.Run();
}
