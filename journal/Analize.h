// AnalizeClass: the period report ("RAPORT OKRESOWY") built from printed daily
// fiscal reports, without asking the device.
//
// The decoded text (Windows-1250, one printed line per line) is read line by
// line; every printed daily report becomes a fixed record in a table keyed by
// its report number; then the records of a date range are summed per run of
// one accounting currency and printed as 40-column lines to the screen list,
// the row sink and a report file. Each of the three outputs may be missing.
//
// The object reaches the windows and the job only through the small
// interfaces below, so the electronic-copy worker, the archive engine and the
// tests can hand it whatever they have.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/Ibuffer.h"

class CharBufClass;

namespace platform {
class UiWindow;
}

namespace journal {

// A list of Windows-1250 lines: the screen list a report is shown in, and the
// line source when no line store is given.
class ReportList {
 public:
  virtual ~ReportList() = default;
  virtual int Count() const = 0;
  // Line i (0 <= i < Count()).
  virtual std::string Line(int i) const = 0;
  virtual void Clear() = 0;
  virtual void Add(const std::string& line) = 0;
};

// A plain list of lines (tests, callers that pass text lines).
class VectorReportList : public ReportList {
 public:
  VectorReportList() = default;
  explicit VectorReportList(std::vector<std::string> lines) : lines(std::move(lines)) {}
  int Count() const override { return static_cast<int>(lines.size()); }
  std::string Line(int i) const override { return lines[static_cast<std::size_t>(i)]; }
  void Clear() override { lines.clear(); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// The job's row sink as the report needs it; the caller's row sink adapts it.
class ReportRowSink {
 public:
  virtual ~ReportRowSink() = default;
  // Rows given from now on are Windows-1250 text.
  virtual void UseCp1250() = 0;
  // Shows the row (when show is set), steps the progress bar, writes the
  // sink's file when it has one.
  virtual void AddRow(const char* row, bool show) = 0;
  // Only steps the progress bar (rows counted, the bar advanced now and then).
  virtual void StepProgress() = 0;
  // Empties the window's list and puts its progress bar at its minimum.
  virtual void ClearWindow() = 0;
};

// What the report reads from and writes back to the job record. The caller
// fills it from its job before the run and copies the written fields back.
struct ReportJob {
  // --- read ---
  bool toFile = false;
  std::string outputDirectory;  // UTF-8, with its closing separator
  std::string outputName;       // UTF-8
  bool buildPeriodReport = false;
  // Texts of year, month and day separated by blanks ("2026 11 2").
  std::string periodFrom;
  std::string periodTo;
  // The window holding the "EFiskalny" field (may be null).
  platform::UiWindow* owner = nullptr;
  // --- read and written ---
  std::string copyNumber;  // the copy-number text, as printed after "NR:"
  std::array<std::uint16_t, 5> closingDateTime{};
  std::string closingSignature;
  // 1 "RAPORT FISKALNY DOBOWY", 2 "FISKALNY" / "RAPORT DOBOWY".
  std::int32_t lastDailyReportKind = 0;
  // --- written ---
  std::string dailyReportTitle;
  std::int64_t charCount = 0;
  std::int32_t widestLine = 0;
};

}  // namespace journal

// Amounts are in hundredths; rates in hundredths of a percent.
inline constexpr std::int64_t kRateAbsent = -1;
inline constexpr std::int64_t kRateExempt = -2;

// Indexes of the 16-amount tables: A..G, AFV..GFV, exempt, exempt FV.
inline constexpr int kAmountSlots = 16;
inline constexpr int kFvOffset = 7;
inline constexpr int kExemptSlot = 14;
inline constexpr int kExemptFvSlot = 15;

struct DailyReportRecord {
  std::int32_t reportNumber;
  std::int32_t printoutNumber;
  char nipLine[50];
  char lineAfterSignature[50];
  char reserved[50];
  char headerLines[15][50];
  std::int32_t headerLineCount;
  std::uint8_t copyOpened;
  char copyOpeningText[41];
  std::uint16_t dateTime[5];  // year, month, day, hour, minute
  std::uint8_t invoices;
  std::int64_t rates[7];
  std::int64_t sales[kAmountSlots];
  std::int64_t tax[kAmountSlots];
  std::int64_t totalTax;
  std::int64_t totalDue;
  std::int64_t running[kAmountSlots];
  std::int64_t runningDue;
  std::int64_t goodsBaseChanges;
  std::int64_t receipts;
  std::int64_t invoiceCount;
  std::int64_t cancelledReceipts;
  std::int64_t verificationState;  // 1 verified, -1 failed, 0 not verified
  std::int64_t cancelledAmount;
  std::int64_t positions;
  char signature[50];
  char currency[5];
};

struct RamResetEntry {
  std::uint16_t dateTime[5];
  std::int64_t number;
  std::int32_t reportNumber;
  char kind;  // 'W' or 'Z'
  std::uint8_t marked;
};

struct LoadMessage {
  std::int32_t reportNumber;
  std::int32_t printoutNumber;
  char16_t text[50];
};

class AnalizeClass {
 public:
  static constexpr int kMaxRecords = 2100;
  static constexpr int kMaxRamResets = 300;
  static constexpr int kMaxMessages = 5;

  AnalizeClass();
  ~AnalizeClass();
  AnalizeClass(const AnalizeClass&) = delete;
  AnalizeClass& operator=(const AnalizeClass&) = delete;

  // The source: the line store when given, otherwise the list's lines. Any
  // of list, store, job and sink may be null.
  void SetSource(journal::ReportList* list, CharBufClass* store, journal::ReportJob* job,
                 journal::ReportRowSink* sink);

