// The serial port against a simulated device on a pseudo-terminal.
#include "device/Fastcom.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device/Ibuffer.h"
#include "platform/Clock.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;
using platform::Clock;

namespace {

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

std::string Text(const iBuffer& b) {
  return std::string(b.Data(), static_cast<std::size_t>(b.Length()));
}

iBuffer Bytes(const std::string& s) {
  iBuffer b;
  b.AppendBytes(s.data(), static_cast<int>(s.size()));
  return b;
}

class Echo : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view bytes, sim::Line& line) override { line.Write(bytes); }
};

// Once it has seen the whole request, plays a script of writes and pauses.
class Scripted : public sim::DeviceModel {
 public:
  struct Step {
    std::string bytes;  // written when not empty
    int pauseMs = 0;    // then paused
  };
  Scripted(std::string request, std::vector<Step> steps)
      : request_(std::move(request)), steps_(std::move(steps)) {}
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    seen_.append(bytes);
    if (seen_.size() < request_.size() ||
        seen_.compare(seen_.size() - request_.size(), request_.size(), request_) != 0) {
      return;
    }
    seen_.clear();
    for (const auto& s : steps_) {
      if (!s.bytes.empty()) line.Write(s.bytes);
      if (s.pauseMs > 0) line.Pause(s.pauseMs);
    }
  }

 private:
  std::string request_;
  std::vector<Step> steps_;
  std::string seen_;
};

// Stops reading the line as soon as the program writes anything, so the
// program's output backs up.
class Stall : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line& line) override { line.Pause(INT_MAX); }
};

bool WaitQueued(FastCom& port, std::uint32_t n) {
  const auto until = Clock::MonotonicMs() + 5000;
  while (port.InQueue() < n) {
    if (Clock::MonotonicMs() > until) return false;
    Clock::Sleep(5);
  }
  return true;
}

