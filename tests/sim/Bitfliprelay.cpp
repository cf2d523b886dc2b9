#include "tests/sim/Bitfliprelay.h"

#include <cstdio>

namespace sim {

// The device's line as the relay hands it over: bytes pass through the
// flips on their way to the program.
class BitFlipRelay::FlipLine : public Line {
 public:
  FlipLine(BitFlipRelay& relay, Line& line) : relay_(relay), line_(line) {}
  void Write(std::string_view bytes) override { line_.Write(relay_.Flip(bytes)); }
  void Pause(int ms) override { line_.Pause(ms); }

 private:
  BitFlipRelay& relay_;
  Line& line_;
};

BitFlipRelay::BitFlipRelay(std::shared_ptr<DeviceModel> device, std::uint32_t seed,
                           std::uint32_t flipEvery)
    : device_(std::move(device)) {
  SetLine(seed, flipEvery);
}

void BitFlipRelay::SetLine(std::uint32_t seed, std::uint32_t flipEvery) {
  std::lock_guard lock(mutex_);
  random_.seed(seed);
  flipEvery_ = flipEvery;
  nextFlip_ = sent_ + NextGap();
}

// Uniform in [1, 2N - 1]: N on average, never two flips in one byte.
std::uint64_t BitFlipRelay::NextGap() {
  if (flipEvery_ == 0) return 0;
  const std::uint64_t span = 2 * std::uint64_t{flipEvery_} - 1;
  return 1 + random_() % span;
}

std::string BitFlipRelay::Flip(std::string_view bytes) {
  std::string out(bytes);
  std::lock_guard lock(mutex_);
  const std::uint64_t start = sent_;
  sent_ += out.size();
  if (flipEvery_ == 0) return out;
  // The first byte of the stream is offset 0: the gap counts to the byte
  // that is hit.
  while (nextFlip_ - 1 < sent_) {
    const std::uint64_t at = nextFlip_ - 1;
    auto& byte = reinterpret_cast<unsigned char&>(out[static_cast<std::size_t>(at - start)]);
    const unsigned char before = byte;
    byte = static_cast<unsigned char>(byte ^ (1u << (random_() % 8)));
    flips_.push_back({at, before, byte});
    nextFlip_ += NextGap();
  }
  return out;
}

std::vector<BitFlip> BitFlipRelay::Flips() const {
  std::lock_guard lock(mutex_);
  return flips_;
}

std::string BitFlipRelay::FlipLog() const {
  std::string log;
  for (const BitFlip& f : Flips()) {
    char line[80];
    std::snprintf(line, sizeof line, "offset %llu: 0x%02X -> 0x%02X\n",
                  static_cast<unsigned long long>(f.offset), f.before, f.after);
    log += line;
  }
  return log;
}

std::uint64_t BitFlipRelay::BytesSent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void BitFlipRelay::OnReceive(std::string_view bytes, Line& line) {
  FlipLine flipping(*this, line);
  device_->OnReceive(bytes, flipping);
}

void BitFlipRelay::OnIdle(Line& line) {
  FlipLine flipping(*this, line);
  device_->OnIdle(flipping);
}

}  // namespace sim
