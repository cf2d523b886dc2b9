// Receive rate of FastCom::ReadUntil against a simulated device that sends at
// a real line's pace (115200 baud, 10 bits a byte). The reply ends with the
// frame terminator, so the read ends as soon as the last byte is in; the
// rate is reported as bytes per second and as a share of the line rate, and
// every byte is checked.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"
#include "tests/sim/PtyHarness.h"

namespace {

constexpr int kBaud = 115200;

class Streamer : public sim::DeviceModel {
 public:
  explicit Streamer(std::string reply) : reply_(std::move(reply)) {}
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    if (bytes.find('?') != std::string_view::npos) line.Write(reply_);
  }

 private:
  std::string reply_;
};

void BM_ReadUntilAtLineRate(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string reply(size - 2, '\0');
  for (std::size_t i = 0; i < reply.size(); ++i) {
    reply[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    if (reply[i] == 0x1B) reply[i] = 0x1A;  // no early terminator
  }
  reply += "\x1b\\";

  sim::TempWorkDir work;
  sim::PtyDevice device(std::make_shared<Streamer>(reply), 9);
  device.SetLineRate(kBaud);
  FastCom port;
  if (!port.Open(device.PortName())) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  iBuffer in;
  std::int64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    iBuffer request("?");
    port.Write(request);
    port.ReadUntil(in, 500, "\x1b\\");
    if (in.Length() != static_cast<int>(reply.size()) ||
        std::string(in.Data(), reply.size()) != reply) {
      state.SkipWithError("bytes lost or changed");
      return;
    }
    bytes += in.Length();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(bytes);
  // 100 is the line itself: every byte taken as soon as its last bit is in.
  state.counters["line_rate_pct"] = static_cast<double>(bytes) * 10.0 / kBaud / seconds * 100.0;
}
// Replies of 1 s and 4 s on the line.
BENCHMARK(BM_ReadUntilAtLineRate)
    ->Arg(11520)
    ->Arg(46080)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
