// The search for the device behind the chosen port: which device answers
// (a fiscal printer, the electronic-copy module directly or through the
// printer's journal pass-through, a cash register), its information in the
// main window's panel, and the layout the window takes.
//
// It runs off the user-interface thread and takes everything it needs of the
// window at its start. It reaches the window's controls through
// platform::UiWindow (the panel fields, ComboCom, AktualnyCom, KEviaDr), the
// user through platform::Prompt (Yes/No questions and messages; unattended:
// neither, every question counts as No), and the layout through the
// request's callback. All its waits end at once when the calling thread's
// run is aborted (platform::AbortScope).
#pragma once

#include <functional>
#include <string>

#include "jobs/Kinds.h"

class ECRClass;
namespace platform {
class UiWindow;
}

struct DeviceSearchRequest {
  // The port to search ("com5", a /dev path; empty: every port of the maker).
  std::string port;
  // The printer is in journal pass-through from the last search, on this
  // port at this speed; the search first puts it back.
  bool passThroughActive = false;
  std::string lastPrinterPort;
  int lastPrinterSpeed = 9600;
  // The KEviaDr box: the module is read through the printer.
  bool throughPrinter = false;
  // A printer found directly is read through its pass-through (an unattended
  // run whose port the port scan did not know).
  bool throughPrinterIfPrinter = false;
  bool unattended = false;
  // The caption of the messages that speak for the main window.
  std::string caption;
  // The cash-register driver to identify and read (may be null).
  ECRClass* cashRegister = nullptr;
  // The main window.
  platform::UiWindow* window = nullptr;
  // Switches the window's layout (which empties its device fields); for the
  // copy layout also opens the copy window. Called on the search's thread.
  std::function<void(WindowLayout)> showLayout;
  // Closes the welcome window when it shows.
  std::function<void()> closeWelcome;
  // Ticks the window's KEviaDr box (throughPrinterIfPrinter came true).
  std::function<void()> tickThroughPrinter;
};

struct DeviceSearchResult {
  // The device kind (kDeviceFiscalPrinter, ... of device/Identify.h); 0 or
  // below: none.
  int kind = 0;
  // The port and speed found (speed -1: none answered).
  std::string port;
  int speed = -1;
  // The printer is left in journal pass-through for the module.
  bool passThroughActive = false;
  // The user chose to read the copy module, or the cash register.
  bool copyDevice = false;
  bool cashRegisterChosen = false;
  // The window's printer driver is to be set to the port and speed found
  // (the printer answered there, or the module is read through it).
  bool printerOnPort = false;
  // The port could not be opened at all: why (empty otherwise).
  std::string portFailure;
};

DeviceSearchResult RunDeviceSearch(const DeviceSearchRequest& request);
