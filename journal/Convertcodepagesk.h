// The journal text tools of ConvertCodePage_SK: cutting journal files at their
// form feeds, counting documents, daily reports and RAM resets, finding a
// daily report by its number, taking the taxpayer's header and NIP line out of
// a file, and rebuilding the byte stream over which a device signs a day's
// data.
//
// journal::ConvertCodePage_SK extends the letter, print-file and SHA-1 tools
// of device/Convertcodepagesk.h with these members, so one object offers both;
// it holds nothing either. Each tool opens its files itself, reads them from
// the first byte, and keeps nothing between calls except the process-wide
// results below. A file that cannot be opened counts as empty (counts 0,
// nothing found, nothing copied) and leaves the results cleared.
//
// Journal text here is the journal form the module stores (blank runs 0x08 n,
// device letters 0x0E..0x1F, 0xFF filler that every tool skips) or decoded
// text; the tools that find a daily report's number read it from its number
// line (date, 23 blanks, "Nr ", four digits), whichever order the report
// prints its VAT rates in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "device/Convertcodepagesk.h"

namespace journal {

class CountProgress;

// ---- Process-wide results (one job at a time uses them) -------------------------

// The taxpayer's header lines for the period report, Windows-1250, lines ended
// by CR LF, NUL-terminated.
extern char PeriodHeaderText[300];
// The NIP line for the period report: 11 blanks, then the text that begins
// with "NIP ".
extern char PeriodNipLine[50];
// The 10-character date of the daily report last found by FindDailyReport;
// all zero when none was found.
extern char DailyReportDateText[11];
// The first and last daily-report numbers found by ScanDailyReportRange, with
// their four characters as printed.
extern std::int32_t FirstReportNumber;
extern std::int32_t LastReportNumber;
extern char FirstReportNumberText[5];
extern char LastReportNumberText[5];
// Captured by ConvertForSignature: the report number as printed (kept when a
// document has none) and the signature printed under "SHA1 DANYCH DOBOWYCH"
// (cleared when the document has no signature line).
extern char DailyReportNumberText[5];
extern char PrintedSignatureText[41];

// The read-only record of a printer whose memory can only be read, as the
// period-report preparation takes it from the printer's report: not
// terminated inside their lengths (17, 40, 6, 10 and 5 characters used).
extern char CopyClosingDateTime[20];
extern char CopyClosingSignature[40];
extern char CopyOpeningNumber[6];
extern char CopyOpeningDate[10];
extern char CopyOpeningTime[5];
// 1: the report is made for a closed copy or a read-only printer memory.
extern std::uint8_t CopyClosed;

class ConvertCodePage_SK : public ::ConvertCodePage_SK {
 public:
  // ---- Cutting and counting (Journaltools.cpp) ----

  // The destination (created anew) holds every byte of the source before its
  // n-th form feed, 0xFF left out; the whole source when it has fewer than n
  // form feeds or n is 0 or less.
  void CopyHeadToPage(const std::string& source, const std::string& destination, int n) const;
  // The destination (created anew) holds the source from its n-th form feed
  // (included) to its end, 0xFF left out; empty when the source has fewer
  // than n form feeds; the whole source for n of 0 or less.
  void CopyTailFromPage(const std::string& source, const std::string& destination, int n) const;
  // The number of form feeds (0x0C) in the file.
  int CountPagesAndDailyReports(const std::string& path) const;
  // The number of daily-report titles ("RAPORT FISKALNY DOBOWY") in the file.
  int CountDailyReports(const std::string& path) const;
  // The same count; sets FirstReportNumber and LastReportNumber (and their
  // texts) from the number lines of the first and the last report that has
  // one (0 and empty when none has).
  int ScanDailyReportRange(const std::string& path) const;
  // The number of "ZEROWANIE RAM " records (with the trailing blank).
  int CountRamResets(const std::string& path) const;
  // True when a fiscal report ("RAPORT FISKALNY ") is followed, within 300
  // bytes, by the number line of report n (compared on four digits with
  // leading zeros); sets DailyReportDateText to its date, clears it when none
  // is found.
  bool FindDailyReport(const std::string& path, int n) const;

  // ---- Header tools (Journaltools.cpp) ----

  // From the journal form: the head (form feed to the title's mode mark 0) of
  // the file's last report, or of its last receipt when it has no report;
  // PeriodNipLine from the 18 bytes before the head's last mode mark 1 and
  // PeriodHeaderText from the head before its NIP line. Returns
  // PeriodHeaderText.
  const char* ExtractLastHeader(const std::string& path) const;
  // From the text above the file's first "NIP ": mode 0 printed text, mode 1
  // journal form (converted to Windows-1250); the header starts after a
  // "Sprzedawca:" it holds. Returns PeriodHeaderText.
  const char* ExtractSellerHeader(const std::string& path, int mode) const;

  // ---- Period report from a printer's own report (Chainscans.cpp) ----
  //
  // The printer's report is captured into "C:\RO_PRINER.txt" one printed
  // line after the other, each ended by CR CR LF. The probes below read the
  // head of a file (its first 999 bytes, never its last byte); the whole-file
  // scans read a file to its end.

