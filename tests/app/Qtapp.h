// One application object for the window tests (offscreen).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

#include "app/Forms.h"

inline void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// Runs the event loop until cond holds or ms real milliseconds pass.
inline bool SpinUntil(const std::function<bool()>& cond, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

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
