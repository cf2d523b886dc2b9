#include "tests/support/Qtapplication.h"

#include <QApplication>
#include <QElapsedTimer>

namespace testsupport {

void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "odczyt-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

bool SpinUntil(const std::function<bool()>& cond, int ms) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace testsupport

// Leaks inside system libraries that the window tests load (the font
// configuration library keeps caches for the life of the process). Every
// test program that builds windows links this unit through EnsureQtApp.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
