// An archiving run of a year's journal (370 daily files and the closing file)
// from the simulated module at a real line's pace (115200 baud, 10 bits a
// byte) into an empty archive directory, without and with the confirmation
// of blocks (the second argument: every block then read twice). Reported:
// the bytes the module sent per second, as a share of the line rate, and the
// thread CPU time the confirmation took, as a share of the run's wall time.
// Every file is checked against the module's block.
//
// And the nightly run: the same year already archived and one new day on
// the module. Reported: its time and the bytes the module sent.
//
// And repeated runs into one folder over a line that flips a bit of what the
// module sends (one flip per 5,000 or 2,000 bytes on average), without the
// line's pace: how many runs it takes until a run completes the archive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "archive/Archdoingclass.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/Bitfliprelay.h"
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

std::string NameOf(const sim::JournalConfig& config, const sim::JournalFile& f) {
  char name[64];
  std::snprintf(name, sizeof name, "Z%04d.%s_%s.ej", f.number, config.uniqueNumber.c_str(),
                f.date.c_str());
  return name;
}

// Every archive file there is the module's byte for byte; with `all`, every
// file of the module is there.
bool HoldsTheModulesFiles(const std::filesystem::path& archive, const sim::JournalConfig& config,
                          const sim::JournalModel& module, bool all) {
  for (const auto& f : config.files) {
    const auto path = archive / NameOf(config, f);
    if (!all && !std::filesystem::exists(path)) continue;
    if (ReadAll(path) != module.BlockReply(f.number)) return false;
  }
  return true;
}

// What the module sent for the requests it took: block replies and the
// rest (status and Directory), and how many block reads there were.
struct Sent {
  std::int64_t blocks = 0;
  std::int64_t other = 0;
  std::int64_t reads = 0;
};
Sent SentBy(const sim::JournalModel& module, const sim::JournalModel& reference) {
  Sent sent;
  for (const std::string& r : module.Requests()) {
    if (r.rfind("block ", 0) == 0) {
      ++sent.reads;
      sent.blocks += static_cast<std::int64_t>(reference.BlockReply(std::stoi(r.substr(6))).size());
    } else if (r == "status") {
      sent.other += static_cast<std::int64_t>(reference.StatusReply().size());
    } else if (r == "directory") {
      sent.other += static_cast<std::int64_t>(reference.DirectoryReply().size());
    }
  }
  return sent;
}

