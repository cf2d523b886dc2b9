#include "app/Qtbridge.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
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

#include "app/Textedge.h"

namespace app {

namespace {
constexpr int kDrainEvent = QEvent::User + 101;
// Calls handled per turn of the event loop, so a flood of rows from a worker
// never starves painting and input.
constexpr int kBatch = 4000;

std::mutex g_instanceMutex;
QPointer<UiDispatcher> g_instance;
}  // namespace

bool OnGuiThread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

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

void UiDispatcher::Post(std::function<void()> op) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(op));
    if (!posted_) posted_ = post = true;
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kDrainEvent)));
}

void UiDispatcher::ScrollLater(QListWidget* list) {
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

void UiDispatcher::Drain() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = false;
  }
  for (int i = 0; i < kBatch; ++i) {
    std::function<void()> op;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      op = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      op();
    } catch (...) {
      // A failing hand-over must not stop the ones behind it.
    }
  }
  auto scroll = std::move(scroll_);
  scroll_.clear();
  for (auto& list : scroll) {
    if (list) list->scrollToBottom();
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty() && !posted_) posted_ = post = true;
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kDrainEvent)));
}

void Gate::Close() {
  std::lock_guard<std::mutex> lock(mutex);
  closing = true;
  cv.notify_all();
}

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

QtWindowBridge::~QtWindowBridge() { Shutdown(); }

void QtWindowBridge::Shutdown() { gate_->Close(); }

QWidget* QtWindowBridge::Find(const std::string& control) const {
  if (!form_) return nullptr;
  return form_->findChild<QWidget*>(QString::fromStdString(control));
}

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
  Run([list](QWidget* form) {
    if (auto* w = form->findChild<QListWidget*>(QString::fromStdString(list))) w->clear();
  });
}

void QtWindowBridge::ListAddRow(const std::string& list, const std::u16string& row) {
  const bool direct = OnGuiThread();
  Run([list, row, direct](QWidget* form) {
    auto* w = form->findChild<QListWidget*>(QString::fromStdString(list));
    if (!w) return;
    w->addItem(Qs(row));
    if (direct) {
      w->scrollToBottom();
    } else {
      UiDispatcher::Instance()->ScrollLater(w);
    }
  });
}

void QtWindowBridge::ListAddText(const std::string& list, const std::string& row) {
  ListAddRow(list, U16(Qs(row)));
}

int QtWindowBridge::ListCount(const std::string& list) {
  return CallOnGui<int>(
      gate_,
      [this, list] {
        auto* w = form_ ? form_->findChild<QListWidget*>(QString::fromStdString(list)) : nullptr;
        return w ? w->count() : 0;
      },
      0);
}

std::vector<std::u16string> QtWindowBridge::ListRows(const std::string& list) {
  return CallOnGui<std::vector<std::u16string>>(
      gate_,
      [this, list] {
        std::vector<std::u16string> rows;
        auto* w = form_ ? form_->findChild<QListWidget*>(QString::fromStdString(list)) : nullptr;
        if (w) {
          rows.reserve(static_cast<std::size_t>(w->count()));
          for (int i = 0; i < w->count(); ++i) rows.push_back(U16(w->item(i)->text()));
        }
        return rows;
      },
      {});
}

void QtWindowBridge::ListSetRows(const std::string& list, const std::vector<std::u16string>& rows) {
  Run([list, rows](QWidget* form) {
    auto* w = form->findChild<QListWidget*>(QString::fromStdString(list));
    if (!w) return;
    QStringList items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) items.push_back(Qs(r));
    w->clear();
    w->addItems(items);
  });
}

void QtWindowBridge::ProgressReset(const std::string& bar) {
  Run([bar](QWidget* form) {
    if (auto* p = form->findChild<QProgressBar*>(QString::fromStdString(bar))) {
      p->setVisible(true);
      p->setValue(p->minimum());
    }
  });
}

void QtWindowBridge::ProgressStep(const std::string& bar, int n) {
  Run([bar, n](QWidget* form) {
    if (auto* p = form->findChild<QProgressBar*>(QString::fromStdString(bar))) {
      if (p->value() >= p->maximum()) {
        p->setValue(p->minimum());
      } else {
        p->setValue(std::min(p->maximum(), p->value() + n));
      }
    }
  });
}

void QtWindowBridge::ProgressSet(const std::string& bar, int position) {
  Run([bar, position](QWidget* form) {
    if (auto* p = form->findChild<QProgressBar*>(QString::fromStdString(bar))) {
      p->setValue(std::clamp(position, p->minimum(), p->maximum()));
    }
  });
}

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

bool QtWindowBridge::RunFileDialog(const std::string& dialog, std::string& fileName) {
  const std::string start = fileName;
  std::string chosen =
      CallOnGui<std::string>(gate_,
                             [this, dialog, start]() -> std::string {
                               const QString from = QString::fromUtf8(start.c_str());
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

void QtPrompt::Shutdown() {
  gate_->Close();
  if (!OnGuiThread()) return;
  for (auto& box : *open_) {
    if (auto* b = qobject_cast<QMessageBox*>(box.data())) b->done(QMessageBox::Cancel);
  }
}

void QtPrompt::DoMessage(const std::string& text, const std::string& caption,
                         platform::MessageKind kind) {
  DoAsk(text, caption, platform::Buttons::Ok, kind);
}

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
