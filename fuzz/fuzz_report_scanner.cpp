// Fuzzes the report-text scanner: any bytes as a decoded journal file. The
// sanitizers catch reads outside the buffers; the kinds must be among the
// documented codes and the extraction may never write more than it read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzWorkDir.h"
#include "journal/Periodreportclass.h"
#include "platform/WorkDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WorkDir().Use("scanner-input.txt");
  fuzz::WriteInput(path, data, size);
  PeriodReport scanner;
  const int kind = scanner.ClassifyDailyReport(path);
  if (kind != 0 && kind != 1 && kind != 2 && kind != 4 && kind != 5) std::abort();
  const int alt = scanner.ClassifyDailyReportAlt(path);
  if (alt != 0 && alt != 4 && alt != 5) std::abort();
  const bool extracted = scanner.ExtractLastReports(path);
  std::error_code ec;
  const auto written = std::filesystem::file_size(platform::WorkFile("C:\\PR_Work_File.txt"), ec);
  if (ec || written > size) std::abort();
  if (extracted && written == 0) std::abort();
  return 0;
}
