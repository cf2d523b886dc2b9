// The unattended watchdog, tick by tick (each tick is 2 s of the program's
// clock).
#include "app/Watchdog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Step = UnattendedWatchdog::Step;

struct Case {
  const char* what;
  const char* minutes;
  int busyFrom;   // first tick that sees the run busy (-1: never)
  int busyUntil;  // first tick that sees it ended again (-1: never)
  int startedAt;  // tick from which the run counter shows one run (-1: never)
  Step last;      // how the watchdog ends the program
  int lastTick;   // at which tick (1-based)
  int abortTick;  // at which tick the run is asked to stop (0: never)
};

TEST(UnattendedWatchdog, EveryRunEnds) {
  const Case cases[] = {
      // 300 s without a run: 151 ticks of 2 s take the wait past 300 s.
      {"no run ever starts", "5", -1, -1, -1, Step::Close, 151, 0},
      {"no run and no limit", "", -1, -1, -1, Step::Close, 151, 0},
      {"the run ends", "5", 3, 10, 3, Step::Close, 10, 0},
      // Begun and ended between two ticks: the busy flag was never seen.
      {"a run too short to be seen", "5", -1, -1, 4, Step::Close, 4, 0},
      // 1 minute = 30 ticks of the run; the next tick asks it to stop, and
      // 30 ticks of grace later the program ends anyway.
      {"the run outlives its limit", "1", 1, -1, 1, Step::Terminate, 62, 32},
      {"the run stops when asked", "1", 1, 40, 1, Step::Close, 40, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnattendedWatchdog w;
    w.Start(c.minutes, 0);
    int abortTick = 0;
    int tick = 0;
    Step step = Step::Wait;
    while (tick < 10000) {
      ++tick;
      const bool busy =
          c.busyFrom >= 0 && tick >= c.busyFrom && (c.busyUntil < 0 || tick < c.busyUntil);
      const int runs = c.startedAt >= 0 && tick >= c.startedAt ? 1 : 0;
      step = w.Tick(busy, runs);
      if (step == Step::Abort) {
        EXPECT_EQ(abortTick, 0) << "asked twice";
        abortTick = tick;
        EXPECT_FALSE(w.Reason().empty());
        continue;
      }
      if (step != Step::Wait) break;
    }
    EXPECT_EQ(step, c.last);
    EXPECT_EQ(tick, c.lastTick);
    EXPECT_EQ(abortTick, c.abortTick);
    EXPECT_NE(w.Reason().find("koniec pracy"), std::string::npos) << w.Reason();
  }
}

// A limit that reads 0 never runs out while the run goes on.
TEST(UnattendedWatchdog, ALimitOfZeroNeverRunsOut) {
  for (const char* minutes : {"0", "", "00"}) {
    UnattendedWatchdog w;
    w.Start(minutes, 0);
    for (int tick = 0; tick < 5000; ++tick) ASSERT_EQ(w.Tick(true, 1), Step::Wait) << minutes;
  }
}

}  // namespace