void BM_ArchiveYearAtLineRate(benchmark::State& state) {
  fixtures::JournalOptions options;
  options.days = static_cast<int>(state.range(0));
  const bool confirm = state.range(1) != 0;
  options.closing = true;
  // A shop's day: some tens of receipts.
  options.receiptsMin = 30;
  options.receiptsMax = 60;
  options.endAfterSignature = true;  // days as the module serves them
  sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(options));
  // The simulated module takes a block request at once (a real one does not
  // wait for more bytes after the 'F').
  config.afterFGraceMs = 0;
  sim::JournalModel reference(config);
  std::int64_t blockBytes = 0;
  for (const auto& f : config.files) blockBytes += static_cast<std::int64_t>(reference.BlockReply(f.number).size());

  double seconds = 0;
  double fileSeconds = 0;  // from the file loop's start to its last file
  double confirmCpu = 0;
  std::int64_t sent = 0;      // every reply to a block request
  std::int64_t listings = 0;  // status and Directory replies
  std::int64_t reads = 0;
  for (auto _ : state) {
    sim::TempWorkDir work;
    auto module = std::make_shared<sim::JournalModel>(config);
    sim::PtyDevice device(module, 9);
    device.SetLineRate(kBaud);
    const auto archive = work.Path() / "archiwum";
    ArchRunRequest request;
    request.portName = device.PortName();
    request.archiveDirectory = archive.string();
    request.confirm = confirm;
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
    confirmCpu += run.ConfirmationCpuSeconds();
    const Sent bytes = SentBy(*module, reference);
    sent += bytes.blocks;
    listings += bytes.other;
    reads += bytes.reads;
    if (result != ArchDoingClass::kSucceeded) {
      state.SkipWithError(("the run failed: " + run.FailureReason()).c_str());
      return;
    }
    if (!HoldsTheModulesFiles(archive, config, *module, true)) {
      state.SkipWithError("an archived file differs from the module's block");
      return;
    }
  }
  const double lineBytesPerSecond = kBaud / 10.0;
  const double runs = static_cast<double>(state.iterations());
  const double perRun = seconds / runs;
  state.counters["files"] = static_cast<double>(config.files.size());
  state.counters["block_bytes"] = static_cast<double>(blockBytes);
  state.counters["block_reads"] = static_cast<double>(reads) / runs;
  state.counters["seconds"] = perRun;
  state.counters["share_of_line_rate"] =
      static_cast<double>(sent + listings) / runs / perRun / lineBytesPerSecond;
  // The same over the file loop, less the fixed pause of 200 ms before each
  // block request.
  const double loop = fileSeconds / runs;
  const double pauses = 0.2 * static_cast<double>(reads) / runs;
  state.counters["loop_share_without_pauses"] =
      static_cast<double>(sent) / runs / (loop - pauses) / lineBytesPerSecond;
  state.counters["confirm_cpu_seconds"] = confirmCpu / runs;
  state.counters["confirm_cpu_share"] = confirmCpu / seconds;
}
BENCHMARK(BM_ArchiveYearAtLineRate)
    ->ArgNames({"days", "confirm"})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({370, 0})
    ->Args({370, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A year archived the night before (every file but the newest day on disk,
// as the module holds it), one run.
void BM_NightlyRun(benchmark::State& state) {
  fixtures::JournalOptions options;
  options.days = static_cast<int>(state.range(0)) + 1;
  options.receiptsMin = 30;
  options.receiptsMax = 60;
  options.endAfterSignature = true;
  sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(options));
  config.afterFGraceMs = 0;
  sim::JournalModel reference(config);
  double seconds = 0;
  std::int64_t sent = 0;
  std::int64_t reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::TempWorkDir work;
    const auto archive = work.Path() / "archiwum";
    std::filesystem::create_directories(archive);
    for (std::size_t i = 0; i + 1 < config.files.size(); ++i) {
      const sim::JournalFile& f = config.files[i];
      std::ofstream(archive / NameOf(config, f), std::ios::binary) << reference.BlockReply(f.number);
    }
    auto module = std::make_shared<sim::JournalModel>(config);
    sim::PtyDevice device(module, 9);
    device.SetLineRate(kBaud);
    state.ResumeTiming();
    ArchRunRequest request;
    request.portName = device.PortName();
    request.archiveDirectory = archive.string();
    ArchDoingClass run;
    const auto start = std::chrono::steady_clock::now();
    const auto result = run.Run(request, [](const std::string&) {});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Sent bytes = SentBy(*module, reference);
    sent += bytes.blocks + bytes.other;
    reads += bytes.reads;
    if (result != ArchDoingClass::kSucceeded) {
      state.SkipWithError(("the run failed: " + run.FailureReason()).c_str());
      return;
    }
    if (!HoldsTheModulesFiles(archive, config, *module, true)) {
      state.SkipWithError("an archived file differs from the module's block");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(config.files.size());
  state.counters["seconds"] = seconds / runs;
  state.counters["bytes_sent"] = static_cast<double>(sent) / runs;
  state.counters["block_reads"] = static_cast<double>(reads) / runs;
}
BENCHMARK(BM_NightlyRun)
    ->ArgNames({"days_on_disk"})
    ->Arg(370)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_RepeatedRunsOnANoisyLine(benchmark::State& state) {
  fixtures::JournalOptions options;
  options.days = static_cast<int>(state.range(0));
  options.receiptsMin = 5;
  options.receiptsMax = 12;
  options.closing = true;
  options.endAfterSignature = true;
  const sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(options));
  const auto flipEvery = static_cast<std::uint32_t>(state.range(1));
  double runs = 0;
  double flips = 0;
  int most = 0;
  std::uint32_t seed = 0;
  for (auto _ : state) {
    ++seed;
    sim::TempWorkDir work;
    auto module = std::make_shared<sim::JournalModel>(config);
    auto relay = std::make_shared<sim::BitFlipRelay>(module, seed, flipEvery);
    sim::PtyDevice device(relay, 9);
    const auto archive = work.Path() / "archiwum";
    int run = 0;
    bool complete = false;
    while (!complete && run < 40) {
      ++run;
      ArchRunRequest request;
      request.portName = device.PortName();
      request.archiveDirectory = archive.string();
      ArchDoingClass doing;
      complete = doing.Run(request, [](const std::string&) {}) == ArchDoingClass::kSucceeded;
    }
    if (!HoldsTheModulesFiles(archive, config, *module, false)) {
      state.SkipWithError("an archived file differs from the module's block");
      return;
    }
    if (!complete) {
      state.SkipWithError("no run completed the archive in 40 runs");
      return;
    }
    runs += run;
    most = std::max(most, run);
    flips += static_cast<double>(relay->Flips().size());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(config.files.size());
  state.counters["runs_to_complete"] = runs / n;
  state.counters["most_runs"] = most;
  state.counters["flips"] = flips / n;
}
BENCHMARK(BM_RepeatedRunsOnANoisyLine)
    ->ArgNames({"days", "flip_every"})
    ->Args({60, 5000})
    ->Args({60, 2000})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
