// Running another program (the disc writer) and collecting what it prints.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace platform {

// The outcome of a program run.
struct ProcessResult {
  // The program could be started.
  bool started = false;
  // Its exit status (128 + the signal's number when a signal ended it).
  int exitStatus = -1;
  // What it wrote to its standard output and error, in order.
  std::string output;
  // Why it could not be started (the system's reason).
  std::string reason;
};

// Runs argv[0] (looked up in PATH) with the arguments and waits for its end.
// While it runs, pending window events are handled on the user-interface
// thread (PumpPendingEvents), so a window that waits for it stays alive; when
// *abort becomes set the program is terminated. Its standard input is
// /dev/null.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::atomic<bool>* abort = nullptr);

// Whether a program of that name is found in PATH and may be run.
bool ProgramAvailable(const std::string& name);

}  // namespace platform