TEST(FastCom, EveryByteValuePassesUnchangedBothWaysAtEverySpeed) {
  sim::TempWorkDir work;
  const std::string all = AllBytes();
  for (std::uint32_t baud : {9600u, 19200u, 38400u, 115200u}) {
    sim::PtyDevice dev(std::make_shared<Echo>(), 7);
    // The line starts out with echo, CR/LF translation, XON/XOFF and 7 bits:
    // opening the port must undo every one of them.
    dev.SetCookedLine();
    FastCom port;
    port.SetBaudRate(baud);
    ASSERT_TRUE(port.Open("COM7")) << baud;

    iBuffer out = Bytes(all);
    ASSERT_TRUE(port.Write(out));
    iBuffer in;
    ASSERT_TRUE(port.ReadUntil(in, 300));
    EXPECT_EQ(Text(in), all) << baud;
    EXPECT_EQ(dev.Received(), all) << baud;

    // The line really runs at the asked speed (looked at once the port is
    // closed: an open port admits nobody else).
    EXPECT_TRUE(port.Close());
    const int fd = ::open(dev.DevicePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    const speed_t expected = baud == 9600    ? B9600
                             : baud == 19200 ? B19200
                             : baud == 38400 ? B38400
                                             : B115200;
    EXPECT_EQ(::cfgetospeed(&t), expected);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  }
}

TEST(FastCom, SilenceEndsTheReadAndEveryByteRestartsIt) {
  sim::TempWorkDir work;
  // The clock runs four times slower than real time, which widens every
  // margin of this test against a loaded machine.
  platform::ScopedTimeScale slow(0.25);
  const std::string first(10, 'a'), second(10, 'b');
  sim::PtyDevice dev(
      std::make_shared<Scripted>("?", std::vector<Scripted::Step>{{first, 150}, {second, 0}}), 3);
  FastCom port;
  ASSERT_TRUE(port.Open("COM3"));
  struct Case {
    int timeoutMs;
    std::string expected;
  };
  const Case cases[] = {{200, first + second}, {100, first}};
  for (const auto& c : cases) {
    iBuffer request("?");
    ASSERT_TRUE(port.Write(request));
    iBuffer in;
    ASSERT_TRUE(port.ReadUntil(in, c.timeoutMs, nullptr));
    EXPECT_EQ(Text(in), c.expected) << c.timeoutMs;
    // Whatever was cut off arrives later; drop it before the next case.
    Clock::Sleep(300);
    ASSERT_TRUE(port.ReadUntil(in, 50, ""));
  }
}

TEST(FastCom, TerminatorEndsTheReadAtOnce) {
  sim::TempWorkDir work;
  // A slow clock: the late bytes come twelve real seconds on, far more than a
  // loaded machine takes to end the read at the terminator.
  platform::ScopedTimeScale slow(0.25);
  const std::string reply = "\x1bPabc\x1b\\";
  sim::PtyDevice dev(
      std::make_shared<Scripted>("?", std::vector<Scripted::Step>{{reply, 3000}, {"late", 0}}), 3);
  FastCom port;
  ASSERT_TRUE(port.Open("COM3"));
  iBuffer request("?");
  ASSERT_TRUE(port.Write(request));
  iBuffer in;
  const auto start = Clock::MonotonicMs();
  ASSERT_TRUE(port.ReadUntil(in, 5000, "\x1b\\"));
  EXPECT_LT(Clock::MonotonicMs() - start, 2500);  // not the late bytes, nor the 5 s of silence
  EXPECT_EQ(Text(in), reply);
}

TEST(FastCom, TimeoutZeroPollsOnce) {
  sim::TempWorkDir work;
  // A slow clock: a second of it is ten real seconds, far more than a loaded
  // machine takes for one poll.
  platform::ScopedTimeScale slow(0.1);
  sim::PtyDevice dev(std::make_shared<Echo>(), 3);
  FastCom port;
  ASSERT_TRUE(port.Open("COM3"));
  iBuffer in("old");
  const auto start = Clock::MonotonicMs();
  EXPECT_TRUE(port.ReadUntil(in, 0));
  const auto took = Clock::MonotonicMs() - start;
  EXPECT_EQ(in.Length(), 0);  // cleared even when nothing came
  EXPECT_GE(took, 19);
  EXPECT_LT(took, 1000);
}

TEST(FastCom, LongReplyArrivesWholeWhileTheReaderSleeps) {
  sim::TempWorkDir work;
  const std::string reply = Pattern(64 * 1024);
  sim::PtyDevice dev(std::make_shared<Scripted>("?", std::vector<Scripted::Step>{{reply, 0}}), 5);
  FastCom port;
  ASSERT_TRUE(port.Open("COM5"));
  iBuffer request("?");
  ASSERT_TRUE(port.Write(request));
  Clock::Sleep(2000);
  iBuffer in;
  ASSERT_TRUE(port.ReadUntil(in, 500));
  ASSERT_EQ(in.Length(), static_cast<int>(reply.size()));
  EXPECT_TRUE(Text(in) == reply);
  EXPECT_EQ(in.Data()[in.Length()], '\0');
}

TEST(FastCom, OnePortOneOwner) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<Echo>(), 4);
  auto roundTrip = [](FastCom& p) {
    iBuffer out("ping");
    iBuffer in;
    return p.Write(out) && p.ReadUntil(in, 200) && Text(in) == "ping";
  };
  FastCom first, second;
  ASSERT_TRUE(first.Open("COM4"));
  EXPECT_FALSE(first.Open("COM4"));  // already open: refused, stays open
  EXPECT_TRUE(first.IsOpen());
  EXPECT_FALSE(second.Open("com4"));            // in use
  EXPECT_FALSE(second.Open(dev.DevicePath()));  // the same device by its path
  EXPECT_FALSE(second.OpenDevice("COM4"));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(roundTrip(first));

  EXPECT_TRUE(first.Close());
  EXPECT_FALSE(first.Close());
  EXPECT_FALSE(first.IsOpen());
  iBuffer b("x");
  EXPECT_FALSE(first.Write(b));
  EXPECT_FALSE(first.ReadUntil(b, 10));
  EXPECT_FALSE(first.ReadAvailable(b, 10));
  EXPECT_EQ(first.InQueue(), 0u);

  ASSERT_TRUE(second.Open(dev.DevicePath()));  // free now
  EXPECT_FALSE(first.Reopen());
  EXPECT_TRUE(second.Close());
  ASSERT_TRUE(first.Reopen());
  EXPECT_EQ(first.PortName(), "COM4");
  EXPECT_TRUE(roundTrip(first));
}

