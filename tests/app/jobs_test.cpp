// The job record's start rules and the window's life with a running job.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/Jobrecord.h"
#include "app/Maindevices.h"
#include "app/Takro_main.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"

namespace {

std::atomic<int> g_started{0};
std::atomic<bool> g_release{false};

void HoldingWorker(PrinterRDORepType* job) {
  g_started++;
  job->workerKind = 1;
  while (!g_release && !job->abort) platform::Clock::Sleep(1);
  job->result = job->abort ? -512 : 1;
}

void ThrowingWorker(PrinterRDORepType* job) {
  job->workerKind = 2;
  throw std::runtime_error("port gone");
}

void QuickWorker(PrinterRDORepType* job) {
  job->result = 1;
  job->lineCount += 3;
}

bool WaitIdle(PrinterRDORepType& job) {
  const auto end = platform::Clock::MonotonicMs() + 20000;
  while (job.busy) {
    if (platform::Clock::MonotonicMs() > end) return false;
    platform::Clock::Sleep(1);
  }
  return true;
}

TEST(JobThread, RacingStartsRunOneWorker) {
  for (int round = 0; round < 20; ++round) {
    PrinterRDORepType job;
    PrinterRDORepThread thread;
    g_started = 0;
    g_release = false;
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> starters;
    for (int i = 0; i < 8; ++i) {
      starters.emplace_back([&] {
        while (!go) std::this_thread::yield();
        if (thread.Start(&job, &HoldingWorker)) accepted++;
      });
    }
    go = true;
    for (auto& s : starters) s.join();
    EXPECT_EQ(accepted, 1);
    g_release = true;
    ASSERT_TRUE(thread.WaitFor(20000));
    EXPECT_EQ(g_started, 1);
    EXPECT_FALSE(job.busy);
  }
}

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
  EXPECT_EQ(job.result, 1);
}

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

TEST(JobRecord, StartValues) {
  PrinterRDORepType job;
  EXPECT_EQ(job.dailyReportTitle, "RAPORT FISKALNY DOBOWY");
  EXPECT_EQ(job.vatLetter, 'A');
  EXPECT_FALSE(job.busy);
  EXPECT_EQ(job.operation, 0);
  job.SetName(std::string(41, 'x') + "y");
  EXPECT_EQ(job.name, std::string(40, 'x'));
  job.SetPortName(std::string(200, 'c'));
  EXPECT_EQ(job.portName.size(), 127u);
}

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

// ---- The window with jobs ---------------------------------------------------------

class WindowJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
  }
  void TearDown() override { platform::SetPrompt(nullptr); }
  platform::ScriptedPrompt prompt;
};

TEST_F(WindowJobTest, SecondStartIsRefusedWithAMessage) {
  TTakroForm w(false);
  g_release = false;
  ASSERT_TRUE(w.StartJob(&HoldingWorker, [](PrinterRDORepType& j) { j.operation = 2; }));
  EXPECT_FALSE(w.StartJob(&QuickWorker, [](PrinterRDORepType& j) { j.operation = 5; }));
  EXPECT_EQ(w.Job().operation, 2);
  ASSERT_EQ(prompt.Entries().size(), 1u);
  EXPECT_EQ(prompt.Entries()[0].text,
            "Pr\xF3"
            "ba otwarcia juz otwartego w\xB9tku.");
  g_release = true;
  ASSERT_TRUE(WaitIdle(w.Job()));
}

TEST_F(WindowJobTest, ThrowingWorkerLeavesTheWindowUsable) {
  TTakroForm w(false);
  w.show();
  ASSERT_TRUE(w.StartJob(&ThrowingWorker));
  ASSERT_TRUE(WaitIdle(w.Job()));
  EXPECT_EQ(w.Job().result, kJobFailed);
  // "Przerwij" finds no job; the next job starts.
  w.PrzerwijClick();
  ASSERT_EQ(prompt.Entries().size(), 1u);
  EXPECT_EQ(prompt.Entries()[0].text,
            "Nie wykryto uruchomionego procesu odczytu\nRaportu Okresowego lub Kopii "
            "Elektronicznej.");
  ASSERT_TRUE(w.StartJob(&QuickWorker));
  ASSERT_TRUE(WaitIdle(w.Job()));
  EXPECT_EQ(w.Job().result, 1);
  w.LayoutCopyMode();
  EXPECT_EQ(w.LayoutMode(), 2);
}

TEST_F(WindowJobTest, AbortAfterConfirmation) {
  TTakroForm w(false);
  g_release = false;
  ASSERT_TRUE(w.StartJob(&HoldingWorker));
  prompt.QueueAnswer(platform::Answer::No);
  w.PrzerwijClick();
  EXPECT_FALSE(w.Job().abort);
  prompt.QueueAnswer(platform::Answer::Yes);
  w.PrzerwijClick();
  EXPECT_TRUE(w.Job().abort);
  ASSERT_TRUE(WaitIdle(w.Job()));
  EXPECT_EQ(w.Job().result, -512);
}

// A worker that keeps filling the list, reading the window and asking the
// user until told to stop.
std::atomic<int> g_rows{0};
void ChattyWorker(PrinterRDORepType* job) {
  platform::UiWindow* win = job->owner;
  for (int i = 0; !job->abort; ++i) {
    win->ListAddText("ListBox", "wiersz " + std::to_string(i));
    win->ProgressStep("Postep", 1);
    win->SetText("Bajty", std::to_string(i));
    (void)win->ListCount("ListBox");
    if (i % 50 == 0) (void)platform::Prompt().Question("Dalej?", "Pytanie");
    g_rows++;
  }
  // Still writing after the abort, as a slow worker would.
  for (int i = 0; i < 100; ++i) win->ListAddText("ListBox", "koniec");
  job->result = -512;
}

TEST_F(WindowJobTest, ClosingDuringAJobEndsItCleanly) {
  // With the window's own message boxes: a worker's question then waits for
  // the user, and the close must release it.
  platform::SetPrompt(nullptr);
  auto* w = new TTakroForm(true);
  w->show();
  g_rows = 0;
  ASSERT_TRUE(w->StartJob(&ChattyWorker));
  // The worker's first question opens a box that nobody answers; the window
  // is closed from inside that box's event loop.
  bool closed = false;
  QTimer::singleShot(300, w, [&] {
    w->close();
    closed = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return closed; }));
  EXPECT_FALSE(w->Job().busy);
  EXPECT_EQ(w->Job().result, -512);
  delete w;
  // Anything the worker queued for the gone window is dropped safely.
  SpinUntil([] { return false; }, 100);
}

TEST_F(WindowJobTest, DestroyingTheWindowDuringAJobWaitsForIt) {
  auto* w = new TTakroForm(false);
  g_rows = 0;
  ASSERT_TRUE(w->StartJob(&ChattyWorker));
  ASSERT_TRUE(SpinUntil([] { return g_rows > 100; }));
  delete w;  // without a close first
  SpinUntil([] { return false; }, 100);
  SUCCEED();
}

}  // namespace

namespace {

TEST_F(WindowJobTest, CloseLeavesPassThroughOnlyWhenReadingThroughThePrinter) {
  {
    TTakroForm w(false);
    w.show();
    w.close();
    EXPECT_EQ(w.Devices().LeaveRequests(), 0);
  }
  {
    TTakroForm w(false);
    w.show();
    w.Job().viaPrinter = true;
    w.close();
    EXPECT_EQ(w.Devices().LeaveRequests(), 1);
    EXPECT_FALSE(w.Job().viaPrinter);
  }
}

}  // namespace
