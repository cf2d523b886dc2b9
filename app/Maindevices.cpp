#include "app/Maindevices.h"

// The drivers are built in here once they are part of the program; until then
// the window runs without them.
struct MainDevices::Drivers {};

MainDevices::MainDevices() : drivers_(std::make_unique<Drivers>()) {}

MainDevices::~MainDevices() = default;

DrukarkaClass* MainDevices::Printer() { return nullptr; }

ECRClass* MainDevices::CashRegister() { return nullptr; }

bool MainDevices::LeaveJournalPassThrough() {
  ++leaveRequests_;
  return false;
}