TEST(FastCom, PortNamesOpenTheirDevice) {
  sim::TempWorkDir work;
  sim::PtyDevice com3(std::make_shared<Echo>(), 3);
  sim::PtyDevice com12(std::make_shared<Echo>(), 12);
  struct Case {
    std::string name;
    bool opens;
    std::string portName;
  };
  const Case cases[] = {
      {"COM3", true, "COM3"},
      {"com3", true, "COM3"},
      {"Com3", true, "COM3"},
      {"COM12", true, "COM12"},
      {"3", false, "COM0"},
      {"", false, "COM0"},
      {"COM99", false, "COM99"},  // no device behind it
      {com12.DevicePath(), true, com12.DevicePath()},
  };
  for (const auto& c : cases) {
    FastCom port;
    EXPECT_EQ(port.Open(c.name), c.opens) << c.name;
    EXPECT_EQ(port.PortName(), c.portName) << c.name;
  }
  // A file is not a serial line.
  const fs::path plain = work.Path() / "ports" / "com20";
  fs::create_symlink(work.Path() / "nothing", plain);
  FastCom port;
  EXPECT_FALSE(port.Open("COM20"));
}

// Sends "early" on its own once, before anybody asks.
class Early : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line&) override {}
  void OnIdle(sim::Line& line) override {
    if (!sent) line.Write("early");
    sent = true;
  }
  std::atomic<bool> sent{false};
};

// An ordinary open starts from an empty line; a probing open keeps what the
// device sent before, so the probe can see a device that never stops.
TEST(FastCom, OrdinaryOpenDropsEarlierBytesProbingOpenKeepsThem) {
  sim::TempWorkDir work;
  for (bool probing : {false, true}) {
    auto model = std::make_shared<Early>();
    sim::PtyDevice dev(model, 2);
    for (int i = 0; i < 500 && !model->sent; ++i) Clock::Sleep(10);
    FastCom port;
    ASSERT_TRUE(probing ? port.OpenDevice("COM2") : port.Open("COM2"));
    // Kept bytes reach the reader through a kernel worker that a loaded
    // machine may hold up: they are waited for, not given a fixed moment.
    if (probing) {
      for (const platform::Deadline d(10000); port.InQueue() == 0 && !d.Passed();) Clock::Sleep(5);
    }
    iBuffer in;
    ASSERT_TRUE(port.ReadUntil(in, 100));
    EXPECT_EQ(Text(in), probing ? "early" : "") << probing;
  }
}

TEST(FastComNames, NumbersAndNames) {
  struct Number {
    const char* name;
    int expected;
  };
  const Number numbers[] = {
      {"COM3", 3}, {"com12", 12},        {"Com3x", 3}, {"/7", 7}, {".12", 12}, {"\\\\.\\COM12", 0},
      {"CM5", 0},  {"COM", 0},           {"3", 0},     {"", 0},   {"/", 0},    {"c3", 0},
      {"USB2", 0}, {"COM99999999999", 0}};
  for (const auto& c : numbers) EXPECT_EQ(ComPortNumber(c.name), c.expected) << c.name;

  struct Made {
    const char* prefix;
    int number;
    const char* expected;
  };
  const Made made[] = {{"COM12", 4, "COM4"}, {"USB", 2, "USB2"}, {"com", 7, "com7"}, {"", 5, "5"}};
  for (const auto& c : made) EXPECT_EQ(MakePortName(c.prefix, c.number), c.expected);
  // Each call has its own result.
  const std::string a = MakePortName("COM1", 1), b = MakePortName("COM1", 2);
  EXPECT_EQ(a, "COM1");
  EXPECT_EQ(b, "COM2");
}

