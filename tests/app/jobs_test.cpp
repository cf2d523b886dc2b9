// The window's life with a running job.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/Maindevices.h"
#include "app/Takro_main.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/support/Testworkers.h"

namespace {

using testsupport::g_release;
using testsupport::g_started;
using testsupport::HoldingWorker;
using testsupport::QuickWorker;
using testsupport::ThrowingWorker;

bool WaitIdle(PrinterRDORepType& job) {
  const auto end = platform::Clock::MonotonicMs() + 20000;
  while (job.busy) {
    if (platform::Clock::MonotonicMs() > end) return false;
    platform::Clock::Sleep(1);
  }
  return true;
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
  prompt.ClearEntries();  // what the first show's device search said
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
std::atomic<bool> g_chattyEnded{false};
void ChattyWorker(PrinterRDORepType* job) {
  g_chattyEnded = false;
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
  g_chattyEnded = true;
}

// Delivers everything already queued for the window thread.
void DeliverQueued() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

TEST_F(WindowJobTest, ClosingDuringAJobEndsItCleanly) {
  // With the window's own message boxes: a worker's question then waits for
  // the user, and the close must release it.
  platform::SetPrompt(nullptr);
  auto* w = new TTakroForm(true);
  // The first show's port list and device search find nothing here; what
  // they say goes to a scripted prompt, not to boxes nobody answers.
  platform::UserPrompt* own = &platform::Prompt();
  platform::ScriptedPrompt quiet;
  platform::SetPrompt(&quiet);
  w->show();
  platform::SetPrompt(own);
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
  EXPECT_TRUE(g_chattyEnded);
  EXPECT_FALSE(w->Job().busy);
  EXPECT_EQ(w->Job().result, -512);
  delete w;
  // Anything the worker queued for the gone window is dropped safely.
  DeliverQueued();
}

TEST_F(WindowJobTest, DestroyingTheWindowDuringAJobWaitsForIt) {
  auto* w = new TTakroForm(false);
  g_rows = 0;
  ASSERT_TRUE(w->StartJob(&ChattyWorker));
  ASSERT_TRUE(SpinUntil([] { return g_rows > 100; }));
  delete w;  // without a close first
  // The worker was stopped and had ended before the window went.
  EXPECT_TRUE(g_chattyEnded);
  const int rows = g_rows;
  // What it queued for the gone window is dropped safely, and nothing more comes.
  DeliverQueued();
  EXPECT_EQ(g_rows, rows);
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
