// The noisy line of the simulators: which bytes it changes, how, and how
// often.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>

#include "tests/sim/Bitfliprelay.h"

namespace {

// Answers every request with the whole stream, written in pieces of the
// given size.
class Talker : public sim::DeviceModel {
 public:
  Talker(std::string stream, std::size_t piece) : stream_(std::move(stream)), piece_(piece) {}
  void OnReceive(std::string_view, sim::Line& line) override {
    for (std::size_t at = 0; at < stream_.size(); at += piece_)
      line.Write(std::string_view(stream_).substr(at, piece_));
  }

 private:
  std::string stream_;
  std::size_t piece_;
};

class Capture : public sim::Line {
 public:
  void Write(std::string_view bytes) override { got.append(bytes); }
  void Pause(int) override {}
  std::string got;
};

std::string Stream(std::size_t size) {
  std::string s;
  for (std::uint32_t v = 5; s.size() < size; v = v * 1664525u + 1013904223u)
    s += static_cast<char>(v >> 24);
  return s;
}

// Each flip changes one bit of the byte at its offset and nothing else
// changes; the log holds the bytes as they were and became.
TEST(BitFlipRelay, FlipsOneBitAtEachLoggedOffsetAndNothingElse) {
  const std::string sent = Stream(200000);
  sim::BitFlipRelay relay(std::make_shared<Talker>(sent, 4096), 7, 2000);
  Capture line;
  relay.OnReceive("?", line);
  ASSERT_EQ(line.got.size(), sent.size());
  const auto flips = relay.Flips();
  std::size_t next = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto a = static_cast<unsigned char>(sent[i]);
    const auto b = static_cast<unsigned char>(line.got[i]);
    if (next < flips.size() && flips[next].offset == i) {
      EXPECT_EQ(std::popcount(static_cast<unsigned>(a ^ b)), 1) << i;
      EXPECT_EQ(flips[next].before, a) << i;
      EXPECT_EQ(flips[next].after, b) << i;
      ++next;
    } else {
      ASSERT_EQ(a, b) << "byte " << i << " changed without a logged flip";
    }
  }
  EXPECT_EQ(next, flips.size());
  // One flip per 2000 bytes on average: 100 expected in 200,000.
  EXPECT_GT(flips.size(), 80u);
  EXPECT_LT(flips.size(), 120u);
  EXPECT_EQ(relay.BytesSent(), sent.size());
}

// A seed gives the same flips however the device cuts its writes; another
// seed other flips; a rate of 0 none; and a line set again starts over.
TEST(BitFlipRelay, SeedDecidesTheFlipsWhateverTheWrites) {
  const std::string sent = Stream(60000);
  auto run = [&](std::uint32_t seed, std::size_t piece) {
    sim::BitFlipRelay relay(std::make_shared<Talker>(sent, piece), seed, 5000);
    Capture line;
    relay.OnReceive("?", line);
    return line.got;
  };
  const std::string whole = run(3, sent.size());
  EXPECT_NE(whole, sent);
  for (std::size_t piece : {1u, 7u, 1000u}) EXPECT_EQ(run(3, piece), whole) << piece;
  EXPECT_NE(run(4, sent.size()), whole);

  sim::BitFlipRelay relay(std::make_shared<Talker>(sent, 333), 3, 0);
  Capture clean;
  relay.OnReceive("?", clean);
  EXPECT_EQ(clean.got, sent);
  EXPECT_TRUE(relay.Flips().empty());
  // The same stretch of the stream as a fresh relay's start: the same flips
  // shifted by what went before.
  relay.SetLine(3, 5000);
  Capture noisy;
  relay.OnReceive("?", noisy);
  EXPECT_EQ(noisy.got, whole);
  ASSERT_FALSE(relay.Flips().empty());
  EXPECT_GE(relay.Flips().front().offset, sent.size());
  EXPECT_NE(relay.FlipLog().find("offset " + std::to_string(relay.Flips().front().offset) + ": 0x"),
            std::string::npos);
}

}  // namespace