// A write that cannot go out in full before its deadline is a failure, in
// both ways of writing, and says how much went out.
TEST(FastCom, PartialWriteIsAFailure) {
  sim::TempWorkDir work;
  // Far more than the line can hold once the device stops reading: the
  // harness's one read (up to 64 KiB) and the kernel's buffers (about as much
  // again) can take a 64 KiB write whole. A write may last 1 ms a
  // byte and 20 s more: scaled, under a second of real time, which a loaded
  // machine keeps. (The chunked road's wait for a drained queue is no
  // deadline here: a pseudo-terminal never reports bytes waiting in its
  // output queue.)
  platform::ScopedTimeScale fast(300);
  const std::string data = Pattern(256 * 1024);
  for (bool chunked : {false, true}) {
    sim::PtyDevice dev(std::make_shared<Stall>(), 6);
    FastCom port;
    port.SetUnixLikeEnvironment(chunked);
    ASSERT_TRUE(port.Open("COM6"));
    std::uint32_t written = 0;
    EXPECT_FALSE(port.WriteRaw(data.data(), static_cast<std::uint32_t>(data.size()), written))
        << chunked;
    EXPECT_GT(written, 0u) << chunked;
    EXPECT_LT(written, data.size()) << chunked;
    iBuffer more = Bytes(data);
    EXPECT_FALSE(port.Write(more)) << chunked;
    EXPECT_FALSE(port.WriteRetry(more)) << chunked;
  }
}

TEST(FastCom, ChunkedWriteDeliversEverything) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<Echo>(), 6);
  FastCom port;
  port.SetUnixLikeEnvironment(true);
  ASSERT_TRUE(port.Open("COM6"));
  for (std::size_t n : {150u, 64u, 1u, 3000u}) {
    dev.ClearReceived();
    const std::string data = Pattern(n);
    iBuffer out = Bytes(data);
    EXPECT_TRUE(port.WriteRetry(out)) << n;
    EXPECT_TRUE(dev.WaitReceived(n, 5000)) << n;
    EXPECT_TRUE(dev.Received() == data) << n;
    iBuffer echo;
    port.ReadUntil(echo, 100);
  }
  iBuffer empty;
  EXPECT_FALSE(port.Write(empty));  // nothing to send is not a send
}

TEST(FastCom, ReadAvailableNeverWritesPastTheBuffer) {
  sim::TempWorkDir work;
  const std::string reply = Pattern(1000);
  sim::PtyDevice dev(std::make_shared<Scripted>("?", std::vector<Scripted::Step>{{reply, 0}}), 8);
  FastCom port;
  ASSERT_TRUE(port.Open("COM8"));
  struct Case {
    int maximum;
    int expected;  // bytes appended to a fresh buffer (free room 100)
  };
  const Case cases[] = {{5000, 1000}, {10, 10}, {0, 99}, {-3, 99}};
  for (const auto& c : cases) {
    iBuffer request("?");
    ASSERT_TRUE(port.Write(request));
    ASSERT_TRUE(WaitQueued(port, 1000)) << c.maximum;
    iBuffer in(">");
    ASSERT_EQ(in.FreeSpace(), 99);
    iBuffer fresh;
    iBuffer& target = c.maximum > 0 ? in : fresh;
    const std::string before = Text(target);
    ASSERT_TRUE(port.ReadAvailable(target, c.maximum));
    EXPECT_EQ(target.Length(), static_cast<int>(before.size()) + c.expected) << c.maximum;
    EXPECT_EQ(Text(target), before + reply.substr(0, static_cast<std::size_t>(c.expected)));
    EXPECT_EQ(target.Data()[target.Length()], '\0');
    Clock::Sleep(50);
    ASSERT_TRUE(port.ReadUntil(in, 50));  // drop the rest
  }
}

TEST(FastCom, EnvironmentIsReadInWindows1250) {
  ::setenv("ODCZYT_LETTERS", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87/\\", 1);
  iBuffer bytes;
  const std::string text = ReadEnvironmentBlock(&bytes);
  const std::string entry = "ODCZYT_LETTERS=Za\xBF\xF3\xB3\xE6/\\";
  EXPECT_NE(text.find(entry + "\r\n"), std::string::npos);
  EXPECT_NE(Text(bytes).find(entry), std::string::npos);
  EXPECT_EQ(Text(bytes).find("\r\n"), std::string::npos);
  ::unsetenv("ODCZYT_LETTERS");
}

}  // namespace

