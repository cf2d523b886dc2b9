// A cash-register driver talking to the simulated register over a pty.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/Ecrclass.h"
#include "platform/Clock.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/PtyHarness.h"

using Fault = sim::CashRegisterModel::Fault;

class EcrTest : public ::testing::Test {
 protected:
  // Device waits run ten times faster than real time; the register still gets
  // a generous real half second for every reply.
  platform::ScopedTimeScale scale_{10};
  sim::TempWorkDir work_;
  std::shared_ptr<sim::CashRegisterModel> model_ = std::make_shared<sim::CashRegisterModel>();
  sim::PtyDevice device_{model_, 5};
  std::unique_ptr<ECRClass> ecr_ = NewDriver();

  std::unique_ptr<ECRClass> NewDriver() {
    auto ecr = std::make_unique<ECRClass>();
    ecr->SetPort(device_.PortName().c_str(), 9600);
    return ecr;
  }

  // Opens the driver (the register answers the start-up exchanges) and
  // forgets what was sent so far.
  void OpenClean() {
    ASSERT_TRUE(ecr_->Open());
    model_->ClearRequests();
    device_.ClearReceived();
  }
};
