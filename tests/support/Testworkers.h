// Stand-in workers for the job-thread tests: one that holds until released
// or aborted, one that throws, one that ends at once.
#pragma once

#include <atomic>
#include <stdexcept>

#include "jobs/Jobrecord.h"
#include "platform/Clock.h"

namespace testsupport {

inline std::atomic<int> g_started{0};
inline std::atomic<bool> g_release{false};

inline void HoldingWorker(PrinterRDORepType* job) {
  g_started++;
  job->workerKind = 1;
  while (!g_release && !job->abort) platform::Clock::Sleep(1);
  job->result = job->abort ? -512 : 1;
}

inline void ThrowingWorker(PrinterRDORepType* job) {
  job->workerKind = 2;
  throw std::runtime_error("port gone");
}

inline void QuickWorker(PrinterRDORepType* job) {
  job->result = 1;
  job->lineCount += 3;
}

}  // namespace testsupport
