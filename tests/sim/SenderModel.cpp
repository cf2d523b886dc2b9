/*
 * Plays the stored bytes from the harness's idle calls: OnIdle waits for the ready check, then for
 * delayMs, writes the bytes in chunks, and rewrites them every repeatMs counted from each start.
 */
#include "tests/sim/SenderModel.h"

#include <utility>

#include "platform/Clock.h"

namespace sim {

SenderModel::SenderModel(std::string bytes, int delayMs, std::size_t chunk, int repeatMs)
    : bytes_(std::move(bytes)), delayMs_(delayMs), chunk_(chunk), repeatMs_(repeatMs) {}

void SenderModel::OnReceive(std::string_view, Line&) {}

void SenderModel::StartWhen(std::function<bool()> ready) {
  std::lock_guard lock(readyMutex_);
  ready_ = std::move(ready);
}

void SenderModel::OnIdle(Line& line) {
  if (!sent_) {
    std::function<bool()> ready;
    {
      std::lock_guard lock(readyMutex_);
      ready = ready_;
    }
    if (ready && !ready()) {
      // Clearing the start while not ready makes the delay count from the first idle call that
      // finds it ready.
      start_ = -1;
      return;
    }
  }
  const std::int64_t now = platform::Clock::MonotonicMs();
  if (start_ < 0) start_ = now;
  if (sent_) {
    if (repeatMs_ <= 0 || now - start_ < repeatMs_) return;
    start_ = now;
  } else if (now - start_ < delayMs_) {
    return;
  } else {
    start_ = now;
  }
  sent_ = true;
  // Chunk 0 writes everything at once; 10 bytes in chunks of 4 go out as 4, 4 and 2.
  const std::size_t step = chunk_ == 0 ? bytes_.size() : chunk_;
  for (std::size_t at = 0; at < bytes_.size(); at += step) {
    line.Write(std::string_view(bytes_).substr(at, step));
  }
}

}  // namespace sim
