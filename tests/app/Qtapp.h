// One application object for the window tests (offscreen).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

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
