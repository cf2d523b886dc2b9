// How soon a read notices that its device has gone: the simulated device
// answers half a reply and is then taken away while the read still waits out
// a 30 s silence; the time from the device's end to the read's return is
// reported (manual time, one device per iteration).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"
#include "platform/Clock.h"
#include "tests/sim/PtyHarness.h"

namespace {

class HalfAnswer : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line& line) override { line.Write("STATUS cz"); }
};

void BM_ReadEndsWhenTheDeviceGoes(benchmark::State& state) {
  sim::TempWorkDir work;
  for (auto _ : state) {
    auto device = std::make_unique<sim::PtyDevice>(std::make_shared<HalfAnswer>(), 9);
    FastCom port;
    if (!port.Open(device->PortName())) {
      state.SkipWithError("the simulated port did not open");
      return;
    }
    iBuffer request("S");
    port.Write(request);
    while (port.InQueue() == 0) platform::Clock::Sleep(1);
    iBuffer in;
    auto read = std::async(std::launch::async, [&] { return port.ReadUntil(in, 30000, "\x1a"); });
    platform::Clock::Sleep(50);
    const auto gone = std::chrono::steady_clock::now();
    device.reset();
    const bool ended = read.get();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count());
    if (ended || !port.Lost()) {
      state.SkipWithError("the read did not notice the device had gone");
      return;
    }
  }
}
BENCHMARK(BM_ReadEndsWhenTheDeviceGoes)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
