/*
 * Hands calls from worker threads to the user-interface thread and maps a window's controls, found
 * by object name, onto the calls the lower code makes. Every hand-over goes through the one
 * UiDispatcher queue, which a single custom event drains in bounded turns. Rows for the same list
 * merge into batches there. A Gate shared by a bridge and its queued calls decides whether a call
 * still runs. CallOnGui callers sleep on that gate's condition variable until their slot is
 * filled, the gate closes, or a WorkerWaitRelease scope starts. QtPrompt shows message boxes
 * through the same path and gives the unattended answer once closed.
 */
#include "app/Qtbridge.h"
#include "app/Userfolders.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <QTranslator>
#include <set>

#include "app/Resultlist.h"
#include "app/Textedge.h"

namespace app {

namespace {
// The drain event type; posted_ keeps at most one of these in Qt's event queue at a time.
constexpr int kDrainEvent = QEvent::User + 101;
// Calls handled per turn of the event loop, and the time one turn may take,
// so a flood of calls from a worker never starves painting and input.
constexpr int kBatch = 4000;
constexpr qint64 kTurnMs = 25;

// Guards the creation of the dispatcher. The QPointer clears itself if the dispatcher is deleted
// along with its parent application, so a later Instance() makes a new one.
std::mutex g_instanceMutex;
QPointer<UiDispatcher> g_instance;

// Reads the UTF-16 code units as QChars; the QString constructor copies them.
QString QsView(const std::u16string& r) {
  return QString(reinterpret_cast<const QChar*>(r.data()), static_cast<qsizetype>(r.size()));
}

// A list of a window: the result list, or a plain list widget.
QAbstractItemView* FindList(QWidget* form, const std::string& name) {
  // Only a QListWidget or a ResultList counts; any other item view of that name yields null, which
  // every caller treats as no list.
  if (form == nullptr) return nullptr;
  auto* v = form->findChild<QAbstractItemView*>(QString::fromStdString(name));
  if (qobject_cast<QListWidget*>(v) != nullptr || dynamic_cast<ResultList*>(v) != nullptr) return v;
  return nullptr;
}

// A null or other view matches neither cast and is left alone.
void ClearList(QAbstractItemView* v) {
  if (auto* r = dynamic_cast<ResultList*>(v)) r->clear();
  if (auto* w = qobject_cast<QListWidget*>(v)) w->clear();
}

// Gives 0 for no list or a view without a model.
int ListSize(QAbstractItemView* v) { return v && v->model() ? v->model()->rowCount() : 0; }

// For a ResultList this copies the model's rows; for a plain list each item's text is converted;
// anything else gives an empty vector.
std::vector<std::u16string> ListTexts(QAbstractItemView* v) {
  if (auto* r = dynamic_cast<ResultList*>(v)) return r->Model()->Rows();
  std::vector<std::u16string> rows;
  if (auto* w = qobject_cast<QListWidget*>(v)) {
    rows.reserve(static_cast<std::size_t>(w->count()));
    for (int i = 0; i < w->count(); ++i) rows.push_back(U16(w->item(i)->text()));
  }
  return rows;
}

// Moves the bar without painting it at once (a bar paints itself
// synchronously on most moves, which would cost a whole window update per
// step); it is painted with the rest of the window.
void MoveBar(QProgressBar* p, int value) {
  p->setUpdatesEnabled(false);
  p->setValue(value);
  p->setUpdatesEnabled(true);
  p->update();
}

}  // namespace

// Appends rows to the named list (the vector is emptied); the list, or null
// when the window has none.
QAbstractItemView* AppendRows(QWidget* form, const std::string& list,
                              std::vector<std::u16string>& rows) {
  // The rows are cleared even when no list is found, so a batch for a missing list is dropped. A
  // ResultList takes them in one insertion; a plain list gets one addItems call.
  QAbstractItemView* v = FindList(form, list);
  if (auto* r = dynamic_cast<ResultList*>(v)) {
    r->Model()->Append(rows);
  } else if (auto* w = qobject_cast<QListWidget*>(v)) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) items.push_back(QsView(row));
    w->addItems(items);
  }
  rows.clear();
  return v;
}

// False before the application object exists, so such calls are treated as off-thread.
bool OnGuiThread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// The first call creates the dispatcher and moves it to the application's thread, so its event()
// and Drain() run there. Parenting it to the application ties its lifetime to the application's.
UiDispatcher* UiDispatcher::Instance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instance) {
    auto* d = new UiDispatcher();
    if (auto* app = QCoreApplication::instance()) {
      d->moveToThread(app->thread());
      d->setParent(app);
    }
    g_instance = d;
  }
  return g_instance.data();
}

