// The main window and the electronic-copy window wired as the program wires
// them, and the main window finding a simulated module on COM5: shared by
// the copy window's tests and its benchmark.
#pragma once

#include <memory>

#include "app/Forms.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "platform/Prompt.h"
#include "tests/support/Qtapplication.h"
#include "tools/Kopiaelektroniczna.h"

namespace copywindows {

// The copy window works on the main window's job and is reached by name.
inline void Wire(TTakroForm& w, TKopiaElektronicznaForm& copy) {
  copy.job = &w.Job();
  copy.clearDeviceFields = [&w] { w.ClearDeviceFields(); };
  copy.deviceSearchRunning = [&w] { return w.DeviceSearchRunning(); };
  KopiaElektronicznaForm = &copy;
  platform::RegisterWindow(std::make_shared<app::QtWindowBridge>(&copy, "KopiaElektronicznaForm"));
}

// Shows the main window and has it search COM5, answering its question yes;
// the copy window shows once the search has found the module.
inline void FindModuleOnCom5(TTakroForm& w, platform::ScriptedPrompt& prompt) {
  w.show();
  w.SeekComClick();
  prompt.QueueAnswer(platform::Answer::Yes);
  w.ComboCom->setEditText("COM5 port testowy");
  w.ComboComChange();
}

// The copy window shows and its show has ended, the job too.
inline bool ShowEnded(TTakroForm& w, TKopiaElektronicznaForm& copy, int ms) {
  return testsupport::SpinUntil(
      [&] { return copy.isVisible() && !copy.ShowRunning() && !w.Job().busy; }, ms);
}

// Undoes Wire once the copy window is gone.
inline void Unwire() {
  KopiaElektronicznaForm = nullptr;
  platform::UnregisterWindow("KopiaElektronicznaForm");
}

}  // namespace copywindows
