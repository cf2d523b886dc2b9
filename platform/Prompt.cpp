/*
 * Records each message and question under one mutex and answers questions from a queue that
 * QueueAnswer fills. Prompt and SetPrompt switch the process-wide prompt, falling back to a
 * built-in scripted instance while none is installed.
 */
#include "platform/Prompt.h"

#include <atomic>

namespace platform {

void ScriptedPrompt::DoMessage(const std::string& text, const std::string& caption,
                             MessageKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({text, caption, kind, false});
}

Answer ScriptedPrompt::DoAsk(const std::string& text, const std::string& caption, Buttons buttons,
                           MessageKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({text, caption, kind, true});
  if (!answers_.empty()) {
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // With the queue empty: Ok for Ok, Cancel for OkCancel, No for both Yes/No kinds.
  switch (buttons) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::OkCancel:
      return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
      break;
  }
  return Answer::No;
}

void ScriptedPrompt::QueueAnswer(Answer a) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(a);
}

std::vector<ScriptedPrompt::Entry> ScriptedPrompt::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

void ScriptedPrompt::ClearEntries() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

namespace {
ScriptedPrompt g_default;
// Atomic, so SetPrompt and Prompt may run on different threads; the prompt pointed to is not
// owned.
std::atomic<UserPrompt*> g_current{nullptr};
}  // namespace

UserPrompt& Prompt() {
  UserPrompt* p = g_current.load();
  return p ? *p : g_default;
}

void SetPrompt(UserPrompt* p) { g_current.store(p); }

}  // namespace platform
