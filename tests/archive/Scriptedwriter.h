// The disc writer as a script for the burning tests: installed or not, the
// drives it lists, the exit status of a write; it keeps every command.
#pragma once

#include <string>
#include <vector>

#include "archive/Cdburnservice.h"
#include "platform/Process.h"

namespace cdtest {

inline constexpr const char* kOneDrive = "0  -dev '/dev/sr0' rwrw-- :  'MAKER' 'WRITER'\n";

struct ScriptedWriter {
  bool installed = true;
  std::string devices;
  int writeStatus = 0;
  std::vector<std::vector<std::string>> calls;

  CD_BurnService::Runner Runner() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      platform::ProcessResult r;
      r.started = installed;
      if (!installed) return r;
      r.exitStatus = 0;
      if (argv.size() > 1 && argv[1] == "-devices") {
        r.output = devices;
        r.exitStatus = devices.empty() ? 32 : 0;
      } else if (argv.size() > 1 && argv[1] != "-version") {
        r.exitStatus = writeStatus;
      }
      return r;
    };
  }
};

}  // namespace cdtest