// The first caller after a drain has reset posted_ gets true and posts; later callers see the flag
// and rely on that pending event.
bool UiDispatcher::NeedsPost() {
  if (posted_) return false;
  posted_ = true;
  return true;
}

// The event is posted after the lock is released; the queued op already has its place in order.
void UiDispatcher::Post(std::function<void()> op) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(Item{std::move(op), nullptr});
    post = NeedsPost();
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kDrainEvent)));
}

// Only the last queued item is extended. For example, rows A and B for list "L", then a Post(op),
// then row C give three items: a batch [A, B], op, and a batch [C]. This keeps rows and other
// calls in the order they were made.
void UiDispatcher::PostRow(const std::shared_ptr<Gate>& gate, QWidget* form,
                           const std::string& list, std::u16string row) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty() && queue_.back().batch && queue_.back().batch->gate == gate &&
        queue_.back().batch->form == form && queue_.back().batch->list == list) {
      queue_.back().batch->rows.push_back(std::move(row));
    } else {
      auto batch = std::make_shared<RowBatch>();
      batch->gate = gate;
      batch->form = form;
      batch->list = list;
      batch->rows.push_back(std::move(row));
      queue_.push_back(Item{nullptr, std::move(batch)});
    }
    post = NeedsPost();
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kDrainEvent)));
}

// The linear search keeps each list once, so a list fed by several batches in one turn scrolls
// once.
void UiDispatcher::ScrollLater(QAbstractItemView* list) {
  for (const auto& p : scroll_) {
    if (p == list) return;
  }
  scroll_.emplace_back(list);
}

bool UiDispatcher::event(QEvent* e) {
  if (e->type() == kDrainEvent) {
    Drain();
    return true;
  }
  return QObject::event(e);
}

// Rows for a closed gate or a deleted window (the QPointer is then null) are discarded.
void UiDispatcher::RunBatch(RowBatch& batch) {
  if (batch.gate->closing || !batch.form) return;
  if (QAbstractItemView* view = AppendRows(batch.form, batch.list, batch.rows)) ScrollLater(view);
}

// posted_ is reset before the loop, so a post made while draining, by a worker or by an op itself,
// queues a new drain event. Each item is taken under its own short lock, so workers can keep
// queuing while ops run. One batch counts as one item, however many rows it holds.
void UiDispatcher::Drain() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = false;
  }
  QElapsedTimer turn;
  turn.start();
  for (int i = 0; i < kBatch && turn.elapsed() < kTurnMs; ++i) {
    Item item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      if (item.batch) {
        RunBatch(*item.batch);
      } else {
        item.op();
      }
    } catch (...) {
      // A failing hand-over must not stop the ones behind it.
    }
  }
  // Scrolling happens once per turn, after all batches have run. The vector is moved out and then
  // cleared so that it is in a known empty state.
  auto scroll = std::move(scroll_);
  scroll_.clear();
  for (auto& list : scroll) {
    if (list) list->scrollToBottom();
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Items left by the kBatch or kTurnMs limit are drained by a fresh event, letting painting and
    // input run in between.
    if (!queue_.empty()) post = NeedsPost();
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kDrainEvent)));
}

namespace {

// Built on first use, so a Gate made during static initialisation still finds them.
std::mutex& GateRegistryMutex() {
  static std::mutex m;
  return m;
}
std::set<Gate*>& GateRegistry() {
  static std::set<Gate*> gates;
  return gates;
}
// The number of live WorkerWaitRelease scopes; nested scopes keep it above zero until the last one
// ends.
std::atomic<int> g_waitReleases{0};

}  // namespace

// Registered so that a WorkerWaitRelease can wake every waiter on every gate.
Gate::Gate() {
  std::lock_guard<std::mutex> lock(GateRegistryMutex());
  GateRegistry().insert(this);
}

Gate::~Gate() {
  std::lock_guard<std::mutex> lock(GateRegistryMutex());
  GateRegistry().erase(this);
}

