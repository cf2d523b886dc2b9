// Converting and scanning a year of journal: 365 generated days (about 20 MB
// of journal form) in one file and one file per day.
//   BM_SignYear: every day through the signed-stream steps (count the form
//     feeds, copy the head, cut off the report, classify it, convert it to
//     the printer form, SHA-1), each digest checked against the printed one.
//   BM_ScanYear: the year's file through the report range scan, the counts,
//     the search for the last report, the classifier and the extraction of
//     consecutive signed reports.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journal/Convertcodepagesk.h"
#include "journal/Periodreportclass.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/PtyHarness.h"

namespace {

struct Year {
  sim::TempWorkDir dir;
  fixtures::GeneratedJournal journal;
  std::vector<std::string> dayFiles;
  std::string yearFile;
  std::size_t bytes = 0;
};

Year& TheYear() {
  static Year* year = [] {
    auto* y = new Year;
    fixtures::JournalOptions o;
    o.days = 365;
    o.year = 2025;
    o.month = 1;
    o.day = 1;
    o.receiptsMin = 120;
    o.receiptsMax = 170;
    o.ramResetDay = 100;
    o.rateChangeDay = 180;
    o.currencyChangeDay = 300;
    o.goodsChangeDay = 40;
    y->journal = fixtures::GenerateJournal(o);
    for (const auto& d : y->journal.days) {
      const std::string path =
          (y->dir.Path() / ("day" + std::to_string(d.index) + ".txt")).string();
      fixtures::WriteFile(path, d.journal);
      y->dayFiles.push_back(path);
      y->bytes += d.journal.size();
    }
    y->yearFile = (y->dir.Path() / "year.txt").string();
    fixtures::WriteFile(y->yearFile, fixtures::JournalText(y->journal));
    return y;
  }();
  return *year;
}

void BM_SignYear(benchmark::State& state) {
  Year& y = TheYear();
  const std::string stream = (y.dir.Path() / "DailyDataConverted.txt").string();
  const std::string report = (y.dir.Path() / "DailyReportFile.txt").string();
  for (auto _ : state) {
    for (std::size_t i = 0; i < y.dayFiles.size(); ++i) {
      if (journal::BuildSignedStream(y.dayFiles[i], stream, report) != y.journal.days[i].digest) {
        state.SkipWithError("a day's signature does not verify");
        return;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(y.bytes));
  state.counters["days"] = static_cast<double>(y.dayFiles.size());
}
BENCHMARK(BM_SignYear)->Unit(benchmark::kMillisecond);

void BM_ScanYear(benchmark::State& state) {
  Year& y = TheYear();
  journal::ConvertCodePage_SK tools;
  PeriodReport scanner;
  const int days = static_cast<int>(y.journal.days.size());
  for (auto _ : state) {
    if (tools.ScanDailyReportRange(y.yearFile) != days ||
        tools.CountDailyReports(y.yearFile) != days || journal::LastReportNumber != days) {
      state.SkipWithError("wrong report count");
      return;
    }
    benchmark::DoNotOptimize(tools.CountRamResets(y.yearFile));
    benchmark::DoNotOptimize(tools.CountPagesAndDailyReports(y.yearFile));
    if (!tools.FindDailyReport(y.yearFile, days)) state.SkipWithError("last report not found");
    benchmark::DoNotOptimize(scanner.ClassifyDailyReport(y.yearFile));
    if (!scanner.ExtractLastReports(y.yearFile)) state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(y.bytes));
  state.counters["MB"] = static_cast<double>(y.bytes) / 1e6;
}
BENCHMARK(BM_ScanYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