  // True when the printed "Nr. raportu od:" line names exactly first and last.
  bool MatchesReportRange(const std::string& path, int first, int last) const;
  // True when "TYLKO DO ODCZYT" stands in the head of the file.
  bool IsReadOnlyCopy(const std::string& path) const;
  // "C:\LastHeaderFile.txt" gets the text before the last "DATA I GODZINA "
  // of the head; the copy data fields come from their distances after
  // "TYLKO DO ODCZYT". False without that keyword or when the header file
  // cannot be written.
  bool ExtractReadOnlyData(const std::string& path) const;
  // "C:\LastHeaderFile.txt" gets the text before "FISKALNY"; false without
  // it or when the header file cannot be written.
  bool IsFiscalHeader(const std::string& path) const;
  // Sets CopyClosed, and returns true, when "DATA I CZAS ZAMKNI" (the copy's
  // closing record) stands in the first 98 bytes.
  bool DetectCopyClosing(const std::string& path) const;
  // "C:\LastHeaderFile_2.txt" / "_3.txt": the file with LF LF made LF.
  bool MakeLastHeaderFile2(const std::string& path) const;
  bool MakeLastHeaderFile3(const std::string& path) const;
  // PeriodNipLine and PeriodHeaderText from the last "NIP " line of the file
  // and the text before it. Returns PeriodHeaderText.
  const char* ExtractNipHeader(const std::string& path) const;
  // 20 when "PRZEKROCZONO LIMIT ZEROW" and one more byte stand in the file,
  // else 0.
  int IsResetLimitExceeded(const std::string& path) const;
  // 4 when the file holds "ILOŚĆ FAKTUR", else 5.
  int GetReportLayout(const std::string& path) const;
  // Every line of the file that ends with CR CR LF, without its line end and
  // its 0xFF bytes, to show (a final line without CR CR LF is not shown).
  bool ShowReportInListBox(const std::string& path,
                           const std::function<void(std::string_view)>& show) const;
  // Deletes the preparation's work files; missing files are no fault.
  void DeleteWorkFiles() const;

  // ---- Normalisation passes (Normalise.cpp) ----
  //
  // Each pass reads its input one byte at a time (never its last byte),
  // writes its own fixed work file anew ("C:\RO_File_n.txt") and returns
  // false only when a file cannot be opened or created. 0xFF is never
  // written.

  // Currency lines out (into "C:\RO_Waluty.txt" for changes); after each
  // "ILOŚĆ POZYCJI" entry the current currency line and a separator.
  bool MakeRoFile1(const std::string& path) const;
  // The text after the third separator behind the first "RAPORT OKRESOWY".
  bool MakeRoFile2(const std::string& path) const;
  // Each "ŁĄCZNY" summary dropped up to its "FISKAL" line; the 10-character
  // line after it stays.
  bool MakeRoFile3(const std::string& path) const;
  // The text before the next "RAPORT OKRESOWY".
  bool MakeRoFile4(const std::string& path) const;
  // After each "SUMA NALEŻNOŚCI" block the cashier line and the fiscal-memory
  // number line (from the printer's number shown in the main window).
  bool MakeRoFile5(const std::string& path, std::string_view fiscalNumber) const;
  // "Początek sprzed" and "BRAK SPRZEDAŻY" entries get a daily-report title.
  bool MakeRoFile6(const std::string& path) const;
  // CR CR becomes CR; LF LF becomes LF.
  bool MakeRoFile8(const std::string& path) const;
  bool MakeRoFile9(const std::string& path) const;
  // No empty line between a separator and a rate line; two empty lines at
  // the end.
  bool MakeRoFile10(const std::string& path) const;
  // "C:\CopyDecodeFile.txt": the daily reports numbered first..last.
  bool MakeCopyDecodeFile(const std::string& path, int first, int last) const;

  // ---- VAT rates per daily report (Vatrates.cpp) ----

  // Header and date line before every daily report, the rate lines after
  // each report's first separator; the rates of the first report are asked
  // of the printer on the given port, once. False when a file cannot be
  // opened or the printer's answer is unusable (the user has been told).
  bool MakeRoFile7(const std::string& path, const std::string& portName, int speed) const;
  // The rate lines of DailyReportRates, each ended by CR LF.
  static std::string RateLinesOf(const char (&rates)[7][6]);

  // ---- Signature form (Signatureform.cpp) ----

  // Appends the daily report of the document file (its last document, journal
  // form), converted to the printer form the device signs (alternate 1: the
  // alternate layout), from its first byte to 2 bytes before the "SHA1" that
  // stands 109 bytes after its mode mark 2, to the stream file. A document
  // without that signature line adds nothing. Sets DailyReportNumberText and
  // PrintedSignatureText; returns DailyReportNumberText.
  const char* ConvertForSignature(const std::string& document, const std::string& stream,
                                  int alternate) const;

  // The printer form of journal-form bytes as ConvertForSignature writes it,
  // for a whole text (no cut): the conversion alone.
  static std::string ToPrinterForm(const std::string& journalForm, int alternate);

