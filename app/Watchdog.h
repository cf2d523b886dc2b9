// The watchdog of an unattended run: every run ends by itself. It waits for
// the archiving run to start (at most kNoRunMs), then for it to end; a run
// that outlives its time limit is asked to stop and gets kGraceMs to do so
// before the program ends anyway.
#pragma once

#include <cstdint>
#include <string>

class UnattendedWatchdog {
 public:
  static constexpr int kIntervalMs = 2000;
  static constexpr std::int64_t kNoRunMs = 300000;
  static constexpr std::int64_t kGraceMs = 60000;

  enum class Step {
    Wait,       // nothing to do
    Abort,      // the time limit has passed: ask the run to stop
    Close,      // close the main window (the program ends)
    Terminate,  // the grace has passed too: close and end at once
  };

  // Starts watching. minutes: the command line's time limit as written
  // (empty: none); a limit that reads 0 never runs out. runsStarted: the
  // archiving runs started so far.
  void Start(const std::string& minutes, int runsStarted);

  // One tick, kIntervalMs after the last. busy: the job record's flag;
  // runsStarted: how many archiving runs have been started so far (a run
  // that began and ended between two ticks counts as seen).
  Step Tick(bool busy, int runsStarted);

  // Why the last Abort, Close or Terminate came (Windows-1250, one line).
  const std::string& Reason() const { return reason_; }
  std::int64_t TimeLimit() const { return timeLimit_; }

 private:
  std::int64_t timeLimit_ = 0;
  std::int64_t elapsed_ = 0;  // waiting time in state 0, the grace left in state 1
  std::uint8_t state_ = 0;    // 0 waiting for the run, 1 run started
  bool unlimited_ = true;
  int runsAtStart_ = 0;
  std::string reason_;
};
