// The hand-over from worker threads to the windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/Qtbridge.h"
#include "app/Resultlist.h"
#include "app/Textedge.h"
#include "app/Waitform.h"
#include "platform/Clock.h"
#include "platform/UiBridge.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Qtapp.h"
#include "tests/support/Tempworkdir.h"

namespace {

// A small window with the controls the workers use.
struct Form {
  // EnsureQtApp runs before any widget is made. The three controls are children of w, so the
  // unique_ptr w deletes them. The tests reach each control through the bridge by the object names
  // set here, such as "ListBox".
  Form() {
    EnsureQtApp();
    w = std::make_unique<QWidget>();
    w->setObjectName("TestForm");
    list = new QListWidget(w.get());
    list->setObjectName("ListBox");
    edit = new QLineEdit(w.get());
    edit->setObjectName("EFiskalny");
    bar = new QProgressBar(w.get());
    bar->setObjectName("Postep");
    // The maximum of 3 is what ProgressWrapsAtItsMaximum steps up to and then past.
    bar->setRange(0, 3);
    bridge = std::make_shared<app::QtWindowBridge>(w.get(), "TestForm");
  }
  std::unique_ptr<QWidget> w;
  // These are owned by w and valid only while w lives.
  QListWidget* list;
  QLineEdit* edit;
  QProgressBar* bar;
  std::shared_ptr<app::QtWindowBridge> bridge;
};

// Copies each item's text in row order, so a whole list can be compared at once.
QStringList Rows(QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// A file proposed by its bare name ("RD_0007.txt") is proposed in the
// user's files folder; a name with a folder stays where it is.
TEST(Bridge, ABareFileNameIsProposedInTheUsersFiles) {
  testsupport::TempWorkDir work;
  // Both target folders are made before the dialog is accepted, so each proposal points into a
  // folder that exists.
  std::filesystem::create_directories(work.UserFiles());
  std::filesystem::create_directories(work.Path() / "inny");
  Form f;
  const struct {
    std::string proposed;
    std::filesystem::path expected;
  } cases[] = {
      {"RD_0007.txt", work.UserFiles() / "RD_0007.txt"},
      {(work.Path() / "inny" / "RD_0008.txt").string(), work.Path() / "inny" / "RD_0008.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    // The handler is armed for the next file dialog only. DontConfirmOverwrite keeps Qt from
    // raising a second question if the file already exists.
    OnNextDialog<QFileDialog>([](QFileDialog* d) {
      d->setOption(QFileDialog::DontConfirmOverwrite);
      static_cast<QDialog*>(d)->accept();
    });
    std::string name = c.proposed;
    // name is both input and output: it goes in as the proposal and comes back as the chosen path.
    // A bare name comes back under UserFiles; a path with a folder comes back unchanged.
    ASSERT_TRUE(f.bridge->RunFileDialog("SaveDialog1", name));
    EXPECT_EQ(name, c.expected.string());
  }
}

TEST(Bridge, WorkerCallsArriveInTheOrderMade) {
  Form f;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    platform::UiWindow* b = f.bridge.get();
    // "stary" is added and then cleared. If the clear overtook the add, a stray row would remain
    // and the count would reach 10002 instead of 10001.
    b->ListAddText("ListBox", "stary");
    b->ListClear("ListBox");
    for (int i = 0; i < 10000; ++i) {
      b->ListAddText("ListBox", std::to_string(i));
      // Fires at i = 0, 1000, …, 9000: ten text writes mixed into the same stream as the list
      // rows.
      if (i % 1000 == 0) b->SetText("EFiskalny", "krok " + std::to_string(i));
    }
    b->ListAddText("ListBox",
                   "\xA3\xF3"
                   "d\x9F");  // Windows-1250 "Łódź"
    b->SetText("EFiskalny", "koniec");
    done = true;
  });
  // done alone is not enough, because the worker's calls may still be queued. The list needs 10000
  // numbered rows plus the text row, and the line edit must show the last text sent.
  ASSERT_TRUE(
      SpinUntil([&] { return done && f.list->count() == 10001 && f.edit->text() == "koniec"; }));
  worker.join();
  const QStringList rows = Rows(f.list);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rows[i], QString::number(i));
  // The row was sent as Windows-1250 bytes and arrives in the list as Unicode text.
  EXPECT_EQ(rows.last(), QString::fromUtf8("\u0141\u00f3d\u017a"));
}

