// The window tests' application object and stand-in windows.
#pragma once

#include "app/Forms.h"
#include "tests/support/Qtapplication.h"

using testsupport::EnsureQtApp;
using testsupport::SpinUntil;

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
