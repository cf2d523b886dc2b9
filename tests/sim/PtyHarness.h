// The device-simulator harness: a pseudo-terminal pair in raw mode whose
// program end is linked as ports/comN in the work directory, so the drivers
// under test open it by its port name exactly as a real port. A device model
// runs on the harness's own thread, reads requests and writes replies.
//
// All pauses go through the platform clock, so a test that speeds the clock
// up speeds the simulated device up too.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/Tempworkdir.h"

namespace sim {

// What a model may do to the line while it answers.
class Line {
 public:
  virtual ~Line() = default;
  // Sends bytes to the program (paced at the harness's line rate when set).
  virtual void Write(std::string_view bytes) = 0;
  // Waits ms clock milliseconds (the platform clock's scale applies).
  virtual void Pause(int ms) = 0;
};

// A simulated device. OnReceive is called on the harness thread with every
// chunk the program wrote (chunks are split as the kernel delivers them; a
// model that needs whole frames collects them itself).
class DeviceModel {
 public:
  virtual ~DeviceModel() = default;
  virtual void OnReceive(std::string_view bytes, Line& line) = 0;
  // Called about every 10 ms of silence from the program (for models that
  // stream on their own); default does nothing.
  virtual void OnIdle(Line& line) { (void)line; }
};

// A device that takes everything and never answers.
class SilentModel : public DeviceModel {
 public:
  void OnReceive(std::string_view, Line&) override {}
};

// The temporary work directory of the tests (tests/support).
using testsupport::TempWorkDir;

class PtyDevice {
 public:
  // Opens the pty pair (raw), links <work directory>/ports/com<comNumber> to
  // the program's end, and starts the model's thread. The harness keeps its
  // own end open for its whole life.
  PtyDevice(std::shared_ptr<DeviceModel> model, int comNumber);
  // Stops the thread, closes the pty and removes the link.
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  // "COM<n>", the name the program opens.
  std::string PortName() const;
  // The /dev/pts/N path of the program's end.
  std::string DevicePath() const;
  // The program (in this process) holds its end open: a descriptor on it
  // besides the harness's own.
  bool OpenedByTheProgram() const;
  // Paces the replies at this many bits per second (10 bits a byte); 0, the
  // default, sends at once.
  void SetLineRate(int baud);
  // Everything the program has written so far, in order.
  std::string Received() const;
  void ClearReceived();
  // Waits until the program has written at least count bytes in all; false
  // when timeoutMs clock milliseconds pass first.
  bool WaitReceived(std::size_t count, int timeoutMs) const;
  // Puts the line into the usual interactive settings (echo, line editing,
  // CR/LF translation, XON/XOFF, 7 bits), as a port may be left by another
  // program; a port opened by the program must undo all of it.
  void SetCookedLine();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
