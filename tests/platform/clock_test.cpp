#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Under a time scale the clock runs that many times faster than real time
// over any stretch, a sleep included, and a sleep lasts its time on that
// clock. Real time is read on both sides of each clock reading, so a loaded
// machine cannot make this fail.
TEST(Clock, ScaledSleepAdvancesClockTimeNotRealTime) {
  using Real = std::chrono::steady_clock;
  const auto realMs = [](Real::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  for (const double scale : {100.0, 0.5}) {
    platform::ScopedTimeScale scaled(scale);
    const auto outerStart = Real::now();
    const auto before = platform::Clock::MonotonicMs();
    const auto innerStart = Real::now();
    platform::Clock::Sleep(200);
    const auto innerEnd = Real::now();
    const auto after = platform::Clock::MonotonicMs();
    const auto outerEnd = Real::now();
    const double elapsed = static_cast<double>(after - before);
    EXPECT_GE(elapsed, 200) << scale;  // the sleep lasted its clock time
    // ... which is 200 / scale real milliseconds (a slow machine only adds).
    EXPECT_GE(realMs(innerEnd - innerStart), 200 / scale - 1) << scale;
    // Whole clock milliseconds: one either side.
    EXPECT_GE(elapsed, realMs(innerEnd - innerStart) * scale - 2) << scale;
    EXPECT_LE(elapsed, realMs(outerEnd - outerStart) * scale + 2) << scale;
  }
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

// Moving the clock on brings a running deadline nearer by as much, at once.
TEST(Clock, AdvanceMovesTheClockOnAtOnce) {
  const platform::Deadline deadline(60000);
  const auto before = platform::Clock::MonotonicMs();
  platform::Clock::Advance(59000);
  EXPECT_GE(platform::Clock::MonotonicMs() - before, 59000);
  EXPECT_LE(deadline.LeftMs(), 1000);
  platform::Clock::Advance(1000);
  EXPECT_TRUE(deadline.Passed());
}

}  // namespace

namespace {

// A run asked to stop leaves every wait at once; a shielded clean-up still
// waits as asked, and another thread's waits are not touched.
TEST(Clock, AnAbortedRunEndsItsWaits) {
  std::atomic<bool> abort{true};
  {
    platform::AbortScope scope(&abort);
    const auto before = platform::Clock::MonotonicMs();
    platform::Clock::Sleep(60000);
    EXPECT_LT(platform::Clock::MonotonicMs() - before, 60000);  // it did not wait its time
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
