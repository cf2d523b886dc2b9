// A device that answers through another model until it is asked a given
// request (or given requests in their order), and from then on says nothing:
// the moment a test takes the line away to catch the program in the middle
// of that exchange.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/PtyHarness.h"

namespace sim {

class GoesQuietModel : public DeviceModel {
 public:
  // trigger: the request bytes (empty: anything) after which nothing more is
  // answered, once Arm() has been called.
  GoesQuietModel(std::shared_ptr<DeviceModel> inner, std::string trigger)
      : inner_(std::move(inner)), triggers_{std::move(trigger)} {}
  // triggers: requests that come in this order (other bytes between them);
  // the last one is the one left unanswered.
  GoesQuietModel(std::shared_ptr<DeviceModel> inner, std::vector<std::string> triggers)
      : inner_(std::move(inner)), triggers_(std::move(triggers)) {}

  void Arm() { armed_ = true; }
  // The trigger came after Arm(): the program waits for its answer now.
  bool Quiet() const { return quiet_; }

  void OnReceive(std::string_view bytes, Line& line) override {
    if (quiet_) return;
    if (armed_) {
      seen_.append(bytes);
      if (AllSeen()) {
        quiet_ = true;
        return;
      }
    }
    inner_->OnReceive(bytes, line);
  }
  void OnIdle(Line& line) override {
    if (!quiet_) inner_->OnIdle(line);
  }

 private:
  bool AllSeen() const {
    std::size_t at = 0;
    for (const std::string& t : triggers_) {
      const std::size_t found = seen_.find(t, at);
      if (found == std::string::npos) return false;
      at = found + t.size();
    }
    return true;
  }

  std::shared_ptr<DeviceModel> inner_;
  std::vector<std::string> triggers_;
  std::string seen_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> quiet_{false};
};

}  // namespace sim