// The count is raised before waking, so each woken waiter's predicate already sees Active() as
// true. The registry lock is held during the loop, so no gate can be destroyed mid-iteration.
WorkerWaitRelease::WorkerWaitRelease() {
  g_waitReleases.fetch_add(1);
  std::lock_guard<std::mutex> lock(GateRegistryMutex());
  for (Gate* gate : GateRegistry()) {
    // Taken so that a caller between its test and its wait cannot miss this.
    std::lock_guard<std::mutex> gateLock(gate->mutex);
    gate->cv.notify_all();
  }
}

WorkerWaitRelease::~WorkerWaitRelease() { g_waitReleases.fetch_sub(1); }

bool WorkerWaitRelease::Active() { return g_waitReleases.load() > 0; }

// closing is set under the gate's mutex, so a CallOnGui caller cannot test its predicate, miss the
// change, and then sleep forever.
void Gate::Close() {
  std::lock_guard<std::mutex> lock(mutex);
  closing = true;
  cv.notify_all();
}

// The gate is tested twice: here, and again when the queued op runs, since it may close in
// between.
void RunOnGui(const std::shared_ptr<Gate>& gate, std::function<void()> op) {
  if (gate->closing) return;
  if (OnGuiThread()) {
    op();
    return;
  }
  UiDispatcher::Instance()->Post([gate, op = std::move(op)] {
    if (!gate->closing) op();
  });
}

// ---- QtWindowBridge ---------------------------------------------------------

QtWindowBridge::QtWindowBridge(QWidget* form, std::string name)
    : form_(form), name_(std::move(name)), gate_(std::make_shared<Gate>()) {
  UiDispatcher::Instance();  // made on the user-interface thread
}

// Queued calls hold the gate through their own shared_ptr, so they still see it closed after the
// bridge is gone.
QtWindowBridge::~QtWindowBridge() { Shutdown(); }

void QtWindowBridge::Shutdown() { gate_->Close(); }

QWidget* QtWindowBridge::Find(const std::string& control) const {
  if (!form_) return nullptr;
  return form_->findChild<QWidget*>(QString::fromStdString(control));
}

// The window is held by a QPointer, so op is skipped if the window is deleted before the queued
// call runs.
void QtWindowBridge::Run(std::function<void(QWidget* form)> op) {
  QPointer<QWidget> form = form_;
  RunOnGui(gate_, [form, op = std::move(op)] {
    if (form) op(form.data());
  });
}

bool QtWindowBridge::HasControl(const std::string& control) {
  return CallOnGui<bool>(
      gate_, [this, control] { return Find(control) != nullptr; }, false);
}

void QtWindowBridge::ListClear(const std::string& list) {
  Run([list](QWidget* form) { ClearList(FindList(form, list)); });
}

// Off the user-interface thread the row goes through PostRow to be batched and scrolled at the end
// of the drain. On it, the row is appended and the list scrolled at once.
void QtWindowBridge::ListAddRow(const std::string& list, const std::u16string& row) {
  if (gate_->closing) return;
  if (!OnGuiThread()) {
    UiDispatcher::Instance()->PostRow(gate_, form_.data(), list, row);
    return;
  }
  std::vector<std::u16string> rows{row};
  if (QAbstractItemView* v = AppendRows(form_.data(), list, rows)) v->scrollToBottom();
}

void QtWindowBridge::ListAddText(const std::string& list, const std::string& row) {
  ListAddRow(list, U16(Qs(row)));
}

int QtWindowBridge::ListCount(const std::string& list) {
  return CallOnGui<int>(
      gate_, [this, list] { return ListSize(FindList(form_.data(), list)); }, 0);
}

std::vector<std::u16string> QtWindowBridge::ListRows(const std::string& list) {
  return CallOnGui<std::vector<std::u16string>>(
      gate_, [this, list] { return ListTexts(FindList(form_.data(), list)); }, {});
}

// A ResultList gets a single model reset. A plain list is cleared and refilled from a copy,
// because AppendRows empties its vector and the captured rows are const.
void QtWindowBridge::ListSetRows(const std::string& list, const std::vector<std::u16string>& rows) {
  Run([list, rows](QWidget* form) {
    QAbstractItemView* v = FindList(form, list);
    if (auto* r = dynamic_cast<ResultList*>(v)) {
      r->Model()->SetRows(rows);
      return;
    }
    ClearList(v);
    std::vector<std::u16string> copy = rows;
    AppendRows(form, list, copy);
  });
}

// The bar is shown in case it was hidden, then set to its minimum.
void QtWindowBridge::ProgressReset(const std::string& bar) {
  Run([bar](QWidget* form) {
    if (auto* p = form->findChild<QProgressBar*>(QString::fromStdString(bar))) {
      p->setVisible(true);
      MoveBar(p, p->minimum());
    }
  });
}

