// An archiving run of a year's journal (370 daily files and the closing file)
// from the simulated module at a real line's pace (115200 baud, 10 bits a
// byte) into an empty archive directory. Reported: the bytes of the blocks
// archived per second, as a share of the line rate. Every file is checked
// against the module's block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "archive/Archdoingclass.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

constexpr int kBaud = 115200;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_ArchiveYearAtLineRate(benchmark::State& state) {
  fixtures::JournalOptions options;
  options.days = static_cast<int>(state.range(0));
  options.closing = true;
  // A shop's day: some tens of receipts.
  options.receiptsMin = 30;
  options.receiptsMax = 60;
  sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(options));
  // The simulated module takes a block request at once (a real one does not
  // wait for more bytes after the 'F').
  config.afterFGraceMs = 0;
  sim::JournalModel reference(config);
  std::int64_t blockBytes = 0;
  for (const auto& f : config.files) blockBytes += static_cast<std::int64_t>(reference.BlockReply(f.number).size());
  const std::int64_t listingBytes = static_cast<std::int64_t>(
      reference.StatusReply().size() + reference.DirectoryReply().size());

  double seconds = 0;
  double fileSeconds = 0;  // from the file loop's start to its last file
  for (auto _ : state) {
    sim::TempWorkDir work;
    auto module = std::make_shared<sim::JournalModel>(config);
    sim::PtyDevice device(module, 9);
    device.SetLineRate(kBaud);
    const auto archive = work.Path() / "archiwum";
    ArchRunRequest request;
    request.portName = device.PortName();
    request.archiveDirectory = archive.string();
    ArchDoingClass run;
    using Clock = std::chrono::steady_clock;
    Clock::time_point loopStart{}, lastFile{};
    const auto start = Clock::now();
    const auto result = run.Run(request, [&](const std::string& line) {
      if (line.rfind("Weryfikacja", 0) == 0) loopStart = Clock::now();
      if (line.rfind("Zapisano plik", 0) == 0) lastFile = Clock::now();
    });
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    fileSeconds += std::chrono::duration<double>(lastFile - loopStart).count();
    if (result != ArchDoingClass::kSucceeded) {
      state.SkipWithError(("the run failed: " + run.FailureReason()).c_str());
      return;
    }
    for (const auto& f : config.files) {
      char name[64];
      std::snprintf(name, sizeof name, "Z%04d.%s_%s.ej", f.number, config.uniqueNumber.c_str(),
                    f.date.c_str());
      if (ReadAll(archive / name) != module->BlockReply(f.number)) {
        state.SkipWithError("an archived file differs from the module's block");
        return;
      }
    }
  }
  const double lineBytesPerSecond = kBaud / 10.0;
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(config.files.size());
  state.counters["block_bytes"] = static_cast<double>(blockBytes);
  state.counters["seconds"] = perRun;
  state.counters["share_of_line_rate"] =
      static_cast<double>(blockBytes + listingBytes) / perRun / lineBytesPerSecond;
  // The same over the file loop, less the fixed pause of 200 ms before each
  // block request.
  const double loop = fileSeconds / static_cast<double>(state.iterations());
  const double pauses = 0.2 * static_cast<double>(config.files.size());
  state.counters["loop_share_without_pauses"] =
      static_cast<double>(blockBytes) / (loop - pauses) / lineBytesPerSecond;
}
BENCHMARK(BM_ArchiveYearAtLineRate)->Arg(30)->Arg(370)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
