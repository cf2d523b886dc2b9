// Answers the next modal dialog of a type as a user would: once it shows,
// the action runs on it (choose, then accept or reject).
//
// The driver keeps watching until the dialog it answered has closed. A
// dialog that refuses the answer, or a box it raises on top, fails the
// running test with what is showing and is closed, so a test never waits
// for ever on a window nobody will answer.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace dialogdriver {

// Long enough for any dialog on a loaded machine; only a refused answer
// or a dialog that never comes reaches it.
inline constexpr qint64 kAnswerDeadlineMs = 30000;
inline constexpr qint64 kShowDeadlineMs = 120000;

// The class, caption and texts of a window, for a failure message.
inline std::string Describe(QWidget* w) {
  if (w == nullptr) return "nothing";
  QString out = QString::fromLatin1(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"";
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    out += ": " + box->text();
    if (!box->informativeText().isEmpty()) out += " / " + box->informativeText();
  } else {
    for (auto* label : w->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) out += " [" + label->text() + "]";
    }
    for (auto* edit : w->findChildren<QLineEdit*>()) {
      if (edit->isVisible()) out += " \"" + edit->text() + "\"";
    }
  }
  return out.toStdString();
}

// Closes a modal window nobody answered: its escape or reject path.
inline void Dismiss(QWidget* w) {
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    if (box->escapeButton() != nullptr) {
      box->escapeButton()->click();
      return;
    }
  }
  if (auto* d = qobject_cast<QDialog*>(w)) {
    d->reject();
    if (d->isVisible()) d->done(QDialog::Rejected);
    return;
  }
  w->close();
}

// Chooses a file in Qt's file dialog as a user does: goes to its folder
// and types its whole path into the name field, then accepts. Typing
// matters: the dialog fills the name field from a selection only while the
// field has no focus, and the window gets focus whenever the desktop gets
// round to activating it.
inline void ChooseFile(QFileDialog* d, const QString& path) {
  d->selectFile(path);
  if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
  static_cast<QDialog*>(d)->accept();
}

}  // namespace dialogdriver

template <class Dialog>
void OnNextDialog(std::function<void(Dialog*)> action) {
  using namespace dialogdriver;
  enum class Phase { kWaiting, kActing, kClosing, kDone };
  struct State {
    Phase phase = Phase::kWaiting;
    QPointer<Dialog> answered;
    QElapsedTimer clock;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  };
  auto state = std::make_shared<State>();
  state->clock.start();
  auto* timer = new QTimer;
  timer->setInterval(5);
  auto finish = [timer, state] {
    state->phase = Phase::kDone;
    timer->stop();
    timer->deleteLater();
  };
  QObject::connect(timer, &QTimer::timeout, [state, action, finish] {
    QWidget* modal = QApplication::activeModalWidget();
    // A driver whose dialog never came ends with its test: it must not
    // answer the next test's dialogs.
    if (state->phase == Phase::kWaiting &&
        ::testing::UnitTest::GetInstance()->current_test_info() != state->test) {
      finish();
      return;
    }
    switch (state->phase) {
      case Phase::kWaiting:
        if (auto* d = qobject_cast<Dialog*>(modal)) {
          state->answered = d;
          state->phase = Phase::kActing;
          state->clock.restart();
          action(d);
          state->phase = Phase::kClosing;
          state->clock.restart();
          if (state->answered.isNull() || !state->answered->isVisible()) finish();
        } else if (state->clock.elapsed() > kShowDeadlineMs) {
          ADD_FAILURE() << "no " << Dialog::staticMetaObject.className()
                        << " showed; showing: " << Describe(modal);
          finish();
        }
        return;
      case Phase::kActing:
        // Something took the screen while the answer is given (a box the
        // dialog raised over itself): leave it to another driver for a
        // while, then fail with it.
        if (modal != nullptr && modal != state->answered.data() &&
            state->clock.elapsed() > kAnswerDeadlineMs) {
          ADD_FAILURE() << "while answering " << Dialog::staticMetaObject.className()
                        << ", nobody answered " << Describe(modal);
          state->clock.restart();
          Dismiss(modal);
        }
        return;
      case Phase::kClosing:
        if (state->answered.isNull() || !state->answered->isVisible()) {
          finish();
        } else if (state->clock.elapsed() > kAnswerDeadlineMs) {
          ADD_FAILURE() << "the answered dialog stayed open: " << Describe(state->answered.data())
                        << "; on top: " << Describe(modal);
          if (modal != nullptr && modal != state->answered.data()) Dismiss(modal);
          if (!state->answered.isNull()) Dismiss(state->answered.data());
          finish();
        }
        return;
      case Phase::kDone:
        return;
    }
  });
  timer->start();
}
