// The simulator harness itself, driven with plain system calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "platform/WorkDir.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

// Hands every received chunk straight back to the same line, so whatever the test writes should
// come back unchanged and in order.
class Echo : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view bytes, sim::Line& line) override { line.Write(bytes); }
};

// Sends `reply` when it has seen `request` in full.
class Once : public sim::DeviceModel {
 public:
  Once(std::string request, std::string reply) : request_(request), reply_(reply) {}
  // seen_ keeps everything received so far, and the reply goes out only while it equals request_
  // exactly; a chunk that overshoots, or any byte after the match, makes them differ, so the reply
  // is sent at most once.
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    seen_.append(bytes);
    if (seen_ == request_) line.Write(reply_);
  }

 private:
  std::string request_, reply_, seen_;
};

// Opens the path read-write and non-blocking without making it the controlling terminal, then
// switches it to raw mode so no byte is echoed, translated or held for line editing; on open
// failure it returns the negative result, and failures of the termios calls are ignored.
int OpenRaw(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// Collects bytes until at least want have arrived or timeoutMs has passed on the monotonic clock,
// polling in 20 ms slices so the deadline is checked often; the result is shorter than want on
// timeout, or longer if the last read brought more.
std::string ReadFor(int fd, size_t want, int timeoutMs) {
  std::string out;
  const auto until = platform::Clock::MonotonicMs() + timeoutMs;
  while (out.size() < want && platform::Clock::MonotonicMs() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
  }
  return out;
}

TEST(PtyHarness, LinksThePortAndCarriesBytesBothWays) {
  sim::TempWorkDir work;
  std::string all;
  // Every byte value from 0 to 255, so any translation on either side of the pseudo-terminal shows
  // up as a mismatch.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  fs::path link;
  {
    // Scoped so the device is destroyed before the final check that its link is gone.
    sim::PtyDevice dev(std::make_shared<Echo>(), 7);
    EXPECT_EQ(dev.PortName(), "COM7");
    link = work.Path() / "ports" / "com7";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path(dev.DevicePath()));

    // Open, talk, close and open again: the simulator survives the program
    // closing its end.
    for (int round = 0; round < 2; ++round) {
      const int fd = OpenRaw(link);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, all.data(), all.size()), 256);
      EXPECT_EQ(ReadFor(fd, 256, 5000), all);
      ::close(fd);
    }
    // The device records everything the program sent: two rounds of 256 bytes make 512.
    EXPECT_TRUE(dev.WaitReceived(512, 5000));
    EXPECT_EQ(dev.Received(), all + all);
    dev.ClearReceived();
    EXPECT_EQ(dev.Received(), "");
    // After clearing, nothing new arrives, so a short wait for one byte must fail.
    EXPECT_FALSE(dev.WaitReceived(1, 50));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));  // link removed with the device
}

TEST(PtyHarness, PacedRepliesTakeAtLeastTheirLineTime) {
  sim::TempWorkDir work;
  // At ten line bits per byte, 115200 baud carries 11520 bytes a second, so 2304 bytes need 200
  // ms; the check below allows 20 ms of slack.
  const std::string reply(2304, 'A');  // 200 ms at 115200 baud
  sim::PtyDevice dev(std::make_shared<Once>("?", reply), 3);
  dev.SetLineRate(115200);
  const int fd = OpenRaw(work.Path() / "ports" / "com3");
  ASSERT_GE(fd, 0);
  const auto start = platform::Clock::MonotonicMs();
  ASSERT_EQ(::write(fd, "?", 1), 1);
  EXPECT_EQ(ReadFor(fd, reply.size(), 10000), reply);
  EXPECT_GE(platform::Clock::MonotonicMs() - start, 180);
  ::close(fd);
}

// A model that sends on its own, from the idle calls.
class Ticker : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line&) override {}
  void OnIdle(sim::Line& line) override {
    // Each idle call sends one digit, '0' first, until five have gone out, so the reader sees
    // exactly 01234 without ever writing.
    if (ticks_ < 5) line.Write(std::string(1, static_cast<char>('0' + ticks_++)));
  }

 private:
  int ticks_ = 0;
};

TEST(PtyHarness, IdleCallsLetAModelSendOnItsOwn) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<Ticker>(), 2);
  const int fd = OpenRaw(work.Path() / "ports" / "com2");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFor(fd, 5, 5000), "01234");
  ::close(fd);
}

TEST(PtyHarness, TempWorkDirIsTheWorkDirectoryAndGoesAway) {
  fs::path kept;
  {
    // While this object lives, platform::WorkDirectory() reports its path; the directory must be
    // gone once it is destroyed.
    sim::TempWorkDir work;
    kept = work.Path();
    EXPECT_EQ(platform::WorkDirectory(), kept);
    EXPECT_TRUE(fs::is_directory(kept));
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