  // Loads every daily report of the source; prints the period report when
  // the job asks for one. 1 when done; a negative number when loading
  // stopped (table full: minus the report number; a sixth unreadable daily
  // report: minus the first unreadable one's number, -1 when that had none).
  int BuildPeriodReport();
  // The closing date, time and signature of a closed copy, from the raw text
  // of the line store, into the job.
  void ReadCopyClosing();
  // Every load message as "<text> RD:<number> Numer:<printout>\n".
  std::u16string FormatLoadMessages() const;

  // One output line to the list, the row sink and the report file.
  void OutputLine(const char* text);
  void EmitLine();
  void EmitSeparator();

  // Parsing.
  bool ParseDailyReport();
  DailyReportRecord* FindRecord(int reportNumber);
  // 0 added, 3 skipped, 4 replaced, minus the report number when full.
  int AddRecord(const DailyReportRecord& record);
  const char* FormatDate(const std::uint16_t* dateTime);
  const char* FormatTime(const std::uint16_t* dateTime);

  // The range and the sums.
  void SumRange(int first, int last);
  void MarkRateChanges(int first, int last);
  bool RatesDiffer(int a, int b) const;
  int EndOfCurrencyRun(int first) const;
  int FirstRecordFrom();
  // The last record on or before the period end; kToLastRecord without a
  // usable end date, kNoRecord when every record is later.
  static constexpr int kToLastRecord = -1;
  static constexpr int kNoRecord = -2;
  int LastRecordTo();

  // Read access for the callers and the tests.
  int RecordCount() const { return recordCount_; }
  const DailyReportRecord& Record(int i) const { return (*records_)[static_cast<std::size_t>(i)]; }
  // During printing and after it: the sums of the last printed run.
  const DailyReportRecord& Sums() const { return current_; }
  int RamResetTotal() const { return ramResetTotal_; }
  int RamResetCount() const { return ramResetCount_; }
  const RamResetEntry& RamReset(int i) const { return ramResets_[static_cast<std::size_t>(i)]; }
  int MessageCount() const { return messageCount_; }
  const LoadMessage& Message(int i) const { return messages_[static_cast<std::size_t>(i)]; }
  bool InvoicesPresent() const { return invoicesPresent_ != 0; }
  const char* RateMarks() const { return rateMarks_; }
  const char* ExemptLabel() const { return exemptLabel_.Data(); }

 private:
  // Line and field readers over the work line.
  void NextLine();
  void TrimRight();
  void TrimLeft();
  bool AmountAfter(const char* key, std::int64_t* out);
  bool AmountLine(std::int64_t* out, const char* key);
  bool TextAfter(char* out, int size, const char* key);
  bool ReadDate(std::uint16_t* dateTime);
  void ReadHourMinute(std::uint16_t* dateTime);
  bool ReadPrintNumber();
  bool ParseReportNumber();
  bool IsSignatureLine() const;
  bool ReadHeader();
  bool ParseRates();
  bool HoldsRateLine() const;
  bool ParseRateTable(std::int64_t* amounts, const char* endKey);
  void ReadRamReset();
  void ReadCopyOpening();
  bool RewindToNextHeader();
  void SkipBrokenReport();
  bool Has(const char* key) const { return workLine_.Find(key) >= 0; }
  std::string SourceLine(int i) const;
  bool AtEnd() const { return lineIndex_ >= lineCount_; }
  void StoreMessage(int reportNumber, int printoutNumber, const char16_t* text);

  // Printing.
  void PrintRange(int first, int end);
  void PrintDailyRecord(int index, int previous);
  void PrintRates(const DailyReportRecord& r);
  void PrintSales(const DailyReportRecord& r);
  void PrintTaxAmounts(const DailyReportRecord& r);
  void PrintRamZeroings(const DailyReportRecord& r);
  void PrintReceiptCounters(const DailyReportRecord& r);
  void PrintInvoiceCount(const DailyReportRecord& r);
  void PrintTotals(const DailyReportRecord& r);
  void PrintGoodsBaseChanges(const DailyReportRecord& r);
  void PrintHeaderLines(const DailyReportRecord& r);
  void PrintPeriodHeader(const DailyReportRecord& first, const DailyReportRecord& last);
  void Justified(const char* left, const char* right);
  void LabelAmount(const char* label, std::int64_t amount);
  void Centred(const char* text);
  void CloseFile();

  std::unique_ptr<std::array<DailyReportRecord, kMaxRecords>> records_;
  int recordCount_ = 0;
  int ramResetTotal_ = 0;
  std::array<RamResetEntry, kMaxRamResets> ramResets_{};
  int ramResetCount_ = 0;
  std::FILE* file_ = nullptr;
  bool screenOutput_ = true;
  char rateMarks_[8] = "       ";
  std::array<LoadMessage, kMaxMessages> messages_{};
  int messageCount_ = 0;
  int unreadableCount_ = 0;
  int firstUnreadable_ = 0;
  char dateText_[50] = {};
  iBuffer exemptLabel_;
  int printedLines_ = 0;
  journal::ReportJob* job_ = nullptr;
  journal::ReportJob ownJob_;  // stands in when no job is given
  DailyReportRecord current_{};
  int lineIndex_ = 0;
  bool atNextDocument_ = false;  // a failed parse stopped at the next document
  int lastRecordIndex_ = 0;
  int lineCount_ = 0;
  journal::ReportList* list_ = nullptr;
  CharBufClass* store_ = nullptr;
  journal::ReportRowSink* sink_ = nullptr;
  iBuffer workLine_;
  std::uint8_t invoicesPresent_ = 0;
};

// The program's one instance.
AnalizeClass& GlobalAnalize();
