// The one clock of the program. Every wait, sleep and time stamp goes through
// it, so tests can run long device timeouts quickly (a time scale) or fix the
// wall time.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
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

  // Sleeps for ms clock milliseconds (ms / scale real milliseconds); ends
  // early when the calling thread's run is aborted (AbortScope) or its
  // device is gone (LineWatch).
  static void Sleep(int ms);

  // Whether the calling thread's run has been asked to stop, or its device
  // has gone.
  static bool Aborted();

  // Tests: 1 is real time, 50 runs waits fifty times faster.
  static void SetTimeScale(double scale);
  static double TimeScale();
  // Tests: moves the clock on by ms clock milliseconds at once, as if that
  // much time had passed (running deadlines come nearer by as much).
  static void Advance(std::int64_t ms);

  // Tests: fixes the wall time (it still advances with MonotonicMs);
  // std::nullopt returns to the system clock.
  static void SetFixedTime(std::optional<LocalTime> t);
};

// Ties the calling thread's waits to an abort flag for the life of the scope:
// every Clock::Sleep then ends as soon as the flag is set, and every Deadline
// counts as passed, so a run asked to stop leaves its device exchanges
// within moments whatever their time budgets. Scopes nest; a scope with a
// null flag shields a clean-up that must still talk to the device.
class AbortScope {
 public:
  explicit AbortScope(const std::atomic<bool>* flag);
  ~AbortScope();
  AbortScope(const AbortScope&) = delete;
  AbortScope& operator=(const AbortScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Watches the device line of the calling thread's run for the life of the
// scope. Once a port used on this thread finds its device gone (MarkLost),
// every Clock::Sleep of the thread ends at once and every Deadline counts as
// passed, so the run leaves its exchanges at once whatever their budgets;
// the run's owner asks Lost() afterwards to say why it ended. Scopes nest;
// outside any scope MarkLost does nothing.
class LineWatch {
 public:
  LineWatch();
  ~LineWatch();
  LineWatch(const LineWatch&) = delete;
  LineWatch& operator=(const LineWatch&) = delete;
  bool Lost() const { return lost_.load(); }
  // Marks the calling thread's innermost watch.
  static void MarkLost();
  // Whether the calling thread's innermost watch is marked.
  static bool LostHere();

 private:
  std::atomic<bool> lost_{false};
  std::atomic<bool>* previous_;
};

// A time budget on the clock: ms clock milliseconds from its start. It has
// passed once the time is over or the thread's run is aborted.
class Deadline {
 public:
  explicit Deadline(std::int64_t ms) : budget_(ms), end_(Clock::MonotonicMs() + ms) {}
  bool Passed() const { return Clock::MonotonicMs() >= end_ || Clock::Aborted(); }
  // Clock milliseconds still left (0 once passed).
  std::int64_t LeftMs() const;
  // Starts the whole budget again from now.
  void Restart() { end_ = Clock::MonotonicMs() + budget_; }
  // Ends the budget no later than ms from now.
  void ShortenTo(std::int64_t ms);

 private:
  std::int64_t budget_;
  std::int64_t end_;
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
