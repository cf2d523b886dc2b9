// How soon "Przerwij" takes effect: the real milliseconds from the abort flag
// being set to the worker (or the port read) having returned, in real time
// (time scale 1), for the waits a user can stop:
//   the printer's first wait for its printout (it looks every 0.8 s),
//   a long printout in the middle of its lines at 9600 baud,
//   the file reception's wait for data from a silent device,
//   a port read waiting for a reply that does not come.
// The abort comes once the wait is under way; each iteration's time is that
// one latency (manual time), so the mean and the spread are the figures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/sim/SenderModel.h"

namespace {

using Real = std::chrono::steady_clock;

// Runs `work` on its own thread, sets `abort` once `underWay` holds (or the
// work has ended by itself), and returns the real seconds from the abort to
// the end of the work; negative when the work ended before the abort.
double AbortLatency(const std::function<void()>& work, std::atomic<bool>& abort,
                    const std::function<bool()>& underWay) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  const auto giveUp = Real::now() + std::chrono::seconds(60);
  while (!done && !underWay() && Real::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool endedFirst = done;
  const auto at = Real::now();
  abort = true;
  t.join();
  if (endedFirst) return -1;
  return std::chrono::duration<double>(Real::now() - at).count();
}

bool PrinterWasAsked(const sim::PrinterModel& printer, const char* command) {
  for (const auto& c : printer.Commands())
    if (c.find(command) != std::string::npos) return true;
  return false;
}

void BM_AbortPrinterFirstWait(benchmark::State& state) {
  platform::ScopedTimeScale realTime(1);
  sim::TempWorkDir work;
  auto printer = std::make_shared<sim::PrinterModel>();
  fixtures::JournalOptions o;
  o.days = 3;
  fixtures::ConfigurePrinter(*printer, fixtures::GenerateJournal(o));
  printer->SetPrintout("#o", "");
  sim::PtyDevice device(printer, 11);
  for (auto _ : state) {
    RecordingWindow window;
    PrinterRDORepType job;
    job.owner = &window;
    job.SetPortName(device.PortName());
    job.speed = 9600;
    job.uniqueNumber = "ABC1234567890";
    job.operation = 1;
    const std::size_t asked = printer->Commands().size();
    const double s = AbortLatency([&] { PrinterWorker(&job); }, job.abort, [&] {
      return printer->Commands().size() > asked && PrinterWasAsked(*printer, "#o");
    });
    if (s < 0 || job.result != -512) {
      state.SkipWithError("the worker was not ended by the abort");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_AbortPrinterFirstWait)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_AbortPrinterMidPrintout(benchmark::State& state) {
  platform::ScopedTimeScale realTime(1);
  sim::TempWorkDir work;
  auto printer = std::make_shared<sim::PrinterModel>();
  fixtures::JournalOptions o;
  o.days = 3;
  fixtures::ConfigurePrinter(*printer, fixtures::GenerateJournal(o));
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "LINIA " + std::to_string(i) + "\n";
  printer->SetPrintout("#o", longText);
  sim::PtyDevice device(printer, 11);
  device.SetLineRate(9600);
  for (auto _ : state) {
    RecordingWindow window;
    PrinterRDORepType job;
    job.owner = &window;
    job.SetPortName(device.PortName());
    job.speed = 9600;
    job.uniqueNumber = "ABC1234567890";
    job.operation = 1;
    const double s =
        AbortLatency([&] { PrinterWorker(&job); }, job.abort, [&] { return job.lineCount > 20; });
    if (s < 0 || job.result != -512 || job.lineCount >= 400) {
      state.SkipWithError("the printout was not cut by the abort");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_AbortPrinterMidPrintout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_AbortFileReceptionSilence(benchmark::State& state) {
  platform::ScopedTimeScale realTime(1);
  sim::TempWorkDir work;
  sim::PtyDevice device(std::make_shared<sim::SenderModel>("", 0), 15);
  for (auto _ : state) {
    RecordingWindow window;
    PrinterRDORepType job;
    job.owner = &window;
    job.outputLimit = 20000000;
    job.SetPortName(device.PortName());
    job.speed = 9600;
    job.operation = 4;
    const double s = AbortLatency([&] { ReceiveFileWorker(&job); }, job.abort,
                                  [&] { return !window.Text("WydrukL").empty(); });
    if (s < 0 || job.result != -512) {
      state.SkipWithError("the reception was not ended by the abort");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_AbortFileReceptionSilence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_AbortPortRead(benchmark::State& state) {
  platform::ScopedTimeScale realTime(1);
  sim::TempWorkDir work;
  sim::PtyDevice device(std::make_shared<sim::SilentModel>(), 8);
  FastCom port;
  if (!port.Open("COM8")) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  for (auto _ : state) {
    std::atomic<bool> abort{false};
    std::atomic<bool> reading{false};
    const double s = AbortLatency(
        [&] {
          platform::AbortScope scope(&abort);
          iBuffer in;
          reading = true;
          port.ReadUntil(in, 60000);
        },
        abort,
        [&] { return reading.load(); });
    if (s < 0) {
      state.SkipWithError("the read ended before the abort");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_AbortPortRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
