// A device that sends a file over its serial port on its own: after a pause
// it plays its bytes (paced by the harness's line rate when one is set) once,
// or again every repeatMs. It reads nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "tests/sim/PtyHarness.h"

namespace sim {

class SenderModel : public DeviceModel {
 public:
  // Sends bytes once delayMs clock milliseconds of the harness's idle time
  // have passed; chunk: bytes per write (0: all at once); repeatMs: sends
  // them again that long after each start (0: once).
  SenderModel(std::string bytes, int delayMs, std::size_t chunk = 0, int repeatMs = 0);

  // Holds the first pause back until `ready` says so (asked while the line
  // is idle), e.g. until the program has opened its end of the line: what is
  // sent before that may be thrown away by the program's opening.
  void StartWhen(std::function<bool()> ready);

  void OnReceive(std::string_view bytes, Line& line) override;
  void OnIdle(Line& line) override;

  bool Sent() const { return sent_; }

 private:
  std::string bytes_;
  int delayMs_;
  std::size_t chunk_;
  int repeatMs_;
  std::int64_t start_ = -1;
  std::mutex readyMutex_;
  std::function<bool()> ready_;
  std::atomic<bool> sent_{false};
};

}  // namespace sim
