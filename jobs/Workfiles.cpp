/*
 * Maps the jobs' hard-coded work file names onto one directory. Path cuts the name's file part off
 * any drive or folders, restores the program's spelling of a known file regardless of case, and
 * joins the result under Root(). Root() falls back to the work directory whenever no root is set.
 */
#include "jobs/Workfiles.h"

#include <algorithm>
#include <cctype>

#include "platform/WorkDir.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // Casts to unsigned char first so bytes above 0x7F never reach tolower as negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The spelling of a known work file, or the name as given.
std::string Canonical(std::string_view name) {
  static const char* const kKnown[] = {
      WorkFilesType::kPrinterCapture, WorkFilesType::kCopyDecode,     WorkFilesType::kPeriodReport,
      WorkFilesType::kKeAllData,      WorkFilesType::kLastHeader,     WorkFilesType::kLastHeader2,
      WorkFilesType::kLastHeader3,    WorkFilesType::kLastHeaderCode, WorkFilesType::kDailyData,
      WorkFilesType::kCashChange,     WorkFilesType::kDailyReport,    WorkFilesType::kPrWork,
      WorkFilesType::kCurrencies,     WorkFilesType::kCloseCopy,
  };
  const std::string lower = Lower(name);
  for (const char* known : kKnown) {
    if (Lower(known) == lower) return known;
  }
  // RO_File_1.txt .. RO_File_10.txt
  if (lower.rfind("ro_file_", 0) == 0) return "RO_File_" + lower.substr(8);
  return std::string(name);
}

}  // namespace

std::filesystem::path WorkFilesType::Root() const {
  return root_.empty() ? platform::WorkDirectory() : root_;
}

std::filesystem::path WorkFilesType::Path(std::string_view name) const {
  // The file's own name in its program spelling, the folders as given.
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
  const std::string folders(name.substr(0, name.size() - file.size()));
  return platform::WorkFileUnder(Root(), folders + Canonical(file));
}
