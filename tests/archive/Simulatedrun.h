// One archiving run against a simulated module on a pty, and what an archive
// directory holds measured against the module's own files.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/sim/JournalModel.h"
#include "tests/support/Readfile.h"

namespace archivetest {

struct RunEnd {
  std::int32_t result = 0;
  std::string reason;
  std::vector<std::string> lines;  // every logged line, Windows-1250
  std::string Log() const {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }
};

// One whole run on the port into the directory; fill may set further request
// fields (the stop cause).
inline RunEnd RunArchiving(const std::string& port, const std::filesystem::path& archive,
                           const std::atomic<bool>& abort,
                           const std::function<void(ArchRunRequest&)>& fill = {}) {
  RunEnd end;
  ArchRunRequest r;
  r.portName = port;
  r.archiveDirectory = archive.string();
  r.abort = &abort;
  if (fill) fill(r);
  ArchDoingClass run;
  end.result = run.Run(r, [&](const std::string& line) { end.lines.push_back(line); });
  end.reason = run.FailureReason();
  return end;
}

// What the directory holds against what the module holds.
struct ArchiveAudit {
  int equal = 0;                      // files equal to the module's
  std::vector<std::string> wrong;     // module names whose bytes differ
  std::vector<std::string> unlisted;  // names the module never listed
};

inline ArchiveAudit Audit(const std::filesystem::path& archive, const sim::JournalConfig& config,
                          const sim::JournalModel& module) {
  ArchiveAudit audit;
  for (const auto& e : std::filesystem::directory_iterator(archive)) {
    const std::string name = e.path().filename().string();
    if (name == "log") continue;
    bool listed = false;
    for (const auto& f : config.files) {
      if (name != ArchiveFileName(f.number, config.uniqueNumber, f.date)) continue;
      listed = true;
      if (testsupport::ReadFile(e.path()) == module.BlockReply(f.number)) {
        ++audit.equal;
      } else {
        audit.wrong.push_back(name);
      }
    }
    if (!listed) audit.unlisted.push_back(name);
  }
  return audit;
}

}  // namespace archivetest
