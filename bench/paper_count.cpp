// The paper counter's six passes over a year of generated journal (the whole
// journal of a copy as the counter's job writes it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "journal/Convertcodepagesk.h"
#include "tests/fixtures/JournalFixture.h"

namespace {

const std::string& YearFile() {
  static const std::string path = [] {
    fixtures::JournalOptions o;
    o.days = 365;
    o.seed = 61;
    o.receiptsMin = 80;  // about 20 MB of journal text
    o.receiptsMax = 160;
    const std::string file =
        (std::filesystem::temp_directory_path() / "odczyt_bench_KeAllData.txt").string();
    fixtures::WriteFile(file, fixtures::JournalText(fixtures::GenerateJournal(o)));
    return file;
  }();
  return path;
}

void BM_CountPaperYear(benchmark::State& state) {
  const std::string& path = YearFile();
  std::int64_t documents = 0;
  for (auto _ : state) {
    const journal::PaperCounts c = journal::CountPaper(path).value_or(journal::PaperCounts{});
    documents = c.documents;
    benchmark::DoNotOptimize(c);
  }
  if (documents == 0) state.SkipWithError("no documents counted");
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_CountPaperYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