// The bar wraps when full. For example, with range 0..100 and n 10: a value of 95 becomes 100, and
// the next step brings it back to 0.
void QtWindowBridge::ProgressStep(const std::string& bar, int n) {
  Run([bar, n](QWidget* form) {
    if (auto* p = form->findChild<QProgressBar*>(QString::fromStdString(bar))) {
      MoveBar(p,
              p->value() >= p->maximum() ? p->minimum() : std::min(p->maximum(), p->value() + n));
    }
  });
}

void QtWindowBridge::ProgressSet(const std::string& bar, int position) {
  Run([bar, position](QWidget* form) {
    if (auto* p = form->findChild<QProgressBar*>(QString::fromStdString(bar))) {
      MoveBar(p, std::clamp(position, p->minimum(), p->maximum()));
    }
  });
}

// The bridge's name is copied into the lambda so that the lambda does not reach into the bridge.
// Either that name or the form's object name sets the window title. For a fixed combo box,
// findText gives -1 for unknown text, which leaves no item current. Other widget types are
// ignored.
void QtWindowBridge::SetText(const std::string& control, const std::string& text) {
  const std::string own = name_;
  Run([control, text, own](QWidget* form) {
    const QString t = Qs(text);
    if (control == own || form->objectName() == QString::fromStdString(control)) {
      form->setWindowTitle(t);
      return;
    }
    QWidget* w = form->findChild<QWidget*>(QString::fromStdString(control));
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(t);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(t);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->setText(t);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (c->isEditable()) {
        c->setEditText(t);
      } else {
        c->setCurrentIndex(c->findText(t));
      }
    }
  });
}

// Only the bridge's own name, not the form's object name, reads the title. An unknown control or
// type gives an empty string, and so does a closed gate.
std::string QtWindowBridge::Text(const std::string& control) {
  return CallOnGui<std::string>(gate_,
                                [this, control]() -> std::string {
                                  if (!form_) return {};
                                  if (control == name_) return Cp(form_->windowTitle());
                                  QWidget* w = Find(control);
                                  if (auto* e = qobject_cast<QLineEdit*>(w)) return Cp(e->text());
                                  if (auto* l = qobject_cast<QLabel*>(w)) return Cp(l->text());
                                  if (auto* b = qobject_cast<QAbstractButton*>(w))
                                    return Cp(b->text());
                                  if (auto* c = qobject_cast<QComboBox*>(w))
                                    return Cp(c->currentText());
                                  return {};
                                },
                                {});
}

// A missing control or one that is not a button reads as unchecked.
bool QtWindowBridge::Checked(const std::string& control) {
  return CallOnGui<bool>(
      gate_,
      [this, control] {
        auto* b = qobject_cast<QAbstractButton*>(Find(control));
        return b != nullptr && b->isChecked();
      },
      false);
}

void QtWindowBridge::Show() {
  Run([](QWidget* form) {
    form->show();
    form->raise();
  });
}

void QtWindowBridge::Close() {
  Run([](QWidget* form) { form->close(); });
}

bool QtWindowBridge::IsShowing() {
  return CallOnGui<bool>(
      gate_, [this] { return form_ && form_->isVisible(); }, false);
}

// fileName is both the proposed name and the result. It is left unchanged, and false returned,
// when the dialog is cancelled (empty name) or the gate is closed (empty fallback). A dialog name
// beginning with "OpenDialog" opens the open dialog; any other name opens the save dialog.
bool QtWindowBridge::RunFileDialog(const std::string& dialog, std::string& fileName) {
  const std::string start = fileName;
  std::string chosen =
      CallOnGui<std::string>(gate_,
                             [this, dialog, start]() -> std::string {
                               // A bare name is proposed in the user's files
                               // folder, not wherever the program was started.
                               QString from = QString::fromUtf8(start.c_str());
                               if (!from.isEmpty() && !from.contains('/'))
                                 from = UserFilesFolder() + from;
                               QString name;
                               if (dialog.rfind("OpenDialog", 0) == 0) {
                                 name = QFileDialog::getOpenFileName(form_, QString(), from);
                               } else {
                                 name = QFileDialog::getSaveFileName(form_, QString(), from);
                               }
                               return name.toStdString();
                             },
                             {});
  if (chosen.empty()) return false;
  fileName = chosen;
  return true;
}

