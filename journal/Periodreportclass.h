// PeriodReport: the scanner of decoded report text. Three file scanners that
// look at journal text by its daily-report markers: two classifiers that tell
// what kind of daily report a file holds, and the extraction of the file's
// signed daily reports, numbered one after the other from report 1, into the
// work file "C:\PR_Work_File.txt".
//
// The class holds nothing; each unit that uses it keeps an instance of its
// own. Files are read in binary; their text is compared byte for byte as
// Windows-1250 (the alternate classifier also knows the device's letter
// codes).
//
// Kind codes of a file:
//   0 no daily report;
//   1 a daily report without its signature within reach;
//   2 no signed daily report, but an invoice counter ("ILOŚĆ FAKTUR") in the
//     file's first 4000 bytes;
//   4 a signed daily report (the layout with invoices);
//   5 a signed daily report whose "SUMA NALEŻNOŚCI" line is followed by the
//     two-line block of the layout without invoices.
// The file's first daily report decides. Its signature is within reach when
// the phrase "SHA1 DANYCH DOBOWYCH" and the 46 bytes that follow it (the
// signature line) end within kReach bytes of the report's title. Bytes read
// past the end of the file count as filler: a report that ends the file is
// signed when its line end and 40 signature digits follow the phrase, as a
// day served by the module ends (CR, the digits, CR CR).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class PeriodReport {
 public:
  static constexpr std::size_t kReach = 5000;

  PeriodReport() = default;
  ~PeriodReport() = default;

  // Decoded (Windows-1250) text: 0, 1, 2, 4 or 5. Without a signed first
  // report, 2 when the first 4000 bytes hold "ILOŚĆ FAKTUR". A signed report
  // is 5 when the carriage returns among the bytes 82 to 101 after the start
  // of each of its "SUMA NALEŻNOŚCI" lines add up to exactly 2, else 4. A
  // file that cannot be opened is 0 (or 2).
  int ClassifyDailyReport(const std::string& path) const;

  // A daily report's text in the device's letter codes or in Windows-1250:
  // 0 without a signed report; a signed one is 4 when, in the 99 bytes after
  // the first byte of its "SUMA NALEŻNOŚCI", a mode mark 2 follows the first
  // line end (one CR before it), else 5; 4 without that line.
  int ClassifyDailyReportAlt(const std::string& path) const;
  // The same for a report's text in memory.
  int ClassifyDailyReportAltOf(std::string_view text) const;

  // Writes the file's signed daily reports, from report 1 on, each up to 46
  // bytes after its signature phrase, into "C:\PR_Work_File.txt" (created
  // anew; 0xFF bytes left out). Two copies of one report in a row keep the
  // later copy. False, with the reports before the fault written, when the first report
  // is not number 1, a number is skipped or goes back, a title has no number
  // line, or the file cannot be opened. Bytes after the last report that
  // hold no report are left out.
  bool ExtractLastReports(const std::string& path) const;
};
