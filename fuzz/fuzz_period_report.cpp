// Fuzzes the period report: the first three bytes choose the range and the
// road, the rest is split at "\xFE\xFE" into the daily reports and the side
// files (currency and rate changes, the printer's text, the closing record).
// The sanitizers catch any access outside the run's buffers; every line must
// stay within the line buffer's width.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "device/Convertcodepagesk.h"
#include "device/Ibuffer.h"
#include "platform/WorkDir.h"
#include "report/Buildperiodreport.h"

namespace {

class CheckedSink : public ReportLineSink {
 public:
  void AddReportLine(std::string_view line) override {
    if (line.size() > 49) std::abort();
  }
};

void Save(const char* name, std::string_view bytes) {
  iBuffer b;
  b.Append(bytes);
  b.SaveToFile(platform::WorkFile(name).string());
}

}  // namespace

// The work files go to a folder of the fuzzing process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("odczyt-fuzz-report-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::SetWorkDirectoryOverride(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int first = data[0] % 8;
  const int last = first + (data[1] % 8) - 1;
  const unsigned flags = data[2];
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  while (parts.size() < 3) {
    const std::size_t cut = rest.find("\xFE\xFE");
    if (cut == std::string_view::npos) break;
    parts.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 2);
  }
  parts.push_back(rest);
  parts.resize(4);
  Save("C:\\CopyDecodeFile.txt", parts[0]);
  Save("C:\\CashChangeFile.txt", parts[1]);
  Save("C:\\RO_Waluty.txt", parts[1]);
  Save("c:\\RO_PRINER.txt", parts[2]);
  Save("C:\\CloseCopyFile.txt", parts[3]);

  PeriodReportContext context;
  context.copyClosed = (flags & 16) != 0;
  context.printerSource = (flags & 32) != 0;
  context.reportNumberFirst = first;
  context.reportNumberLast = last;
  CheckedSink sink;
  ConvertCodePage_SK tools;
  tools.BuildPeriodReport(platform::WorkFile("C:\\CopyDecodeFile.txt").string(),
                          platform::WorkFile("C:\\PeriodReportFile.txt").string(), 0,
                          std::to_string(first), std::to_string(last), "2026-01-01", "2026-01-31",
                          "2026-02-01", first, last, "HEADER\r\n", "NIP\r\n",
                          (flags & 64) ? 20u : 0u, (flags & 1) ? 1 : 0, (flags & 2) ? 4 : 5,
                          (flags & 4) ? 1 : 0, (flags & 8) ? 1 : 0, context, sink);
  return 0;
}
