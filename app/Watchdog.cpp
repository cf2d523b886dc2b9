/*
 * Implements the watchdog's tick as two states. State 0 counts time until a run is seen busy or
 * counted. State 1 waits for the run to end, then spends the time limit, then the grace.
 */
#include "app/Watchdog.h"

#include "app/Operations.h"
#include "device/Helpers.h"

void UnattendedWatchdog::Start(const std::string& minutes, int runsStarted) {
  state_ = 0;
  elapsed_ = 0;
  timeLimit_ = minutes.empty() ? 0 : TimeLimitFromMinutes(minutes);
  unlimited_ = ParseInt64Lenient(std::string_view(minutes)) == 0;
  runsAtStart_ = runsStarted;
  reason_.clear();
}

UnattendedWatchdog::Step UnattendedWatchdog::Tick(bool busy, int runsStarted) {
  if (state_ == 0) {
    // A run that started and ended between two ticks is seen here with busy false, and the program
    // closes at once.
    if (busy || runsStarted > runsAtStart_) {
      state_ = 1;
      elapsed_ = 0;
      if (!busy) {
        reason_ =
            "archiwizacja zako\xF1"
            "czona, koniec pracy";
        return Step::Close;
      }
      return Step::Wait;
    }
    // Example: each tick adds 2000 ms, so the 151st tick reaches 302000 > 300000 and closes.
    elapsed_ += kIntervalMs;
    if (elapsed_ > kNoRunMs) {
      reason_ =
          "archiwizacja nie rozpocz\xEA\xB3"
          "a si\xEA w ci\xB9gu " +
          std::to_string(kNoRunMs / 1000) + " s, koniec pracy";
      return Step::Close;
    }
    return Step::Wait;
  }
  if (!busy) {
    reason_ =
        "archiwizacja zako\xF1"
        "czona, koniec pracy";
    return Step::Close;
  }
  timeLimit_ -= kIntervalMs;
  if (timeLimit_ >= 0) return Step::Wait;
  // elapsed_ is non-zero in state 1 only after an Abort; 60000 ms of grace lasts 30 ticks before
  // Terminate.
  if (elapsed_ > 0) {
    elapsed_ -= kIntervalMs;
    if (elapsed_ > 0) return Step::Wait;
    reason_ =
        "archiwizacja nie zako\xF1"
        "czy\xB3"
        "a si\xEA po przerwaniu, koniec pracy";
    return Step::Terminate;
  }
  // A limit of 0 is re-armed one interval ahead at each run-out, so Abort never comes.
  if (unlimited_) {
    timeLimit_ = kIntervalMs;
    return Step::Wait;
  }
  elapsed_ = kGraceMs;
  reason_ = "up\xB3yn\xB9\xB3 limit czasu, przerwanie archiwizacji";
  return Step::Abort;
}
