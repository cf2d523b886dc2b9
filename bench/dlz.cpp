// Journal decompression throughput (decoded bytes per second) on about 1 MiB
// of compressed journal made by the test encoder from receipt-like text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/DlzEncoder.h"

namespace {

struct Journal {
  std::string text;
  std::string stream;
};

const Journal& OneMiBStream() {
  static const Journal j = [] {
    Journal out;
    // Grow the text until its stream reaches 1 MiB.
    std::size_t size = 1 << 20;
    for (;;) {
      out.text = sim::SampleJournalText(size, 2024);
      out.stream = sim::DlzEncode(out.text);
      if (out.stream.size() >= (1u << 20)) break;
      size = size * (1u << 20) / out.stream.size() + 4096;
    }
    return out;
  }();
  return j;
}

void BM_DlzDecode(benchmark::State& state) {
  const Journal& j = OneMiBStream();
  std::string out;
  for (auto _ : state) {
    const int r = dlz::Decode(j.stream, out);
    if (r != dlz::kOk || out.size() != j.text.size()) state.SkipWithError("bad decode");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(j.text.size()));
  state.counters["stream_bytes"] = static_cast<double>(j.stream.size());
  state.counters["ratio"] = static_cast<double>(j.text.size()) / j.stream.size();
}
BENCHMARK(BM_DlzDecode)->Unit(benchmark::kMillisecond);

// The same through the byte buffers, as the archive code calls it.
void BM_DlzDecompClass(benchmark::State& state) {
  const Journal& j = OneMiBStream();
  iBuffer source;
  source.Append(std::string_view(j.stream));
  iBuffer destination;
  for (auto _ : state) {
    DLZ_DecompClass d(&source, &destination);
    if (d.Decompress() != dlz::kOk) state.SkipWithError("bad decode");
    benchmark::DoNotOptimize(destination.Data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(j.text.size()));
}
BENCHMARK(BM_DlzDecompClass)->Unit(benchmark::kMillisecond);

// As the archive reader calls it: a fresh object and a fresh destination for
// every archive file (a day of generated journal each).
void BM_DlzFreshPerFile(benchmark::State& state) {
  static const std::vector<std::string> blocks = [] {
    fixtures::JournalOptions o;
    o.days = 30;
    o.receiptsMin = 40;
    o.receiptsMax = 80;
    return fixtures::DlzBlocks(fixtures::GenerateJournal(o));
  }();
  std::vector<iBuffer> sources(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) sources[i].Append(std::string_view(blocks[i]));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (auto& source : sources) {
      iBuffer destination;
      DLZ_DecompClass d(&source, &destination);
      if (d.Decompress() != dlz::kOk) state.SkipWithError("bad decode");
      bytes += destination.Length();
      benchmark::DoNotOptimize(destination.Data());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DlzFreshPerFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
