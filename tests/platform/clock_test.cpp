#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Clock, ScaledSleepAdvancesClockTimeNotRealTime) {
  platform::ScopedTimeScale fast(100.0);
  const auto before = platform::Clock::MonotonicMs();
  platform::Clock::Sleep(2000);  // 20 ms of real time
  const auto elapsed = platform::Clock::MonotonicMs() - before;
  EXPECT_GE(elapsed, 2000);
  EXPECT_LT(elapsed, 60000);
}

TEST(Clock, FixedTimeIsReportedAndAdvances) {
  platform::LocalTime t;
  t.year = 2014;
  t.month = 3;
  t.day = 5;
  t.hour = 9;
  t.minute = 7;
  t.second = 59;
  t.millisecond = 900;
  platform::Clock::SetFixedTime(t);
  const auto now = platform::Clock::Now();
  EXPECT_EQ(now.year, 2014);
  EXPECT_EQ(now.month, 3);
  EXPECT_EQ(now.day, 5);
  EXPECT_EQ(now.hour, 9);
  {
    platform::ScopedTimeScale fast(100.0);
    platform::Clock::Sleep(200);
  }
  const auto later = platform::Clock::Now();
  EXPECT_EQ(later.minute, 8);  // 59.9 s + at least 0.2 s rolls the minute
  platform::Clock::SetFixedTime(std::nullopt);
  EXPECT_GE(platform::Clock::Now().year, 2024);
}

}  // namespace

namespace {

// A run asked to stop leaves every wait at once; a shielded clean-up still
// waits as asked, and another thread's waits are not touched.
TEST(Clock, AnAbortedRunEndsItsWaits) {
  std::atomic<bool> abort{true};
  const auto start = std::chrono::steady_clock::now();
  {
    platform::AbortScope scope(&abort);
    platform::Clock::Sleep(60000);
    EXPECT_TRUE(platform::Deadline(60000).Passed());
    EXPECT_EQ(platform::Deadline(60000).LeftMs(), 0);
    {
      platform::AbortScope shield(nullptr);
      EXPECT_FALSE(platform::Clock::Aborted());
      EXPECT_FALSE(platform::Deadline(60000).Passed());
    }
    EXPECT_TRUE(platform::Clock::Aborted());
    std::thread other([] { EXPECT_FALSE(platform::Clock::Aborted()); });
    other.join();
  }
  EXPECT_FALSE(platform::Clock::Aborted());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Clock, ADeadlineShortensButNeverLengthens) {
  platform::Deadline d(60000);
  EXPECT_FALSE(d.Passed());
  d.ShortenTo(120000);
  EXPECT_LE(d.LeftMs(), 60000);
  d.ShortenTo(0);
  EXPECT_TRUE(d.Passed());
  d.Restart();
  EXPECT_FALSE(d.Passed());
}

}  // namespace
