// The period report of a year: 365 daily reports with three rates, sales
// periods and counters, rendered as a full report and as a sales summary,
// with one currency change in the middle of the year.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "device/Convertcodepagesk.h"
#include "device/Ibuffer.h"
#include "platform/WorkDir.h"
#include "report/Buildperiodreport.h"
#include "tests/report/Dailyreporttext.h"

namespace {

class CountingSink : public ReportLineSink {
 public:
  void AddReportLine(std::string_view line) override { bytes += line.size() + 1; }
  std::size_t bytes = 0;
};

// The year's reports in the work directory, built once.
const std::string& YearInput() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("odczyt-bench-report-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::SetWorkDirectoryOverride(dir);
    std::string text;
    for (int n = 1; n <= 365; ++n) {
      report_text::DailyReport r;
      r.number = n;
      r.currency = n <= 180 ? "PLN" : "EUR";
      r.rates = {{'A', 23, 100000 + n, 18700}, {'B', 8, 5000 + n, 370}, {'E', -1, 250, 0}};
      r.receipts = 40 + n % 7;
      r.sales = n % 30 != 0;
      text += report_text::Build(r);
    }
    iBuffer b;
    b.Append(std::string_view(text));
    b.SaveToFile(platform::WorkFile("C:\\CopyDecodeFile.txt").string());
    std::atexit([] { std::filesystem::remove_all(platform::WorkDirectory()); });
    return platform::WorkFile("C:\\CopyDecodeFile.txt").string();
  }();
  return path;
}

void BM_PeriodReportOfAYear(benchmark::State& state) {
  const std::string& input = YearInput();
  const std::string output = platform::WorkFile("C:\\PeriodReportFile.txt").string();
  const PeriodReportContext context;
  ConvertCodePage_SK tools;
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    tools.BuildPeriodReport(input, output, 365, "1", "365", "2026-01-01", "2026-12-31",
                            "2027-01-02", 1, 365, "FIRMA\r\n", "NIP 1\r\n", 0, 0, 5, 0,
                            static_cast<std::uint8_t>(state.range(0)), context, sink);
    bytes = sink.bytes;
  }
  state.counters["list_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PeriodReportOfAYear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
