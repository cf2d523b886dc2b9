// ConvertCodePage_SK: the stateless class of file-level text tools. Each unit
// that uses it keeps its own static instance; no member keeps anything in the
// object, so workers and the window thread may call it at the same time.
//
// Its members are defined by topic: the letter and print-file conversions and
// SHA-1 here in device/, the period report (declared below) in report/. The
// journal text tools are members of journal::ConvertCodePage_SK
// (journal/Convertcodepagesk.h), which extends this class, so one object of it
// offers every tool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Declared in report/Buildperiodreport.h, where the period report is defined.
struct CopyClosingData;
struct PeriodReportContext;
class ReportLineSink;

class ConvertCodePage_SK {
 public:
  // --- Letters and print files (device/Convertcodepagesk.cpp) ---

  // One letter between the codings 0 device code, 1 Mazovia, 2 Windows-1250,
  // 3 ISO-8859-2. 0 gives 0; a byte that is no letter of `from` is returned
  // unchanged.
  char ConvertPolishChar(char c, int from, int to) const;

  // Saves device print text as a PC text file. lineEnd: 0 LF, 1 CR, 2 CR LF.
  // target: 0 device codes, 1 Mazovia, 2 Windows-1250, 3 ISO-8859-2, 4 UTF-8.
  // Paths are UTF-8 file names. False when the source is missing or empty, or
  // the destination cannot be written.
  bool ConvertPrintFile(const std::string& source, const std::string& destination, int lineEnd,
                        int target) const;

  // --- SHA-1 (device/Sha1.cpp) ---

  // The SHA-1 digest of the whole file as 40 lower-case hex digits; "-" when
  // the file cannot be read (never equal to a digest).
  std::string Sha1OfFile(const std::string& path) const;

  // The SHA-1 compression function: one 64-byte block into the five state
  // words.
  void Sha1Block(const unsigned char block[64], std::uint32_t state[5]) const;

  // --- Period report (report/) ---

  // Renders the period report of the daily reports firstOrdinal..lastOrdinal
  // (counted from 1 in the input) of the input file into the sink, in sections
  // of one accounting currency each, and writes the currency records of the
  // section headings to the output file. fullReport 1 gives the fiscal period
  // report, 0 the non-fiscal sales summary. reportKind 4: the reports carry
  // invoices. layoutVariant 1 on the printer and archive roads, 0 on the
  // electronic-copy road; printerRoad 1 on the printer road. Paths are file
  // names; the side files are the fixed work files. Texts are Windows-1250;
  // the date texts use 10 characters, today 20 bytes, the header 300 and the
  // NIP line 50 (fewer when the views are shorter).
  void BuildPeriodReport(const std::string& inputPath, const std::string& outputPath,
                         int reportCount, std::string_view firstNumberText,
                         std::string_view lastNumberText, std::string_view firstDateText,
                         std::string_view lastDateText, std::string_view todayText,
                         int firstOrdinal, int lastOrdinal, std::string_view headerText,
                         std::string_view nipLine, unsigned ramResetCount,
                         std::uint8_t layoutVariant, int reportKind, std::uint8_t printerRoad,
                         std::uint8_t fullReport, const PeriodReportContext& context,
                         ReportLineSink& sink) const;

  // Look-ups in the report work files. Keywords are matched byte by byte in
  // file order; the byte that breaks a partial match is not looked at again.

  // The copy number, opening date and opening time after the copy's opening
  // record; true when all three were found.
  bool ReadCopyOpening(const std::string& path, CopyClosingData& data) const;
  // The read-only date and time (bytes 23..39) and the closing signature
  // (bytes 40..79) of the closing record; false when the file cannot be read.
  bool ReadCopyClosing(const std::string& path, CopyClosingData& data) const;
  // The change text (20 bytes, 0xFF where nothing was found): the activation
  // date and time of the currency change entered after "Nr " and the report
  // number in columns 36..39 of numberLine.
  std::string FindActivationDate(const std::string& path, std::string_view numberLine) const;
  // The same from the printer road's currency list, keyed by "NR " and the
  // report number: a blank, the date (1..10), a blank, the time (12..16).
  std::string FindCurrencyForReport(const std::string& path, std::string_view numberLine) const;
  // The date of the VAT-rate change after the n-th daily-report title (from 1)
  // into changeDate; true when it was set, changeDate untouched otherwise.
  bool FindVatRateChange(const std::string& path, int n, std::uint8_t layoutVariant,
                         char (&changeDate)[10]) const;
  // The date printed after the dash line that follows the n-th signature
  // title (from 1), into changeDate; true when it was set.
  bool FindDailySignature(const std::string& path, int n, char (&changeDate)[10]) const;
};