TEST(Bridge, ReadsFromAWorkerSeeTheEarlierWrites) {
  Form f;
  std::atomic<bool> done{false};
  int count = -1;
  std::string text;
  std::thread worker([&] {
    platform::UiWindow* b = f.bridge.get();
    b->ListAddText("ListBox", "a");
    b->ListAddText("ListBox", "b");
    b->SetText("EFiskalny", "tryb fiskalny");
    // ListCount and Text return values, so the worker waits for the window thread. Counting 2
    // shows the reads did not overtake the three writes queued before them.
    count = b->ListCount("ListBox");
    text = b->Text("EFiskalny");
    done = true;
  });
  // The worker's reads wait on the window thread, so events must be run here before it can finish.
  ASSERT_TRUE(SpinUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(text, "tryb fiskalny");
}

TEST(Bridge, OnTheWindowThreadCallsRunAtOnce) {
  Form f;
  platform::UiWindow* b = f.bridge.get();
  b->ListAddText("ListBox", "x");
  b->SetText("EFiskalny", "y");
  // No event processing in between.
  EXPECT_EQ(b->ListCount("ListBox"), 1);
  EXPECT_EQ(b->Text("EFiskalny"), "y");
  // "Postep" is an object name set in Form; "EEkran" belongs to no control.
  EXPECT_TRUE(b->HasControl("Postep"));
  EXPECT_FALSE(b->HasControl("EEkran"));
}

TEST(Bridge, ProgressWrapsAtItsMaximum) {
  Form f;
  platform::UiWindow* b = f.bridge.get();
  // After the reset, three steps of 1 reach the maximum of 3. The fourth step wraps the bar to 0
  // instead of holding it at 3.
  b->ProgressReset("Postep");
  for (int i = 0; i < 3; ++i) b->ProgressStep("Postep", 1);
  EXPECT_EQ(f.bar->value(), 3);
  b->ProgressStep("Postep", 1);
  EXPECT_EQ(f.bar->value(), 0);
}

TEST(Bridge, ShutdownReleasesAWaitingWorker) {
  Form f;
  std::atomic<bool> done{false};
  std::string text = "unchanged";
  // The edit holds "x", so an empty result shows the read was dropped rather than answered.
  f.edit->setText("x");
  std::thread worker([&] {
    text = f.bridge->Text("EFiskalny");  // nobody runs the window's events
    f.bridge->ListAddText("ListBox", "after");
    done = true;
  });
  // No events run during these 50 ms, so the worker stays blocked inside Text.
  platform::Clock::Sleep(50);
  EXPECT_FALSE(done);
  f.bridge->Shutdown();
  worker.join();
  EXPECT_EQ(text, "");
  // Even after the queued calls run, the row the worker sent after its released read never reaches
  // the list.
  ASSERT_TRUE(RunQueuedWindowCalls());
  EXPECT_EQ(f.list->count(), 0);
}

// Answers the box that is open now with the given button.
void AnswerBoxLater(QMessageBox::StandardButton button, std::atomic<bool>* workerWent,
                    bool* wentEarly) {
  // If no modal box is open yet, the timer rearms itself through a fresh single shot after another
  // 100 ms. Each retry is a new timer, not a deeper call.
  QTimer::singleShot(100, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      AnswerBoxLater(button, workerWent, wentEarly);
      return;
    }
    // Records whether the worker went on before the box was answered. workerWent is null when the
    // question is asked on the window thread.
    if (workerWent && *workerWent) *wentEarly = true;
    box->button(button)->click();
  });
}

TEST(Bridge, WorkerQuestionWaitsForTheAnswer) {
  EnsureQtApp();
  QWidget parent;
  app::QtPrompt prompt(&parent);
  std::atomic<bool> went{false};
  bool wentEarly = false;
  platform::Answer answer = platform::Answer::Ok;
  std::thread worker([&] {
    // Ask blocks this thread until the box, shown on the window thread, is answered.
    answer = prompt.Ask("Czy przej\x9C\xE6 dalej?", "Pytanie");
    went = true;
  });
  // The timer is armed on this thread and fires while SpinUntil runs events.
  AnswerBoxLater(QMessageBox::Yes, &went, &wentEarly);
  ASSERT_TRUE(SpinUntil([&] { return went.load(); }));
  worker.join();
  EXPECT_FALSE(wentEarly);
  EXPECT_EQ(answer, platform::Answer::Yes);
}

