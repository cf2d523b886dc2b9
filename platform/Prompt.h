// Messages and questions to the user. The code below the windows speaks to
// the user only through this interface; the window layer installs a Qt
// implementation (message boxes), tests and unattended runs a scripted one.
// Texts are 8-bit Windows-1250, as everywhere inside the program.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class MessageKind { Information, Warning, Error, Question };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };

class UserPrompt {
 public:
  virtual ~UserPrompt() = default;
  // Shows a message and waits until the user closes it.
  void Message(const std::string& text, const std::string& caption,
               MessageKind kind = MessageKind::Information) {
    DoMessage(text, caption, kind);
  }
  // Asks and waits for the answer.
  Answer Ask(const std::string& text, const std::string& caption, Buttons buttons = Buttons::YesNo,
             MessageKind kind = MessageKind::Question) {
    return DoAsk(text, caption, buttons, kind);
  }
  // Convenience: a Yes/No question, true for Yes.
  bool Question(const std::string& text, const std::string& caption) {
    return Ask(text, caption, Buttons::YesNo) == Answer::Yes;
  }

 protected:
  virtual void DoMessage(const std::string& text, const std::string& caption,
                         MessageKind kind) = 0;
  virtual Answer DoAsk(const std::string& text, const std::string& caption, Buttons buttons,
                       MessageKind kind) = 0;
};

// Records every text; answers from a queue of scripted answers, and once that
// is empty with the unattended answer (No, or Cancel/Ok where No is not
// offered). Thread-safe.
class ScriptedPrompt : public UserPrompt {
 public:
  struct Entry {
    std::string text;
    std::string caption;
    MessageKind kind;
    bool question;
  };

  void QueueAnswer(Answer a);
  std::vector<Entry> Entries() const;
  void ClearEntries();

 private:
  void DoMessage(const std::string& text, const std::string& caption, MessageKind kind) override;
  Answer DoAsk(const std::string& text, const std::string& caption, Buttons buttons,
               MessageKind kind) override;

  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<Entry> entries_;
};

// The process-wide prompt. Until one is installed, a ScriptedPrompt answers
// (unattended behaviour).
UserPrompt& Prompt();
// Installs p (not owned; nullptr returns to the built-in scripted prompt).
void SetPrompt(UserPrompt* p);

}  // namespace platform