// A document sent by open, write, close reaches the device whole every time:
// closing waits for the output and drops only unread input.
TEST(FastCom, WhatWasWrittenBeforeCloseArrives) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<sim::SilentModel>(), 7);
  const std::string data = Pattern(3000);
  std::string expected;
  for (int round = 0; round < 20; ++round) {
    FastCom port;
    ASSERT_TRUE(port.Open("COM7"));
    iBuffer out = Bytes(data);
    ASSERT_TRUE(port.Write(out));
    ASSERT_TRUE(port.Close());
    expected += data;
    ASSERT_TRUE(dev.WaitReceived(expected.size(), 5000)) << "round " << round;
  }
  EXPECT_TRUE(dev.Received() == expected);
}

// A device that stops taking data does not hold the close.
TEST(FastCom, CloseDoesNotWaitForeverOnAStuckLine) {
  sim::TempWorkDir work;
  platform::ScopedTimeScale fast(100);
  sim::PtyDevice dev(std::make_shared<Stall>(), 6);
  auto port = std::make_shared<FastCom>();
  ASSERT_TRUE(port->Open("COM6"));
  const std::string data = Pattern(64 * 1024);
  std::uint32_t written = 0;
  port->WriteRaw(data.data(), static_cast<std::uint32_t>(data.size()), written);
  // The close on a thread of its own: one that never ends fails here, after a
  // generous minute, and is left behind.
  auto closed = std::make_shared<std::promise<bool>>();
  std::future<bool> result = closed->get_future();
  std::thread closer([port, closed] { closed->set_value(port->Close()); });
  const bool ended = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (ended) {
    closer.join();
  } else {
    closer.detach();
  }
  ASSERT_TRUE(ended) << "the close still waits for the stuck line";
  EXPECT_TRUE(result.get());
}

// A failed open says why, in the user's words, with the system's text beside
// them when the system gave one.
TEST(FastCom, AFailedOpenKeepsItsReason) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<Echo>(), 4);
  FastCom holder;
  ASSERT_TRUE(holder.Open("COM4"));
  const fs::path ports = work.Path() / "ports";
  std::ofstream(work.Path() / "plain.txt") << "x";
  fs::create_symlink(work.Path() / "plain.txt", ports / "com20");
  fs::create_symlink(work.Path() / "nothing", ports / "com21");
  fs::create_symlink("/dev/null", ports / "com22");
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"COM4", "port zaj\xEAty przez inny program (Device or resource busy)"},
      {"COM20", "to nie jest port szeregowy"},
      {"COM21", "brak takiego portu (No such file or directory)"},
      {"COM22", "to nie jest port szeregowy"},
      {"COM0", "brak takiego portu"},
  };
  for (const auto& c : cases) {
    FastCom port;
    EXPECT_FALSE(port.Open(c.name)) << c.name;
    EXPECT_EQ(port.LastError(), c.reason) << c.name;
  }
}

// A run asked to stop leaves a long read at once.
TEST(FastCom, AnAbortedRunEndsItsReadAtOnce) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<sim::SilentModel>(), 8);
  FastCom port;
  ASSERT_TRUE(port.Open("COM8"));
  std::atomic<bool> abort{false};
  std::atomic<pid_t> reading{0};
  std::atomic<std::int64_t> readMs{-1};
  std::thread reader([&] {
    platform::AbortScope scope(&abort);
    iBuffer in;
    reading = ::gettid();
    const auto before = platform::Clock::MonotonicMs();
    EXPECT_TRUE(port.ReadUntil(in, 60000));
    readMs = platform::Clock::MonotonicMs() - before;
  });
  // The stop comes once the reader waits in its read (asleep, as the kernel
  // sees the thread).
  const auto asleep = [&reading] {
    if (reading == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(reading.load()) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
  };
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!asleep() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  abort = true;
  reader.join();
  // The stop ended the read, not its minute (how soon: the abort benchmark).
  EXPECT_GE(readMs, 0);
  EXPECT_LT(readMs, 60000);
}