// ---- QtPrompt -----------------------------------------------------------------

platform::Answer UnattendedAnswer(platform::Buttons buttons) {
  // Ok gives Ok, OkCancel gives Cancel, and both Yes/No kinds, or any other value, give No.
  switch (buttons) {
    case platform::Buttons::Ok:
      return platform::Answer::Ok;
    case platform::Buttons::OkCancel:
      return platform::Answer::Cancel;
    case platform::Buttons::YesNo:
    case platform::Buttons::YesNoCancel:
      break;
  }
  return platform::Answer::No;
}

namespace {

QMessageBox::Icon IconOf(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::Information:
      return QMessageBox::Information;
    case platform::MessageKind::Warning:
      return QMessageBox::Warning;
    case platform::MessageKind::Error:
      return QMessageBox::Critical;
    case platform::MessageKind::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(platform::Buttons b) {
  switch (b) {
    case platform::Buttons::Ok:
      return QMessageBox::Ok;
    case platform::Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case platform::Buttons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// Any button other than Yes, No or Cancel, Ok included, maps to Ok.
platform::Answer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return platform::Answer::Yes;
    case QMessageBox::No:
      return platform::Answer::No;
    case QMessageBox::Cancel:
      return platform::Answer::Cancel;
    default:
      return platform::Answer::Ok;
  }
}

// The boxes speak Polish whether or not Qt's own translations are installed.
void NameButtons(QMessageBox& box) {
  // box.button() is null for buttons the box lacks, so only the shown buttons are renamed.
  const struct {
    QMessageBox::StandardButton button;
    const char16_t* text;
  } names[] = {{QMessageBox::Yes, u"Tak"},
               {QMessageBox::No, u"Nie"},
               {QMessageBox::Cancel, u"Anuluj"},
               {QMessageBox::Ok, u"OK"}};
  for (const auto& n : names) {
    if (QAbstractButton* b = box.button(n.button)) b->setText(QString::fromUtf16(n.text));
  }
}

// Windows message texts break lines with CR, LF or both.
QString BoxText(const std::string& text) {
  QString t = Qs(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  return t;
}

}  // namespace

// installed is set before loading, so a failed load is not retried. The translator is parented to
// the application, and deleted here if loading fails.
void InstallPolishTranslations() {
  static bool installed = false;
  if (installed || QCoreApplication::instance() == nullptr) return;
  installed = true;
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (qt->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"),
               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  } else {
    delete qt;
  }
}

QtPrompt::QtPrompt(QWidget* parent) : parent_(parent), gate_(std::make_shared<Gate>()) {
  UiDispatcher::Instance();
}

QtPrompt::~QtPrompt() { Shutdown(); }

// On the user-interface thread, each open box is ended with Cancel so its exec() returns. DoAsk
// then sees the closed gate and returns the fallback. Off that thread open_ is left alone, since
// only the user-interface thread uses it.
void QtPrompt::Shutdown() {
  gate_->Close();
  if (!OnGuiThread()) return;
  for (auto& box : *open_) {
    if (auto* b = qobject_cast<QMessageBox*>(box.data())) b->done(QMessageBox::Cancel);
  }
}

// A message is a question with only Ok, and its answer is ignored.
void QtPrompt::DoMessage(const std::string& text, const std::string& caption,
                         platform::MessageKind kind) {
  DoAsk(text, caption, platform::Buttons::Ok, kind);
}

// Everything the lambda needs is copied, open_ as a shared_ptr, so the lambda never touches the
// prompt object. exec() runs an event loop that may drain another DoAsk. Boxes are therefore
// pushed before exec() and popped after, last in first out.
platform::Answer QtPrompt::DoAsk(const std::string& text, const std::string& caption,
                                 platform::Buttons buttons, platform::MessageKind kind) {
  const platform::Answer fallback = UnattendedAnswer(buttons);
  QPointer<QWidget> parent = parent_;
  std::shared_ptr<Gate> gate = gate_;
  auto open = open_;
  return CallOnGui<platform::Answer>(
      gate_,
      [open, gate, parent, text, caption, buttons, kind, fallback] {
        QMessageBox box(IconOf(kind), Qs(caption), BoxText(text), ButtonsOf(buttons),
                        parent.data());
        NameButtons(box);
        open->emplace_back(&box);
        const int button = box.exec();
        open->pop_back();
        return gate->closing ? fallback : AnswerOf(button);
      },
      fallback);
}

}  // namespace app
