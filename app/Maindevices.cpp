/*
 * Keeps both drivers in one heap struct built with the object. As members they are destroyed in
 * reverse order, so the cash-register driver goes before the printer. The leave sequence opens the
 * printer, sends, then closes it.
 */
#include "app/Maindevices.h"

#include "device/Drukarka.h"
#include "device/Ecrclass.h"

// Declared in this order so that the cash-register driver goes first.
struct MainDevices::Drivers {
  DrukarkaClass printer;
  ECRClass cashRegister;
};

MainDevices::MainDevices() : drivers_(std::make_unique<Drivers>()) {}

MainDevices::~MainDevices() = default;

DrukarkaClass* MainDevices::Printer() { return &drivers_->printer; }

ECRClass* MainDevices::CashRegister() { return &drivers_->cashRegister; }

bool MainDevices::LeaveJournalPassThrough() {
  // Counted even when opening the printer fails.
  ++leaveRequests_;
  DrukarkaClass& p = drivers_->printer;
  if (!p.Open()) return false;
  const bool left = p.LeaveJournalPassThrough();
  p.Close();
  return left;
}
