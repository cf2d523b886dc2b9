// A noisy line between the program and a simulated device: what the program
// writes reaches the device unchanged, and in what the device sends back one
// random bit of a byte is flipped now and then, as a long cable beside a
// till's power supply does. The gap between two flips is drawn at random
// (1 to 2N - 1 bytes, N on average) from a seeded generator, so a seed and
// a rate give the same flips at the same offsets of the device's stream
// however the bytes are cut into writes. Every flip is logged.
//
// It sits on the pseudo-terminal in the device's place (PtyDevice) and hands
// the device a line that flips on the way out.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/PtyHarness.h"

namespace sim {

struct BitFlip {
  std::uint64_t offset = 0;  // in the device's stream, from 0
  unsigned char before = 0;
  unsigned char after = 0;
};

class BitFlipRelay : public DeviceModel {
 public:
  // flipEvery: one flip per this many bytes on average (0: a clean line).
  BitFlipRelay(std::shared_ptr<DeviceModel> device, std::uint32_t seed, std::uint32_t flipEvery);

  // From the next byte the device sends: another rate (0: clean), the
  // generator started again from the seed.
  void SetLine(std::uint32_t seed, std::uint32_t flipEvery);

  // Every flip so far, in order.
  std::vector<BitFlip> Flips() const;
  // The same, one line per flip ("offset 1234: 0x41 -> 0x43"), for a test's
  // failure message.
  std::string FlipLog() const;
  // Bytes the device has sent so far.
  std::uint64_t BytesSent() const;

  void OnReceive(std::string_view bytes, Line& line) override;
  void OnIdle(Line& line) override;

 private:
  class FlipLine;
  // The bytes with this stretch's flips made (harness thread).
  std::string Flip(std::string_view bytes);
  std::uint64_t NextGap();

  std::shared_ptr<DeviceModel> device_;
  mutable std::mutex mutex_;
  std::mt19937 random_;
  std::uint32_t flipEvery_ = 0;
  std::uint64_t sent_ = 0;      // bytes of the device's stream so far
  std::uint64_t nextFlip_ = 0;  // offset of the next flip
  std::vector<BitFlip> flips_;
};

}  // namespace sim
