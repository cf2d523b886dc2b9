// One run of the period report renderer: the run state of one call of
// ConvertCodePage_SK::BuildPeriodReport and the steps that work on it. Used
// only by the renderer's own units.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "device/Convertcodepagesk.h"
#include "report/Buildperiodreport.h"

namespace period_report {

inline constexpr int kRates = 7;  // the VAT letters A..G
inline constexpr int kReceipt = 0;
inline constexpr int kInvoice = 1;  // the invoice ("FV") form of a letter

// The 38 numbers of a daily report and of a section.
enum Value : int {
  kSales = 0,    // A..G
  kSalesFv = 7,  // AFV..GFV
  kVat = 14,     // A..G
  kVatFv = 21,   // AFV..GFV
  kExempt = 28,
  kExemptFv = 29,
  kTotalVat = 30,
  kTotalDue = 31,
  kRamResets = 32,
  kReceipts = 33,
  kCancelled = 34,
  kInvoices = 35,
  kCancelledAmount = 36,
  kDatabaseChanges = 37,
  kValueCount = 38
};

// A 40-column line and its terminator byte.
using Line = std::array<char, 41>;

// The arguments of the run, as the caller gave them.
struct RunArguments {
  std::string inputPath;
  std::string outputPath;
  std::string firstNumberText;
  std::string lastNumberText;
  std::string firstDateText;  // at most 10 characters
  std::string lastDateText;
  std::array<char, 20> todayText{};
  int firstOrdinal = 0;
  int lastOrdinal = 0;
  std::array<char, 300> headerText{};
  int headerLength = 0;
  std::array<char, 50> nipLine{};
  int nipLength = 0;
  unsigned ramResetCount = 0;
  std::uint8_t layoutVariant = 0;
  int reportKind = 0;
  std::uint8_t printerRoad = 0;
  std::uint8_t fullReport = 0;
};

// An amount or counter line of a daily report: the captured line, whether the
// report had it, and the characters of its amount.
struct Item {
  Line line{};
  bool found = false;
  std::string text;
};

class PeriodReportRun {
 public:
  PeriodReportRun(const ConvertCodePage_SK& tools, RunArguments args,
                  const PeriodReportContext& context, ReportLineSink& sink);
  ~PeriodReportRun();
  PeriodReportRun(const PeriodReportRun&) = delete;
  PeriodReportRun& operator=(const PeriodReportRun&) = delete;

  void Run();

 private:
  // --- The run: input, range, currency, accumulation ---
  void Start();
  void FillCopyClosingLines();
  bool NextDailyReport();
  bool CountTitles();  // false when the range has been passed
  void ProcessReport();
  void CheckCurrency();
  void Accumulate();
  void ClearReportState();
  void Finish();

  // --- Layout ---
  void InitTemplates();
  void RestoreSummaryTemplates();
  static void PlaceNumber(Line& line, double value, bool amount);

  // --- Section summaries ---
  void ChangeCurrency();
  void PrintSectionSummary(bool atCurrencyChange);
  void ClearSectionState();
  void PrintSummary();

  // --- Look-ups ---
  std::string WorkPath(const char* windowsName) const;

  // --- Scans of a daily report ---
  void ScanRateTable();
  void ScanMarkers();
  void ScanTaxSums();
  void ScanVerification();
  void ScanAmountDue();
  void ScanAmounts();
  void ScanReportTotals();
  void CollectText(Item& item, long from) const;
  void SetValues();

  // --- Printing ---
  void AddReportLine(const char* text, std::size_t max = std::string::npos);
  void AddCapturedText(const char* text, int span, bool skipMarks = false);
  void PrintLine(char* line41);  // CR into byte 40, then the line
  void PrintTemplate(Line& line, int crColumn);
  void PrintDashLine();
  std::string PeriodLine() const;
  std::string NumberLine() const;
  void PrintSectionHeading();
  void PrintRateTable();
  void CheckVatRateChange();
  void PrintDetailLines();
  void PrintChangeDate();
  void PrintRateLines();

  // Byte access to the daily report under work; bytes past its end read as
  // 0xFF (the buffer carries that margin), none before its start is read.
  bool At(long i, std::string_view key) const;
  char Byte(long i) const { return text_[static_cast<std::size_t>(i)]; }
  void Copy(char* dst, long from, int n) const;

