#include <gtest/gtest.h>

#include "platform/Clock.h"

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
  t.year = 2014; t.month = 3; t.day = 5; t.hour = 9; t.minute = 7; t.second = 59;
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
