#include "app/Maindevices.h"

#include "device/Drukarka.h"
#include "device/Ecrclass.h"

// Declared in this order, so the cash-register driver goes first (it
// restores the device mode it saved when it opened), then the printer driver.
struct MainDevices::Drivers {
  DrukarkaClass printer;
  ECRClass cashRegister;
};

MainDevices::MainDevices() : drivers_(std::make_unique<Drivers>()) {}

MainDevices::~MainDevices() = default;

DrukarkaClass* MainDevices::Printer() { return &drivers_->printer; }

ECRClass* MainDevices::CashRegister() { return &drivers_->cashRegister; }

bool MainDevices::LeaveJournalPassThrough() {
  ++leaveRequests_;
  DrukarkaClass& printer = drivers_->printer;
  if (!printer.Open()) return false;
  const bool ok = printer.LeaveJournalPassThrough();
  printer.Close();
  return ok;
}