  // Journal form to the Windows-1250 lines it prints as, each ended by CR LF
  // and laid out as every road lays out journal text (Documentlines.h): a
  // double-width header line is centred on the 40 columns. Filler bytes 0xFF
  // are left out.
  static std::string ToHeaderText(const std::string& journalForm);

  // ---- Paper counter (Kmcount.cpp) ----
  // Passes over the whole journal text of a copy (journal form: 0x0C starts a
  // document, 0x0D ends a printed line, 0x07 prints a separator line). Each
  // reads the file byte by byte and examines every byte but the last (a
  // form feed or line end there starts or ends nothing on paper). A word
  // match that breaks at a byte goes on after that byte. They read the file
  // in blocks. A file that cannot be opened or read to its end gives -1 (the
  // progress still hears of the pass). Progress may be null.
  //
  // Form feeds: one per document.
  std::int64_t CountCopyDocuments(const std::string& path, CountProgress* progress = nullptr) const;
  // Line ends and separator lines: one per printed line.
  std::int64_t CountCopyLines(const std::string& path, CountProgress* progress = nullptr) const;
  // "PARAGON FISKALNY".
  std::int64_t CountReceipts(const std::string& path, CountProgress* progress = nullptr) const;
  // Invoice titles: mode mark 0 and "FAKTURA", directly or after the title's
  // blank run (0x08 n).
  std::int64_t CountInvoices(const std::string& path, CountProgress* progress = nullptr) const;
  // Line ends and separator lines inside invoices: from the end of each
  // invoice title to the next form feed or the end of the file.
  std::int64_t CountInvoiceLines(const std::string& path, CountProgress* progress = nullptr) const;
  // "RAPORT FISKALNY " (with its trailing blank): every fiscal report.
  std::int64_t CountFiscalReports(const std::string& path, CountProgress* progress = nullptr) const;
};

// What the paper counter shows while its passes run: the pass's own bar
// (maximum the file size) and the bar of the whole count.
class CountProgress {
 public:
  virtual ~CountProgress() = default;
  // A pass starts over a file of `size` bytes.
  virtual void PassStarted(std::int64_t size) = 0;
  // `bytes` more bytes were read (about every 100000).
  virtual void PassStep(std::int64_t bytes) = 0;
  // The pass has ended; `resetPassBar` puts the pass's bar back at 0.
  virtual void PassEnded(bool resetPassBar) = 0;
};

// The counts of the paper counter and the printing parameters in use.
struct PaperCounts {
  std::int64_t documents = 0;     // form feeds
  std::int64_t lines = 0;         // printed lines
  std::int64_t receipts = 0;
  std::int64_t invoices = 0;
  std::int64_t invoiceLines = 0;  // counted only when there are invoices
  std::int64_t fiscalReports = 0;
};
struct PaperParameters {
  double rowHeight = 0;        // mm
  double doubleRowHeight = 0;  // mm
  double documentGap = 0;      // mm
  double paperFeed = 0;        // mm, per fiscal report
  double additional = 0;       // m
};

// The printed length in kilometres: every line (invoice lines once more) one
// row, every document (invoices once more) one gap, every receipt one double
// row and every invoice two, every fiscal report one paper feed, plus the
// additional metres.
double PaperLengthKm(const PaperCounts& counts, const PaperParameters& p);

// The six passes over a journal file (invoice lines only when there are
// invoices); nothing when the file could not be read.
std::optional<PaperCounts> CountPaper(const std::string& path, CountProgress* progress = nullptr);

// A day's signature: what the device signed and printed on the day's daily
// report, and what the day's data gives. Every road that computes a day's
// signature (the signature window, the daily-data conversion, the archiving
// run's confirmation of a block) computes it here.
//
// The day's journal text (journal form, decoded, its daily report last) is
// cut at its last form feed: the text before it, 0xFF left out, then the
// report (its last document) classified (kind 4 selects the alternate
// layout) and its signed printer form appended. Without a form feed the whole
// text stands for both.
struct DaySignature {
  std::string stream;        // the signed byte stream
  std::string digest;        // its SHA-1, 40 lower-case hexadecimal digits
  // The 40 characters printed under "SHA1 DANYCH DOBOWYCH"; empty when the
  // last document is no signed daily report.
  std::string printed;
  std::string reportNumber;  // the report's number as printed; empty: none
  // Where the signed data stop in the day's text (two bytes before the
  // "SHA1" of the signature line); npos when nothing was signed, or when the
  // text holds 0xFF bytes (left out of the signed data, so offsets differ).
  std::size_t cut = std::string::npos;
  bool Signed() const { return !printed.empty(); }
  // The printed signature equals the digest (the device prints it in upper
  // case).
  bool Matches() const;
};
DaySignature SignDay(std::string_view day);

// The same over files: the day's journal text in `day`; the signed stream is
// written to `stream` and the report to `report` (both created anew), and
// the process-wide results are set as ConvertForSignature sets them. Returns
// the digest (40 lower-case digits; "-" when the stream cannot be written).
std::string BuildSignedStream(const std::string& day, const std::string& stream,
                              const std::string& report);

}  // namespace journal