TEST(Bridge, QuestionOnTheWindowThreadRunsDirectly) {
  EnsureQtApp();
  QWidget parent;
  app::QtPrompt prompt(&parent);
  // The timer is armed before Ask because the box's own modal loop is what fires it. Armed later,
  // it would only run after Ask had already returned.
  AnswerBoxLater(QMessageBox::No, nullptr, nullptr);
  EXPECT_EQ(prompt.Ask("Pytanie?", "Tytu\xB3"), platform::Answer::No);
}

TEST(Bridge, ClosedPromptGivesTheUnattendedAnswer) {
  EnsureQtApp();
  QWidget parent;
  app::QtPrompt prompt(&parent);
  prompt.Shutdown();
  // Starts as Yes, so a No can only come from Ask.
  platform::Answer a = platform::Answer::Yes;
  std::thread worker([&] { a = prompt.Ask("?", "?"); });
  worker.join();
  EXPECT_EQ(a, platform::Answer::No);
  // After Shutdown, no box is shown. The default buttons give No, and OkCancel gives Cancel.
  EXPECT_EQ(prompt.Ask("?", "?", platform::Buttons::OkCancel), platform::Answer::Cancel);
}

TEST(Bridge, WindowsByNameAndTheWaitNotice) {
  EnsureQtApp();
  TWaitForm wait;
  platform::RegisterWindow(std::make_shared<app::QtWindowBridge>(&wait, "WaitForm"));
  ASSERT_NE(platform::FindWindow("WaitForm"), nullptr);
  EXPECT_EQ(platform::FindWindow("NoSuchForm"), nullptr);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    platform::ShowWaitWindow();
    done = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return done && wait.isVisible(); }));
  worker.join();
  EXPECT_TRUE(platform::WaitWindowShowing());
  // The spot chosen by the first show.
  const QPoint placed = wait.pos();
  wait.move(5, 5);
  platform::ShowWaitWindow();  // already showing: not placed again
  EXPECT_EQ(wait.pos(), QPoint(5, 5));
  platform::CloseWaitWindow();
  EXPECT_FALSE(wait.isVisible());
  // Once closed, a new show places the window again: it returns to the first spot, and the move to
  // (5, 5) is undone.
  platform::ShowWaitWindow();
  EXPECT_EQ(wait.pos(), placed);
  platform::CloseWaitWindow();
  // The registered bridge points at the local wait, so it is removed before wait goes out of
  // scope.
  platform::UnregisterWindow("WaitForm");
  EXPECT_EQ(platform::FindWindow("WaitForm"), nullptr);
}

}  // namespace

namespace {

TEST(Bridge, AWorkersRowsReachTheResultListInBatchesAndInOrder) {
  EnsureQtApp();
  QWidget w;
  auto* list = new app::ResultList(&w);
  list->setObjectName("ListBox");
  auto* bar = new QProgressBar(&w);
  bar->setObjectName("Postep");
  auto bridge = std::make_shared<app::QtWindowBridge>(&w, "TestForm");
  int insertions = 0;
  // Each rowsInserted signal is one batch reaching the model.
  QObject::connect(list->Model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
  std::atomic<bool> done{false};
  std::thread worker([&] {
    platform::UiWindow* b = bridge.get();
    for (int i = 0; i < 500; ++i) b->ListAddText("ListBox", "stary");
    b->ListClear("ListBox");
    for (int i = 0; i < 20000; ++i) {
      b->ListAddText("ListBox", std::to_string(i));
      // Fires when i % 51 == 50, about 392 times over the 20000 rows. This gives the progress
      // steps that split the rows into batches.
      if (i % 51 == 50) b->ProgressStep("Postep", 1);
    }
    done = true;
  });
  // The worker never waits for the window: everything it sent is queued
  // once it has ended, and only then does the window take it.
  worker.join();
  ASSERT_TRUE(done);
  ASSERT_TRUE(SpinUntil([&] { return list->count() == 20000; }));
  const QStringList rows = list->texts();
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(rows[i], QString::number(i));
  // Rows queued between two progress steps reach the list together.
  EXPECT_LT(insertions, 20000 / 4);
  bridge->Shutdown();
}

}  // namespace
