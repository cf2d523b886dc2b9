// The device drivers that the main window owns for its whole life: the
// fiscal-printer driver (commands outside jobs) and the cash-register driver
// (cash-register jobs and device information). Neither opens a port when
// built.
#pragma once

#include <memory>
#include <string>

class DrukarkaClass;
class ECRClass;

class MainDevices {
 public:
  MainDevices();
  // The cash-register driver goes first (it restores the device mode it
  // saved when it opened), then the printer driver.
  ~MainDevices();
  MainDevices(const MainDevices&) = delete;
  MainDevices& operator=(const MainDevices&) = delete;

  DrukarkaClass* Printer();
  ECRClass* CashRegister();

  // Opens the printer driver, sends the leave-journal-pass-through sequence
  // and closes it; false when the printer did not take it.
  bool LeaveJournalPassThrough();

  // How often the leave sequence has been asked for (tests).
  int LeaveRequests() const { return leaveRequests_; }

 private:
  struct Drivers;
  std::unique_ptr<Drivers> drivers_;
  int leaveRequests_ = 0;
};
