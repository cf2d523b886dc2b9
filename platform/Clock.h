// The one clock of the program. Every wait, sleep and time stamp goes through
// it, so tests can run long device timeouts quickly (a time scale) or fix the
// wall time.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct LocalTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

class Clock {
 public:
  // Local wall time with milliseconds (the fixed time when one is set; a fixed
  // time advances with the clock's own elapsed time).
  static LocalTime Now();

  // Milliseconds on the clock's own monotonic scale: real elapsed time
  // multiplied by the time scale.
  static std::int64_t MonotonicMs();

  // Sleeps for ms clock milliseconds (ms / scale real milliseconds).
  static void Sleep(int ms);

  // Tests: 1 is real time, 50 runs waits fifty times faster.
  static void SetTimeScale(double scale);
  static double TimeScale();

  // Tests: fixes the wall time (it still advances with MonotonicMs);
  // std::nullopt returns to the system clock.
  static void SetFixedTime(std::optional<LocalTime> t);
};

// Sets a time scale for the life of a scope (tests).
class ScopedTimeScale {
 public:
  explicit ScopedTimeScale(double scale) : previous_(Clock::TimeScale()) {
    Clock::SetTimeScale(scale);
  }
  ~ScopedTimeScale() { Clock::SetTimeScale(previous_); }
  ScopedTimeScale(const ScopedTimeScale&) = delete;
  ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

 private:
  double previous_;
};

}  // namespace platform
