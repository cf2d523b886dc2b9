// Shared set-up of the fiscal-printer driver tests: a simulated printer on a
// pseudo-terminal, with a small journal module behind it, and a driver
// opened on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "device/Drukarka.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace drukarka_test {

// Stands in for the journal module: keeps every byte it is given and
// answers its status request ESC 'S' with a short status text.
class RelayTarget : public sim::DeviceModel {
 public:
  static constexpr const char* kStatusText = "NUMER_UNIKATOWY ABC1234567890\r\n\x1a";

  void OnReceive(std::string_view bytes, sim::Line& line) override {
    std::lock_guard lock(mutex_);
    received_.append(bytes);
    if (received_.size() >= 2 && received_.compare(received_.size() - 2, 2, "\x1bS") == 0)
      line.Write(kStatusText);
  }
  std::string Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  mutable std::mutex mutex_;
  std::string received_;
};

class PrinterTest : public ::testing::Test {
 protected:
  PrinterTest()
      : relay_(std::make_shared<RelayTarget>()),
        printer_(std::make_shared<sim::PrinterModel>(relay_)),
        device_(printer_, 7) {}

  void SetUp() override {
    driver_.SetPort(device_.PortName().c_str(), 9600);
    ASSERT_TRUE(driver_.Open());
  }

  // Waits until the program has written `count` bytes in all.
  void WaitSent(std::size_t count) { ASSERT_TRUE(device_.WaitReceived(count, 5000)); }

  sim::TempWorkDir workDir_;
  std::shared_ptr<RelayTarget> relay_;
  std::shared_ptr<sim::PrinterModel> printer_;
  sim::PtyDevice device_;
  DrukarkaClass driver_;
};

}  // namespace drukarka_test