  const ConvertCodePage_SK& tools_;
  RunArguments args_;
  const PeriodReportContext& context_;
  ReportLineSink& sink_;

  // Input: the whole file in blocks; the daily report under work.
  std::FILE* input_ = nullptr;
  std::string pending_;
  std::size_t pendingStart_ = 0;
  bool inputEnded_ = false;
  std::string text_;  // the report's bytes followed by the 0xFF margin
  long length_ = 0;
  int titlesInReport_ = 0;
  std::string output_;

  int reportOrdinal_ = 0;
  bool inRange_ = false;
  bool firstReport_ = false;
  bool lastReport_ = false;
  bool finished_ = false;
  bool currencyChanged_ = false;
  bool afterCurrencyChange_ = false;

  // Accounting currency.
  Line currencyLine_{};
  std::array<char, 3> reportCurrency_{};
  std::array<char, 3> sectionCurrency_{};
  bool sectionCurrencyKnown_ = false;

  // Rate lines and markers.
  Line rateLine_[kRates]{};
  Line previousRateLine_[kRates]{};
  bool ratePresent_[kRates]{};
  bool ratePresentInLast_[kRates]{};
  bool rateChanged_[kRates]{};
  bool percentageSeen_[kRates]{};
  bool nonZeroSeen_[kRates]{};
  bool presentBeforeChange_[kRates]{};
  bool salesMarker_ = false;
  std::array<char, 38> salesStart_{};
  std::array<char, 38> salesEnd_{};
  std::array<char, 16> noSales_{};
  Line numberLine_{};
  Line taxSumLine_[2][kRates]{};
  Line verificationLine_{};
  std::array<char, 32> verificationText1_{};
  std::array<char, 41> verificationText2_{};
  Line amountDueLine_{};
  Line tailLine_{};
  std::array<char, 28> tailText_{};

  // Amounts and counters.
  Item sales_[2][kRates];
  Item exempt_[2][kRates];
  bool exemptSeen_[2][kRates]{};
  Item vat_[2][kRates];
  Item totalVat_, totalDue_, receipts_, invoices_, databaseChanges_;
  Item cancelled_, cancelledNext_;  // the count's line and the amount's line
  bool ramResetFound_ = false;
  int ramResetsInReport_ = 0;
  static constexpr int kRamRecordSize = 84;
  static constexpr int kRamRecords = 214;
  std::array<char, kRamRecordSize * kRamRecords> ramRecords_{};
  int ramRecordCount_ = 0;
  std::array<char, 42> ramTotalLine_{};  // the line and an LF
  bool copyOpeningFound_ = false;
  Line copyOpeningLine_{};
  // The report, and the section, had invoice lines: a report kind with
  // invoices prints invoice rows only then.
  bool invoiceDataInReport_ = false;
  bool invoiceDataInSection_ = false;
  double values_[kValueCount]{};
  double totals_[kValueCount]{};

  // Section heading, rate table and rate changes.
  std::array<char, 50> lineBuffer_{};
  int linePosition_ = 0;
  std::array<char, 36> snapshot_[kRates]{};
  bool snapshotPresent_[kRates]{};
  bool differsFromSnapshot_[kRates]{};
  int rateChangeCount_ = 0;
  bool repeatedChange_ = false;
  std::array<char, 21> todayLine_{};
  int itemCounter_ = 0;
  char changeDate_[10]{};

  // Line templates.
  Line salesTemplate_[2][kRates]{};
  Line vatTemplate_[2][kRates]{};
  Line exemptTemplate_[2]{};
  Line totalVatTemplate_{}, totalDueTemplate_{}, ramTemplate_{}, databaseTemplate_{},
      receiptsTemplate_{}, invoicesTemplate_{}, cancelledTemplate_{}, cancelledAmountTemplate_{};
  Line summaryTitle_{}, periodTitle_{};
  Line changeTitleLine_{}, changeTimeLine_{}, changeDateLine_{}, itemCountLine_{};
  Line readOnlyLine_{}, signatureLine_{}, copyClosingLine_{}, rangeLine_{};
};

}  // namespace period_report
