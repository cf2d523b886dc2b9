// Searches over a year of archive (365 daily files of generated journal, as
// the archiving run writes them) against the floor of reading, decoding and
// scanning every file once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "jobs/Jobrecord.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/archive/Generatedarchive.h"

namespace fs = std::filesystem;

namespace {

struct YearArchive {
  fs::path dir;
  std::vector<std::string> names;
  std::int64_t decodedBytes = 0;
  DynamicPtrArrayClass<FileDirType> records{&FileDirNumberCompare};

  YearArchive() {
    fixtures::JournalOptions o;
    o.days = 365;
    o.seed = 3;
    o.receiptsMin = 30;
    o.receiptsMax = 60;
    o.year = 2025;
    o.month = 1;
    o.day = 1;
    const auto journal = fixtures::GenerateJournal(o);
    for (const auto& d : journal.days) decodedBytes += static_cast<std::int64_t>(d.journal.size());
    dir = fs::temp_directory_path() / "odczyt-bench-archive";
    fs::remove_all(dir);
    fs::create_directories(dir);
    names = archivetest::WriteArchive(journal, dir);
    LoadArchiveRecords(dir.string(), records);
    // The report's work files go to a folder of the bench's own.
    platform::SetWorkDirectoryOverride(fs::temp_directory_path() / "odczyt-bench-work");
  }
  ~YearArchive() {
    fs::remove_all(dir);
    fs::remove_all(fs::temp_directory_path() / "odczyt-bench-work");
  }
};

YearArchive& Year() {
  static YearArchive year;
  return year;
}

// Read, decode (a fresh decoder and destination per file) and look at every
// byte once.
void BM_DecodeAndScanFloor(benchmark::State& state) {
  YearArchive& year = Year();
  for (auto _ : state) {
    std::int64_t marks = 0;
    for (const auto& name : year.names) {
      iBuffer raw;
      raw.LoadFromFile((year.dir / name).string());
      iBuffer text;
      DLZ_DecompClass(&raw, &text).Decompress();
      const char* p = text.Data();
      for (int i = 0; i < text.Length(); ++i) marks += p[i] == '\x04';
    }
    benchmark::DoNotOptimize(marks);
  }
  state.SetBytesProcessed(state.iterations() * year.decodedBytes);
}
BENCHMARK(BM_DecodeAndScanFloor)->Unit(benchmark::kMillisecond);

void RunSearch(benchmark::State& state, int code, const std::string& name) {
  YearArchive& year = Year();
  PrinterRDORepType job;
  std::int64_t chars = 0;
  for (auto _ : state) {
    job.operation = code;
    job.archiveDirectory = year.dir.string();
    job.showCollectedLines = true;
    job.toFile = false;
    job.outputLimit = 20000000;
    job.SetName(name);
    RunArchiveJob(&job, true, year.records);
    chars = job.charCount;
  }
  state.SetBytesProcessed(state.iterations() * year.decodedBytes);
  state.counters["chars_out"] = static_cast<double>(chars);
}

// Receipts with a whole goods name, every line that matches.
void BM_GoodsNameSearchYear(benchmark::State& state) { RunSearch(state, 9, "CHLEB \xAFYTNI"); }
BENCHMARK(BM_GoodsNameSearchYear)->Unit(benchmark::kMillisecond);

// A name no receipt holds: the walk alone.
void BM_GoodsNameNoHitYear(benchmark::State& state) { RunSearch(state, 9, "BRAK TAKIEGO"); }
BENCHMARK(BM_GoodsNameNoHitYear)->Unit(benchmark::kMillisecond);

// A fragment that matches in most receipts.
void BM_GoodsFragmentSearchYear(benchmark::State& state) { RunSearch(state, 14, "A"); }
BENCHMARK(BM_GoodsFragmentSearchYear)->Unit(benchmark::kMillisecond);

// The period report of the whole year from the archive (full report).
void BM_PeriodReportYear(benchmark::State& state) {
  YearArchive& year = Year();
  platform::ScriptedPrompt prompt;
  platform::SetPrompt(&prompt);
  PrinterRDORepType job;
  for (auto _ : state) {
    prompt.QueueAnswer(platform::Answer::Yes);
    job.operation = 11;
    job.archiveDirectory = year.dir.string();
    job.showCollectedLines = true;
    job.toFile = false;
    job.outputLimit = 20000000;
    job.firstFile = 0;
    job.lastFile = 364;
    job.rangeFrom = "2025-01-01";
    job.rangeTo = "2025-12-31";
    RunArchiveJob(&job, true, year.records);
  }
  platform::SetPrompt(nullptr);
  state.SetBytesProcessed(state.iterations() * year.decodedBytes);
  state.counters["report_chars"] = static_cast<double>(job.charCount);
}
BENCHMARK(BM_PeriodReportYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
