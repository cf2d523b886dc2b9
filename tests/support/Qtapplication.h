// One application object for the tests that build windows (offscreen).
#pragma once

#include <functional>

namespace testsupport {

// Makes the one QApplication of the test program (once; it lives until exit).
void EnsureQtApp();

// Runs the event loop until cond holds or ms real milliseconds pass.
bool SpinUntil(const std::function<bool()>& cond, int ms = 20000);

}  // namespace testsupport
