// The fixed work files of the jobs ("C:\RO_PRINER.txt", "C:\CopyDecodeFile.txt",
// ...): one object names them all, rooted in the work directory, so a test
// points every job at a temporary directory by pointing this object there.
//
// The printer, electronic-copy, archive and signature roads share these
// files; a road uses them only while it holds the job record's busy flag
// (a job on its thread, or a JobBusyGuard for work done outside a job).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class WorkFilesType {
 public:
  // The names as the program spells them.
  static constexpr const char* kPrinterCapture = "RO_PRINER.txt";
  static constexpr const char* kCopyDecode = "CopyDecodeFile.txt";
  static constexpr const char* kPeriodReport = "PeriodReportFile.txt";
  static constexpr const char* kKeAllData = "KeAllData.txt";
  static constexpr const char* kLastHeader = "LastHeaderFile.txt";
  static constexpr const char* kLastHeader2 = "LastHeaderFile_2.txt";
  static constexpr const char* kLastHeader3 = "LastHeaderFile_3.txt";
  static constexpr const char* kLastHeaderCode = "LastHeaderFileCODE.txt";
  static constexpr const char* kDailyData = "DailyDataConverted.txt";
  static constexpr const char* kCashChange = "CashChangeFile.txt";
  static constexpr const char* kDailyReport = "DailyReportFile.txt";
  static constexpr const char* kPrWork = "PR_Work_File.txt";
  static constexpr const char* kCurrencies = "RO_Waluty.txt";
  static constexpr const char* kCloseCopy = "CloseCopyFile.txt";

  // Rooted in the program's work directory (looked up at each use).
  WorkFilesType() = default;
  explicit WorkFilesType(std::filesystem::path root) : root_(std::move(root)) {}

  // Points the files at another directory; empty returns to the work
  // directory.
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
  std::filesystem::path Root() const;

  // The path of a work file given by name, with or without its drive
  // ("C:\RO_PRINER.txt", "c:\RO_PRINER.txt", "RO_PRINER.txt"). Names of the
  // program's work files that differ only in case are the same file;
  // "RO_File_n.txt" likewise.
  std::filesystem::path Path(std::string_view name) const;

 private:
  std::filesystem::path root_;
};
