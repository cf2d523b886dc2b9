// The job record's start rules: one job at a time, results cleared per start.
#include "jobs/Jobrecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/support/Testworkers.h"

namespace {

using testsupport::g_release;
using testsupport::g_started;
using testsupport::HoldingWorker;
using testsupport::QuickWorker;
using testsupport::ThrowingWorker;

// Twenty rounds repeat the race, so an interleaving that lets two starters through has many
// chances to appear; each round uses a fresh record and thread and resets the shared worker flags.
TEST(JobThread, RacingStartsRunOneWorker) {
  for (int round = 0; round < 20; ++round) {
    PrinterRDORepType job;
    PrinterRDORepThread thread;
    g_started = 0;
    g_release = false;
    std::atomic<int> accepted{0};
    // The go flag is a start gate: all eight threads spin until it flips, so their Start calls
    // land as close together as the scheduler allows.
    std::atomic<bool> go{false};
    std::vector<std::thread> starters;
    for (int i = 0; i < 8; ++i) {
      starters.emplace_back([&] {
        while (!go) std::this_thread::yield();
        // HoldingWorker keeps the first accepted job running until g_release is set, so the other
        // seven callers all meet a busy record and exactly one Start may return true.
        if (thread.Start(&job, &HoldingWorker)) accepted++;
      });
    }
    go = true;
    for (auto& s : starters) s.join();
    EXPECT_EQ(accepted, 1);
    // Release comes only after every starter has joined, so the held job runs through the whole
    // race; g_started then shows the worker body ran once, not merely that one Start reported
    // success.
    g_release = true;
    ASSERT_TRUE(thread.WaitFor(20000));
    EXPECT_EQ(g_started, 1);
    EXPECT_FALSE(job.busy);
  }
}

// The first start's fill callback sets operation to 7; the refused second start must neither call
// its own callback nor reset fields such as abort, so the running job keeps its inputs.
TEST(JobThread, RefusedStartLeavesTheRecordAlone) {
  PrinterRDORepType job;
  PrinterRDORepThread thread;
  g_release = false;
  ASSERT_TRUE(thread.Start(&job, &HoldingWorker, [](PrinterRDORepType& j) { j.operation = 7; }));
  bool filled = false;
  EXPECT_FALSE(thread.Start(&job, &QuickWorker, [&](PrinterRDORepType& j) {
    filled = true;
    j.operation = 99;
  }));
  EXPECT_FALSE(filled);
  EXPECT_EQ(job.operation, 7);
  EXPECT_FALSE(job.abort);
  g_release = true;
  ASSERT_TRUE(thread.WaitFor(20000));
  // The held job still ends with result 1, so the refused start did not disturb it.
  EXPECT_EQ(job.result, 1);
}

// Even when the worker throws, the thread must clear busy and record kJobFailed; workerKind 2
// shows the worker body ran before it threw, and the next Start on the same record must be
// accepted.
TEST(JobThread, ThrowingWorkerClearsBusyAndFails) {
  PrinterRDORepType job;
  PrinterRDORepThread thread;
  ASSERT_TRUE(thread.Start(&job, &ThrowingWorker));
  ASSERT_TRUE(thread.WaitFor(20000));
  EXPECT_FALSE(job.busy);
  EXPECT_EQ(job.result, kJobFailed);
  EXPECT_EQ(job.workerKind, 2);
  ASSERT_TRUE(thread.Start(&job, &QuickWorker));
  ASSERT_TRUE(thread.WaitFor(20000));
  EXPECT_EQ(job.result, 1);
}

TEST(JobThread, EachStartClearsThePreviousResults) {
  PrinterRDORepType job;
  PrinterRDORepThread thread;
  job.result = -205;
  job.lineCount = 40;
  job.charCount = 5000;
  job.outputPath = "DR_old.txt";
  job.abort = true;
  std::int32_t seenResult = 7;
  std::string seenPath = "x";
  ASSERT_TRUE(thread.Start(&job, &QuickWorker, [&](PrinterRDORepType& j) {
    seenResult = j.result;
    seenPath = j.outputPath;
    EXPECT_FALSE(j.abort);
  }));
  ASSERT_TRUE(thread.WaitFor(20000));
  EXPECT_EQ(seenResult, 0);
  EXPECT_EQ(seenPath, "");
  EXPECT_EQ(job.lineCount, 3);  // counted from 0, not from 40
  EXPECT_EQ(job.charCount, 0);
  // The results stay after the job until the next start.
  EXPECT_EQ(job.result, 1);
}

// Over-long names are cut, not refused: 41 x's plus y keep only the first 40 x's, and a
// 200-character port name keeps 127.
TEST(JobRecord, NamesAreCutToTheirLimits) {
  PrinterRDORepType job;
  job.SetName(std::string(41, 'x') + "y");
  EXPECT_EQ(job.name, std::string(40, 'x'));
  job.SetPortName(std::string(200, 'c'));
  EXPECT_EQ(job.portName.size(), 127u);
}

// A run class for UniversalThreadClass: Doing counts its calls in a static counter, waits in 1 ms
// sleeps for g_release or abort, then sets abort and clears busy itself.
struct RunCounter {
  static std::atomic<int> runs;
  void Doing(PrinterRDORepType* job) {
    runs++;
    job->workerKind = 4;
    while (!g_release && !job->abort) platform::Clock::Sleep(1);
    job->abort = true;
    job->busy = false;
  }
};
std::atomic<int> RunCounter::runs{0};

// Start must mark the record busy before it returns, not leave that to Doing on the new thread, so
// neither thread class can accept a second start in the gap.
TEST(ArchivingThread, BusyIsTakenBeforeTheRunStarts) {
  PrinterRDORepType job;
  UniversalThreadClass<PrinterRDORepType, RunCounter> run;
  PrinterRDORepThread other;
  RunCounter::runs = 0;
  g_release = false;
  ASSERT_TRUE(run.Start(&job));
  // Whether or not the run has begun, nothing else may start now.
  EXPECT_TRUE(job.busy);
  EXPECT_FALSE(run.Start(&job));
  EXPECT_FALSE(other.Start(&job, &QuickWorker));
  g_release = true;
  ASSERT_TRUE(run.WaitFor(20000));
  EXPECT_EQ(RunCounter::runs, 1);
  EXPECT_FALSE(job.busy);
}

// It sets workerKind 3 and then throws std::bad_alloc, the failure the job thread must report as
// out of memory.
void OutOfMemoryWorker(PrinterRDORepType* job) {
  job->workerKind = 3;
  throw std::bad_alloc();
}

// The archiving-thread counterpart: it marks the record busy itself, then asks for the largest
// possible string so the allocation fails.
struct OutOfMemoryRun {
  void Doing(PrinterRDORepType* job) {
    job->busy = true;
    std::string().reserve(std::string().max_size());  // throws: no such memory
  }
};

// A job that runs out of memory ends failed and says so, on either thread
// class; any other failure stays as quiet as before.
TEST(JobThread, OutOfMemoryEndsTheJobWithAMessage) {
  // ScriptedPrompt records messages instead of showing them; it is installed globally here and
  // removed at the end so later tests see no prompt.
  platform::ScriptedPrompt prompt;
  platform::SetPrompt(&prompt);
  struct Case {
    const char* name;
    std::function<bool(PrinterRDORepType&)> run;
    bool told;
  };
  // Each case runs one thread class to completion; told says whether exactly one kJobOutOfMemory
  // message is expected, and ThrowingWorker stands for a failure that must stay silent.
  const std::vector<Case> cases = {
      {"job thread", [](PrinterRDORepType& job) {
         PrinterRDORepThread thread;
         return thread.Start(&job, &OutOfMemoryWorker) && thread.WaitFor(20000);
       }, true},
      {"archiving thread", [](PrinterRDORepType& job) {
         UniversalThreadClass<PrinterRDORepType, OutOfMemoryRun> thread;
         return thread.Start(&job) && thread.WaitFor(20000);
       }, true},
      {"another failure", [](PrinterRDORepType& job) {
         PrinterRDORepThread thread;
         return thread.Start(&job, &ThrowingWorker) && thread.WaitFor(20000);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries are cleared for each case so a message left by one case cannot satisfy the next.
    prompt.ClearEntries();
    PrinterRDORepType job;
    ASSERT_TRUE(c.run(job));
    EXPECT_FALSE(job.busy);
    EXPECT_EQ(job.result, kJobFailed);
    const auto entries = prompt.Entries();
    if (c.told) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].text, kJobOutOfMemory);
    } else {
      EXPECT_TRUE(entries.empty());
    }
  }
  platform::SetPrompt(nullptr);
}

}  // namespace
