// The period report from printed daily reports over a year: 365 generated
// daily reports (analizetest::YearOptions) in the line store, loaded into
// records and printed.
//   BM_LoadYear: the load alone.
//   BM_LoadAndPrintYear: the load and the whole report to a list.
//   BM_LoadAndPrintYearToFile: the load and the report to a file, the daily
//     details going only to the file.
#include "journal/Analize.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "device/Charbuf.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/ReportLines.h"
#include "tests/sim/PtyHarness.h"

namespace {

struct Year {
  Year() {
    for (const auto& line :
         analizetest::JournalReportLines(fixtures::GenerateJournal(analizetest::YearOptions())))
      store->AddLine(line);
  }
  sim::TempWorkDir dir;
  std::unique_ptr<CharBufClass> store = std::make_unique<CharBufClass>();
  std::unique_ptr<AnalizeClass> analize = std::make_unique<AnalizeClass>();
};

Year& TheYear() {
  static Year year;
  return year;
}

void Run(benchmark::State& state, bool print, bool toFile) {
  Year& y = TheYear();
  journal::ReportJob job;
  job.buildPeriodReport = print;
  job.toFile = toFile;
  job.outputDirectory = (y.dir.Path() / "out").string() + "/";
  job.outputName = "report.txt";
  journal::VectorReportList list;
  for (auto _ : state) {
    std::remove((job.outputDirectory + job.outputName).c_str());
    y.analize->SetSource(toFile ? nullptr : &list, y.store.get(), &job, nullptr);
    if (y.analize->BuildPeriodReport() != 1 || y.analize->RecordCount() != 365) {
      state.SkipWithError("the year did not load");
      return;
    }
    benchmark::DoNotOptimize(list.lines.data());
  }
  state.counters["lines"] = static_cast<double>(y.store->Count());
  state.counters["printed"] = static_cast<double>(list.lines.size());
}

void BM_LoadYear(benchmark::State& state) { Run(state, false, false); }
void BM_LoadAndPrintYear(benchmark::State& state) { Run(state, true, false); }
void BM_LoadAndPrintYearToFile(benchmark::State& state) { Run(state, true, true); }

BENCHMARK(BM_LoadYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPrintYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPrintYearToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
