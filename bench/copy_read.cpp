// The whole-journal read (operation 1) of an electronic-copy module holding a
// year of generated journal, at a real line's pace (115200 baud, 10 bits a
// byte), shown in a list (arg 0) or saved to the user's file (arg 1).
//
// The simulated clock runs kScale times faster than real time (the line's
// pace and every wait of the job alike); figures are in clock time. The time
// on the line is the time from the module taking the request to the job's
// end, less the second of silence that ends the read. line_rate_pct is the
// line's own time for the bytes over that: 100 would be every byte taken the
// moment its last bit is in. Every byte is checked.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "jobs/Copyworker.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"

namespace {

constexpr int kBaud = 115200;
constexpr double kScale = 10;
constexpr int kClosingSilenceMs = 1000;

// The module; notes when the request came and when its last byte went out.
class Module : public sim::JournalModel {
 public:
  using sim::JournalModel::JournalModel;
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    if (requestAt == 0) requestAt = platform::Clock::MonotonicMs();
    Tap tap(line, *this);
    sim::JournalModel::OnReceive(bytes, tap);
  }
  void OnIdle(sim::Line& line) override {
    Tap tap(line, *this);
    sim::JournalModel::OnIdle(tap);
  }
  std::atomic<std::int64_t> requestAt{0};
  std::atomic<std::int64_t> lastSentAt{0};

 private:
  class Tap : public sim::Line {
   public:
    Tap(sim::Line& line, Module& module) : line_(line), module_(module) {}
    void Write(std::string_view bytes) override {
      line_.Write(bytes);
      module_.lastSentAt = platform::Clock::MonotonicMs();
    }
    void Pause(int ms) override { line_.Pause(ms); }

   private:
    sim::Line& line_;
    Module& module_;
  };
};

void BM_WholeJournalOfAYear(benchmark::State& state) {
  const bool saved = state.range(0) == 1;
  platform::ScopedTimeScale scale(kScale);
  fixtures::JournalOptions options;
  options.days = 365;
  const sim::JournalConfig config = fixtures::ToJournalConfig(fixtures::GenerateJournal(options));
  std::string printed;
  for (const auto& f : config.files) printed += f.printed;
  const std::string answer = sim::JournalModel::PrintedAnswer(printed, 3);
  std::int64_t expectedRows = 0;
  CopyLinesClass reference;
  reference.onLine = [&](std::string_view, bool) { ++expectedRows; };
  reference.Feed(answer);

  sim::TempWorkDir work;
  auto module = std::make_shared<Module>(config);
  sim::PtyDevice device(module, 9);
  device.SetLineRate(kBaud);
  RecordingWindow window;
  PrinterRDORepType job;
  job.owner = &window;
  job.SetPortName(device.PortName());
  job.operation = 1;
  job.toFile = saved;
  job.outputDirectory = (work.Path() / "wyniki").string() + "/";
  job.outputName = "rok.txt";
  job.outputLimit = 20000000;

  double lineMs = 0;
  double simulatorMs = 0;
  for (auto _ : state) {
    module->requestAt = 0;
    job.abort = false;
    CopyWorker(&job);
    const std::int64_t end = platform::Clock::MonotonicMs();
    if (job.result != 1 || job.charCount != static_cast<std::int64_t>(answer.size()) ||
        (saved && testsupport::ReadFile(work.Path() / "wyniki" / "rok.txt") != answer) ||
        (!saved && static_cast<std::int64_t>(window.Rows().size()) != expectedRows)) {
      state.SkipWithError("bytes lost or changed");
      return;
    }
    lineMs += static_cast<double>(end - module->requestAt - kClosingSilenceMs);
    simulatorMs += static_cast<double>(module->lastSentAt - module->requestAt);
  }
  const double idealMs = static_cast<double>(answer.size()) * 10000.0 / kBaud *
                         static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(answer.size());
  state.counters["line_s"] = lineMs / 1000.0 / static_cast<double>(state.iterations());
  state.counters["line_rate_pct"] = idealMs / lineMs * 100.0;
  // What the simulator itself achieved: no reader can do better.
  state.counters["sim_rate_pct"] = idealMs / simulatorMs * 100.0;
}
BENCHMARK(BM_WholeJournalOfAYear)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
