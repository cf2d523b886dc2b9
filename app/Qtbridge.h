// The Qt side of the bridge between the code below the windows and the
// windows: every call made off the user-interface thread is queued, in the
// order made, to that thread; calls that return a value wait for it. Made on
// the user-interface thread, a call runs at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Prompt.h"
#include "platform/UiBridge.h"

class QAbstractItemView;

namespace app {

struct Gate;

// True on the thread that runs the windows.
bool OnGuiThread();

// Appends rows to the window's list of that name (the result list or a plain
// list widget) in one insertion; the vector is emptied. Returns the list, or
// null when the window has none. User-interface thread only.
QAbstractItemView* AppendRows(QWidget* form, const std::string& list,
                              std::vector<std::u16string>& rows);

// Everything handed over to the user-interface thread goes through this one
// queue, so the hand-overs of all windows keep the order in which they were
// made.
class UiDispatcher : public QObject {
 public:
  static UiDispatcher* Instance();
  void Post(std::function<void()> op);
  // Queues one row for a list of a window. Rows for the same list that
  // follow one another in the queue travel as one batch and reach the list
  // as one insertion, so a worker's flood of rows costs a few model updates.
  void PostRow(const std::shared_ptr<Gate>& gate, QWidget* form, const std::string& list,
               std::u16string row);
  // Scrolls the list to its last row once the current batch has run.
  void ScrollLater(QAbstractItemView* list);

 protected:
  bool event(QEvent* e) override;

 private:
  struct RowBatch {
    std::shared_ptr<Gate> gate;
    QPointer<QWidget> form;
    std::string list;
    std::vector<std::u16string> rows;
  };
  struct Item {
    std::function<void()> op;
    std::shared_ptr<RowBatch> batch;  // set instead of op for rows
  };

  UiDispatcher() = default;
  void Drain();
  void RunBatch(RowBatch& batch);
  // Posts the drain event unless one is on its way (mutex_ held).
  bool NeedsPost();

  std::mutex mutex_;
  std::deque<Item> queue_;
  bool posted_ = false;
  std::vector<QPointer<QAbstractItemView>> scroll_;
};

// Shared by a window's bridge and the calls still on their way: once closed,
// queued calls do nothing and waiting callers are released.
struct Gate {
  Gate();
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> closing{false};
  void Close();
};

// While the user-interface thread itself waits for the workers to end (the
// program is closing), no worker may wait for it: every call waiting for the
// user-interface thread, through any window, returns its fallback at once,
// and so does every later one until the scope ends.
class WorkerWaitRelease {
 public:
  WorkerWaitRelease();
  ~WorkerWaitRelease();
  WorkerWaitRelease(const WorkerWaitRelease&) = delete;
  WorkerWaitRelease& operator=(const WorkerWaitRelease&) = delete;
  static bool Active();
};

// Runs op on the user-interface thread (at once when already there), unless
// the gate is closed by then.
void RunOnGui(const std::shared_ptr<Gate>& gate, std::function<void()> op);

// Runs op on the user-interface thread and returns its value; fallback when
// the gate closes before it ran.
template <class T>
T CallOnGui(const std::shared_ptr<Gate>& gate, std::function<T()> op, T fallback) {
  if (OnGuiThread()) return gate->closing ? fallback : op();
  if (WorkerWaitRelease::Active()) return fallback;
  struct Slot {
    bool done = false;
    T value{};
  };
  auto slot = std::make_shared<Slot>();
  UiDispatcher::Instance()->Post([gate, slot, op, fallback] {
    T v = gate->closing ? fallback : op();
    std::lock_guard<std::mutex> lock(gate->mutex);
    slot->value = std::move(v);
    slot->done = true;
    gate->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(gate->mutex);
  gate->cv.wait(lock,
                [&] { return slot->done || gate->closing.load() || WorkerWaitRelease::Active(); });
  return slot->done ? slot->value : fallback;
}

// A window as the code below the windows sees it, its controls found by
// their object names.
class QtWindowBridge : public platform::UiWindow {
 public:
  QtWindowBridge(QWidget* form, std::string name);
  ~QtWindowBridge() override;

  // From now on every call does nothing; waiting callers are released.
  void Shutdown();

  std::string Name() const override { return name_; }
  bool HasControl(const std::string& control) override;
  void ListClear(const std::string& list) override;
  void ListAddRow(const std::string& list, const std::u16string& row) override;
  void ListAddText(const std::string& list, const std::string& row) override;
  int ListCount(const std::string& list) override;
  std::vector<std::u16string> ListRows(const std::string& list) override;
  void ListSetRows(const std::string& list, const std::vector<std::u16string>& rows) override;
  void ProgressReset(const std::string& bar) override;
  void ProgressStep(const std::string& bar, int n) override;
  void ProgressSet(const std::string& bar, int position) override;
  void SetText(const std::string& control, const std::string& text) override;
  std::string Text(const std::string& control) override;
  bool Checked(const std::string& control) override;
  void Show() override;
  void Close() override;
  bool IsShowing() override;
  bool RunFileDialog(const std::string& dialog, std::string& fileName) override;

 private:
  // The control of that name (GUI thread only); null when there is none.
  QWidget* Find(const std::string& control) const;
  void Run(std::function<void(QWidget* form)> op);

  QPointer<QWidget> form_;
  std::string name_;
  std::shared_ptr<Gate> gate_;
};

// Message boxes for platform::Prompt(), owned by the main window.
class QtPrompt : public platform::UserPrompt {
 public:
  explicit QtPrompt(QWidget* parent);
  ~QtPrompt() override;
  // From now on questions get the unattended answer and messages are
  // dropped; a box still open is closed (its question gets that answer too).
  void Shutdown();

 protected:
  void DoMessage(const std::string& text, const std::string& caption,
                 platform::MessageKind kind) override;
  platform::Answer DoAsk(const std::string& text, const std::string& caption,
                         platform::Buttons buttons, platform::MessageKind kind) override;

 private:
  QPointer<QWidget> parent_;
  std::shared_ptr<Gate> gate_;
  // The boxes open now (user-interface thread only; nested when a box's own
  // event loop runs the next question).
  std::shared_ptr<std::vector<QPointer<QWidget>>> open_ =
      std::make_shared<std::vector<QPointer<QWidget>>>();
};

// Loads Qt's own Polish texts (the standard buttons and dialogs) into the
// application, once; without them installed Qt's dialogs stay English, and
// the program's own boxes name their buttons themselves.
void InstallPolishTranslations();

// The answer a question gets when nobody can answer it.
platform::Answer UnattendedAnswer(platform::Buttons buttons);

}  // namespace app