namespace {

// Once asked anything, sends chunk after chunk, pausing pauseMs after each,
// and never a line end.
class Endless : public sim::DeviceModel {
 public:
  Endless(std::size_t chunk, int pauseMs) : chunk_(chunk, 'A'), pauseMs_(pauseMs) {}
  void OnReceive(std::string_view, sim::Line& line) override {
    asked_ = true;
    OnIdle(line);
  }
  void OnIdle(sim::Line& line) override {
    if (!asked_) return;
    line.Write(chunk_);
    if (pauseMs_ > 0) line.Pause(pauseMs_);
  }

 private:
  std::string chunk_;
  int pauseMs_;
  bool asked_ = false;
};

// A read ends by its limits however the device keeps sending: a flood stops
// at the size bound, a trickle that is never silent for long at the total
// time. Either way the read reports that it did not end properly, and takes
// no more than its bound.
TEST(FastCom, ADeviceThatNeverStopsSendingIsCutByTheReadsLimits) {
  struct Case {
    const char* what;
    std::size_t chunk;
    int pauseMs;
    ReadLimits limits;
  };
  const Case cases[] = {
      {"flood", 4096, 0, {64 * 1024, 600000}},
      {"trickle", 1, 40, {1024 * 1024, 1500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::TempWorkDir work;
    auto dev = std::make_unique<sim::PtyDevice>(std::make_shared<Endless>(c.chunk, c.pauseMs), 5);
    FastCom port;
    ASSERT_TRUE(port.Open("COM5"));
    iBuffer request("?");
    ASSERT_TRUE(port.Write(request));
    iBuffer in;
    auto read =
        std::async(std::launch::async, [&] { return port.ReadUntil(in, 2000, "\r\n", c.limits); });
    // A read that does not end is shown up by taking the device away.
    if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready) dev.reset();
    EXPECT_FALSE(read.get());
    EXPECT_GT(in.Length(), 0);
    EXPECT_LE(in.Length(), c.limits.maxBytes);
    EXPECT_FALSE(port.Lost());
  }
}

// Replies the first part of an answer and then nothing.
class HalfAnswer : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view, sim::Line& line) override { line.Write("STATUS cz"); }
};

// A device that goes away in the middle of a reply ends the read at once,
// not after the silence: the read fails, the port knows the device is gone,
// so does the run's line watch, and every later read and wait on the thread
// gives up at once.
TEST(FastCom, ADeviceGoneMidReplyEndsTheReadAndTheRunsWaits) {
  sim::TempWorkDir work;
  auto dev = std::make_unique<sim::PtyDevice>(std::make_shared<HalfAnswer>(), 5);
  FastCom port;
  ASSERT_TRUE(port.Open("COM5"));
  std::atomic<bool> lostInWatch{false};
  std::atomic<bool> sleepCut{false};
  iBuffer in;
  auto read = std::async(std::launch::async, [&] {
    const platform::LineWatch watch;
    iBuffer request("S");
    port.Write(request);
    const bool ended = port.ReadUntil(in, 60000, "\x1a");
    lostInWatch = watch.Lost();
    const auto before = Clock::MonotonicMs();
    Clock::Sleep(60000);
    sleepCut = Clock::MonotonicMs() - before < 30000;
    return ended;
  });
  ASSERT_TRUE(dev != nullptr);
  const auto until = Clock::MonotonicMs() + 10000;
  while (port.InQueue() == 0 && in.Length() == 0 && Clock::MonotonicMs() < until) Clock::Sleep(5);
  Clock::Sleep(200);
  dev.reset();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(50)), std::future_status::ready);
  EXPECT_FALSE(read.get());
  EXPECT_EQ(Text(in), "STATUS cz");
  EXPECT_TRUE(port.Lost());
  EXPECT_TRUE(lostInWatch);
  EXPECT_TRUE(sleepCut);
  iBuffer more;
  EXPECT_FALSE(port.ReadAvailable(more));
}

}  // namespace
