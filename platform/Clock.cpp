/*
 * Keeps one process-wide scaled clock under g_mutex as an anchor pair (a real steady instant and
 * the scaled milliseconds it stood for) plus a scale, so changing the scale re-anchors instead of
 * jumping. Wall time comes from the system clock, or from a fixed local time moved on by the
 * scaled milliseconds since it was set. Sleeps turn clock milliseconds into real ones by dividing
 * by the scale. When the thread has an abort flag or line watch installed through the thread-local
 * pointers, sleeps run in 10 ms slices and check them between slices. AbortScope and LineWatch
 * save the previous pointer and restore it on destruction, so scopes must end in reverse order of
 * creation.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Guards the scale, both anchors and the fixed-time pair; the thread-local pointers need no lock
// because each thread only touches its own.
std::mutex g_mutex;
// The scaled clock is piecewise: at real instant g_anchorReal it read
// g_anchorScaled, and it runs g_scale times faster since.
double g_scale = 1.0;
SteadyClock::time_point g_anchorReal = SteadyClock::now();
double g_anchorScaled = 0.0;
std::optional<LocalTime> g_fixed;
std::int64_t g_fixedAtMs = 0;
thread_local const std::atomic<bool>* t_abort = nullptr;
thread_local std::atomic<bool>* t_lineLost = nullptr;

// Caller must hold g_mutex. Example: anchor 1000 ms, 200 real ms since the anchor at scale 50
// gives 1000 + 200 * 50 = 11000.
double ScaledNowLocked() {
  const double realMs =
      std::chrono::duration<double, std::milli>(SteadyClock::now() - g_anchorReal).count();
  return g_anchorScaled + realMs * g_scale;
}

LocalTime FromTimePoint(std::time_t secs, int millis) {
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = millis;
  t.dayOfWeek = tm.tm_wday;
  return t;
}

}  // namespace

std::int64_t Clock::MonotonicMs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<std::int64_t>(ScaledNowLocked());
}

// The fixed state is copied under the lock and converted outside it; mktime normalises the added
// seconds. Example: fixed 12:00:00.900 with 250 ms advanced gives totalMs 1150, so one second more
// and millisecond 150.
LocalTime Clock::Now() {
  std::optional<LocalTime> fixed;
  std::int64_t advanced = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    fixed = g_fixed;
    if (fixed) advanced = static_cast<std::int64_t>(ScaledNowLocked()) - g_fixedAtMs;
  }
  if (fixed) {
    std::tm tm{};
    tm.tm_year = fixed->year - 1900;
    tm.tm_mon = fixed->month - 1;
    tm.tm_mday = fixed->day;
    tm.tm_hour = fixed->hour;
    tm.tm_min = fixed->minute;
    tm.tm_sec = fixed->second;
    // A value of -1 lets mktime decide whether daylight saving applies to the fixed date.
    tm.tm_isdst = -1;
    const std::int64_t totalMs = fixed->millisecond + advanced;
    const std::time_t secs = std::mktime(&tm) + static_cast<std::time_t>(totalMs / 1000);
    return FromTimePoint(secs, static_cast<int>(totalMs % 1000));
  }
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return FromTimePoint(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

void Clock::Sleep(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  // The scale is read once, so a scale change during a sleep does not alter it. Example:
  // Sleep(1000) at scale 50 waits 20 real ms.
  double scale;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    scale = g_scale;
  }
  const auto realEnd =
      SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double, std::milli>(ms / scale));
  // With no flag installed, one uninterrupted sleep is enough.
  if (t_abort == nullptr && t_lineLost == nullptr) {
    std::this_thread::sleep_until(realEnd);
    return;
  }
  // In short slices, looking at the abort and line flags between them.
  constexpr auto kSlice = std::chrono::milliseconds(10);
  // The flags are checked before the first slice too, so an already aborted thread returns at
  // once.
  while (!Aborted()) {
    const auto now = SteadyClock::now();
    if (now >= realEnd) return;
    std::this_thread::sleep_until(std::min(realEnd, now + kSlice));
  }
}

bool Clock::Aborted() {
  return (t_abort != nullptr && t_abort->load()) || (t_lineLost != nullptr && t_lineLost->load());
}

// Installs this watch's own flag as the innermost one; Aborted and MarkLost only see the innermost
// watch.
LineWatch::LineWatch() : previous_(t_lineLost) { t_lineLost = &lost_; }

LineWatch::~LineWatch() { t_lineLost = previous_; }

void LineWatch::MarkLost() {
  if (t_lineLost != nullptr) t_lineLost->store(true);
}

bool LineWatch::LostHere() { return t_lineLost != nullptr && t_lineLost->load(); }

AbortScope::AbortScope(const std::atomic<bool>* flag) : previous_(t_abort) { t_abort = flag; }

AbortScope::~AbortScope() { t_abort = previous_; }

// Reports 0 on abort even when clock time remains.
std::int64_t Deadline::LeftMs() const {
  if (Clock::Aborted()) return 0;
  return std::max<std::int64_t>(0, end_ - Clock::MonotonicMs());
}

// Only ever brings the end nearer; a later end than the current one is ignored.
void Deadline::ShortenTo(std::int64_t ms) { end_ = std::min(end_, Clock::MonotonicMs() + ms); }

void Clock::SetTimeScale(double scale) {
  // Zero, negative and NaN scales all fall back to real time.
  if (!(scale > 0)) scale = 1.0;
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto now = SteadyClock::now();
  // Folds the real time elapsed at the old scale into the anchor, so MonotonicMs continues without
  // a jump.
  g_anchorScaled = g_anchorScaled +
                   std::chrono::duration<double, std::milli>(now - g_anchorReal).count() * g_scale;
  g_anchorReal = now;
  g_scale = scale;
}

void Clock::Advance(std::int64_t ms) {
  if (ms <= 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Moving the scaled anchor shifts MonotonicMs, running deadlines and a fixed wall time by the
  // same amount.
  g_anchorScaled += static_cast<double>(ms);
}

double Clock::TimeScale() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_scale;
}

void Clock::SetFixedTime(std::optional<LocalTime> t) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fixed = t;
  // Records the scaled instant of fixing, from which Now measures how far the fixed time has
  // advanced.
  g_fixedAtMs = static_cast<std::int64_t>(ScaledNowLocked());
}

}  // namespace platform
