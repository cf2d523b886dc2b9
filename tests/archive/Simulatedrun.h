// One archiving run against a simulated module on a pty, and what an archive
// directory holds measured against the module's own files.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/Archdoingclass.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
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

// How often the module was asked for file `number`.
inline int BlockRequests(const sim::JournalModel& module, int number) {
  int n = 0;
  for (const auto& r : module.Requests()) n += r == "block " + std::to_string(number);
  return n;
}

// The module answers the first request for file `number` with `answer`,
// and every later one as it holds the file.
inline void AnswerFirstRequestWith(sim::JournalConfig& config, int number, std::string answer) {
  auto asked = std::make_shared<int>(0);
  config.jobAnswer = [asked, number, answer = std::move(answer)](
                         const sim::JobCommand& c) -> std::optional<std::string> {
    if (c.letter == 'F' && c.fields.size() == 1 && c.fields[0] == std::to_string(number) &&
        (*asked)++ == 0)
      return answer;
    return std::nullopt;
  };
}

// Answers a request (the bytes it holds) with the replies given, one a
// request in turn (the last again after that), and everything else through
// the module: the Directory request is "\x1b" "D\r", the status request
// "\x1b" "S".
class ScriptedReplies : public sim::DeviceModel {
 public:
  ScriptedReplies(std::shared_ptr<sim::DeviceModel> inner, std::string request,
                  std::vector<std::string> replies)
      : inner_(std::move(inner)), request_(std::move(request)), replies_(std::move(replies)) {}
  void OnReceive(std::string_view bytes, sim::Line& line) override {
    if (bytes.find(request_) != std::string_view::npos) {
      line.Write(replies_[std::min(next_++, replies_.size() - 1)]);
      return;
    }
    inner_->OnReceive(bytes, line);
  }
  void OnIdle(sim::Line& line) override { inner_->OnIdle(line); }

 private:
  std::shared_ptr<sim::DeviceModel> inner_;
  std::string request_;
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
};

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
