// CD_BurnService: stages files for a CD and writes them. The staging folder
// is the work directory's "cd"; the disc writer is the xorriso program: the
// recordable drive is the first one `xorriso -devices` lists, and a write
// puts the whole staging folder on the disc as a new session with Joliet
// names. Without a drive the staging folder can go into an ISO image file
// instead, when a path for it has been given.
//
// The service walks a fixed sequence of states, as far as it can in one
// Step: 0 find the staging folder (-805), 1 find the writer (-807), 2 ask
// for a recordable drive (-806), 3 name it (-808) and 4 ready; a write goes
// 5 (-809), 6, 7 and back to 0. Without a drive it stays in state 3 and
// does not ask again. A failed state is tried again by the next call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace platform {
class UiWindow;
}

class CD_BurnService {
 public:
  // Runs a program and returns its outcome (platform::RunProcess unless a
  // test gives its own).
  using Runner = std::function<platform::ProcessResult(const std::vector<std::string>& argv)>;

  explicit CD_BurnService(platform::UiWindow* owner, Runner runner = {});
  ~CD_BurnService() = default;
  CD_BurnService(const CD_BurnService&) = delete;
  CD_BurnService& operator=(const CD_BurnService&) = delete;

  // 1, or the code of the state that failed.
  int Step();
  // The staging folder (UTF-8); empty when it cannot be had.
  std::string BurnAreaPath();
  // The recorder's device ("/dev/sr0"); empty when the system has none.
  std::string RecorderDrive();
  // Where the recorder's disc is mounted; empty when it is not.
  std::string RecorderMountPoint();

  // The owner window's list into the staging folder under the name. While
  // the service is not ready the list is still saved into a known staging
  // folder, and the failure that keeps it from being ready is returned (and
  // stays the last result), not the save's own.
  int SaveWindowToStaging(const std::string& fileName);
  // The lines into the staging folder under the name, which may hold a
  // sub-folder ("ABC1234567890\raport.txt"); not ready: as above.
  int SaveWindowToStagingFolder(const std::string& name, const std::vector<std::string>& lines);
  // Copies a file into the staging folder under the name (sub-folders made).
  // A staged file of that name with the same bytes counts as copied; other
  // bytes are replaced only when the user agrees. 1, or a failure code
  // (-804 for a source that cannot be read or a copy that cannot be
  // written). Leaves the last result as it was.
  int CopyToBurnArea(const std::string& source, const std::string& name);
  // Writes the staging folder to the disc in the recorder, or, without a
  // recorder, into the image file when one is set (-810 otherwise).
  int Burn();

  // The ISO image a write without a recorder goes to (UTF-8; empty: none).
  void SetImagePath(std::string path) { imagePath_ = std::move(path); }
  const std::string& ImagePath() const { return imagePath_; }

  int State() const { return state_; }
  int LastResult() const { return lastResult_; }
  bool HasRecorder() const { return hasRecorder_; }
  // Tests: puts the sequence into a state.
  void SetState(int state) { state_ = state; }
  // Tests: runs programs through another runner from now on.
  void SetRunner(Runner runner) { runner_ = std::move(runner); }

 private:
  bool Ready();
  int Fail(int code);
  platform::ProcessResult Run(const std::vector<std::string>& argv) const;
  // The xorriso arguments that write the staging folder to the device.
  std::vector<std::string> WriteCommand(const std::string& device) const;
  int WriteImage();

  platform::UiWindow* owner_;
  Runner runner_;
  int state_ = 0;
  int lastResult_ = 0;
  std::string stagingFolder_;
  std::string recorderDrive_;
  std::string foundDevice_;
  bool hasRecorder_ = false;
  std::string imagePath_;
};

// The first device `xorriso -devices` lists ("/dev/sr0"); empty for none.
std::string FirstListedDevice(const std::string& devicesOutput);
