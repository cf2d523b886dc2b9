// The window tests' application object and stand-in windows.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>

#include "app/Forms.h"
#include "app/Qtbridge.h"
#include "tests/support/Qtapplication.h"

using testsupport::EnsureQtApp;
using testsupport::SpinUntil;

// Runs every call handed to the window thread before this one (a worker's
// last rows and texts): a marker queued behind them runs last. False when it
// has not run within ms.
inline bool RunQueuedWindowCalls(int ms = 20000) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  app::UiDispatcher::Instance()->Post([ran] { *ran = true; });
  return SpinUntil([ran] { return ran->load(); }, ms);
}

// An empty window with its name and caption, in place of a real window the
// test does not need.
class StandInForm : public QWidget {
 public:
  StandInForm(const char* name, const char* caption, QWidget* parent = nullptr)
      : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromLatin1(caption));
    resize(480, 320);
  }
};

// The archive and copy windows as stand-ins, installed in their globals for
// the life of a test.
struct QtAppReady {
  QtAppReady() { EnsureQtApp(); }
};
struct StandInWindows : private QtAppReady {
  StandInWindows()
      : archive("ArchiwizacjaForm", "Archiwum"), copy("KopiaElektronicznaForm", "Kopia") {
    ArchiwizacjaForm = &archive;
    KopiaElektronicznaForm = &copy;
  }
  ~StandInWindows() {
    ArchiwizacjaForm = nullptr;
    KopiaElektronicznaForm = nullptr;
  }
  StandInWindows(const StandInWindows&) = delete;
  StandInWindows& operator=(const StandInWindows&) = delete;

  StandInForm archive;
  StandInForm copy;
};
