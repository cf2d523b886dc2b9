// The file-reception worker: listens on the port at the chosen speed until a
// device has sent a whole text, recognises its coding and shows it line by
// line, interpreting the device's layout bytes. It sends nothing and writes
// no file.
#include <algorithm>
#include <climits>
#include <string>

#include "device/Fastcom.h"
#include "device/Helpers.h"
#include "device/Polish.h"
#include "jobs/Fiscalbiblio.h"
#include "platform/Clock.h"

namespace {

constexpr std::int64_t kSilenceBudgetMs = 300000;
constexpr int kIdleSleepMs = 1000;
constexpr int kDetectWaitMs = 2000;
constexpr int kAbortPollMs = 50;
constexpr std::size_t kLineKeep = 500;
constexpr std::size_t kLineMax = 512;
constexpr int kDeviceCoding = 5;
constexpr unsigned char kEndMazovia = 0x1A;
constexpr unsigned char kEndDevice = 0xFF;

// Sleeps ms clock milliseconds, ending early when the job is aborted.
void SleepUnlessAborted(const PrinterRDORepType& job, int ms) {
  const std::int64_t end = platform::Clock::MonotonicMs() + ms;
  while (!job.abort) {
    const std::int64_t left = end - platform::Clock::MonotonicMs();
    if (left <= 0) return;
    platform::Clock::Sleep(static_cast<int>(std::min<std::int64_t>(left, kAbortPollMs)));
  }
}

// The received text turned into list lines. State survives between reads,
// so a layout byte and its argument may arrive in two reads.
class ReceivedText {
 public:
  ReceivedText(PrinterRDORepType& job) : job_(job) { line_.reserve(kLineMax); }

  // Interprets bytes of the given coding; false once the end byte was seen
  // (the bytes after it are ignored).
  bool Feed(std::string_view bytes, int coding, unsigned char endByte) {
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      if (b == endByte) {
        Flush();
        return false;
      }
      if (pendingBlanks_) {
        pendingBlanks_ = false;
        Blanks(b);
      } else if (coding == kDeviceCoding) {
        DeviceByte(b);
      } else {
        TextByte(b);
      }
      if (line_.size() > kLineKeep) Show();  // a long line is kept, in pieces
    }
    return true;
  }

  // Shows a pending line that holds more than blanks.
  void Flush() {
    if (line_.find_first_not_of(' ') != std::string::npos) Show();
  }

 private:
  void Append(char c) {
    if (line_.size() < kLineMax) line_.push_back(c);
  }

  // The count byte after 0x08: n - 32 blanks; none for 1..32, one for 0 and
  // from 0x80 on.
  void Blanks(unsigned char n) {
    int count = (n == 0 || n >= 0x80) ? 1 : n - 32;
    for (; count > 0; --count) Append(' ');
    lineEmitted_ = false;
  }

  void DeviceByte(unsigned char b) {
    if (b == 0x07) {
      // The separator is a line of its own even right after a line end.
      line_.assign(40, '-');
      lineEmitted_ = false;
      LineEnd(true);
    } else if (b == 0x08) {
      pendingBlanks_ = true;
    } else if (b == '\r') {
      LineEnd(true);
    } else if (b >= 0x0E && b <= 0x1F) {
      const int row = polish::RowOf(b, polish::kDevice);
      if (row >= 0) Append(static_cast<char>(polish::kLetterTable[row][polish::kCp1250]));
      lineEmitted_ = false;
    } else if (b >= 0x20) {
      // 0x80..0xFE do not occur in the device's print text; shown as they
      // come.
      Append(static_cast<char>(b));
      lineEmitted_ = false;
    }
  }

  void TextByte(unsigned char b) {
    switch (b) {
      case 0x0E:
        doubleWidth_ = true;
        line_.append(10, ' ');
        escape_ = lineEmitted_ = false;
        break;
      case 0x14:
        doubleWidth_ = false;
        escape_ = lineEmitted_ = false;
        break;
      case 0x1B:
        escape_ = true;
        break;
      case 'X':
        lineEmitted_ = false;
        if (escape_) {
          Append('P');
          Append('L');
        } else {
          Append('X');
        }
        break;
      case 0xC4:
        Append('-');
        escape_ = lineEmitted_ = false;
        break;
      case '\n':
        break;
      case '\r':
        LineEnd(true);
        break;
      default:
        if (b < 0x20) {
          escape_ = false;
        } else {
          Append(static_cast<char>(b));
          escape_ = lineEmitted_ = false;
        }
        break;
    }
  }

  void LineEnd(bool emptyLineWhenRepeated) {
    if (!lineEmitted_) {
      Show();
    } else if (emptyLineWhenRepeated && job_.owner != nullptr) {
      job_.owner->ListAddRow("ListBox", std::u16string());
    }
    lineEmitted_ = true;
  }

  void Show() {
    if (job_.owner != nullptr) job_.owner->ListAddRow("ListBox", Cp1250TextToUnicode(line_));
    job_.widestLine = std::max<std::int32_t>(job_.widestLine, static_cast<int>(line_.size()));
    line_.clear();
    if (doubleWidth_) line_.assign(10, ' ');
  }

  PrinterRDORepType& job_;
  std::string line_;
  bool doubleWidth_ = false;
  bool escape_ = false;
  bool lineEmitted_ = false;
  bool pendingBlanks_ = false;
};

}  // namespace

void ReceiveFileWorker(PrinterRDORepType* job) {
  job->workerKind = 5;
  job->widestLine = 0;
  job->result = 0;
  platform::UiWindow* owner = job->owner;

  FastCom port;
  if (job->speed > 0) port.SetBaudRate(static_cast<std::uint32_t>(job->speed));
  if (!port.Open(job->portName, 20)) {
    job->result = kJobPortNotOpened;
    return;
  }
  job->outputPath = "RS_" + JobTimeStamp();
  if (job->operation < 4 || job->operation > 6) {
    job->outputPath.clear();
    job->result = kJobDone;
    port.Close();
    return;
  }

  platform::Clock::Sleep(20);
  constexpr int kBarMin = 0;
  constexpr int kBarMax = 100;
  std::string caption = "Odbi\xF3r pliku. ";
  if (owner != nullptr) {
    owner->ListClear("ListBox");
    owner->ProgressReset("Postep");
    owner->ProgressSet("Postep", kBarMax);
    owner->SetText("WydrukL", caption);
  }

  ReceivedText text(*job);
  iBuffer received;
  int coding = 0;
  bool detected = false;
  unsigned char endByte = kEndMazovia;
  std::int64_t budget = kSilenceBudgetMs;
  std::int64_t count = 0;  // bytes received
  const std::int64_t limit = job->outputLimit > 0 ? job->outputLimit : INT64_MAX;
  int barPosition = kBarMax;
  bool ended = false;
  while (!ended && budget > 0 && !job->abort) {
    received.Clear();
    port.ReadAvailable(received);
    if (received.Length() == 0) {
      SleepUnlessAborted(*job, kIdleSleepMs);
      budget -= kIdleSleepMs;
      barPosition = static_cast<int>(kBarMax - (kBarMax - kBarMin) * (kSilenceBudgetMs - budget) /
                                                   kSilenceBudgetMs);
      if (owner != nullptr) owner->ProgressSet("Postep", barPosition);
      continue;
    }
    if (barPosition < kBarMax - 2) {
      barPosition = kBarMax - 2;
      if (owner != nullptr) owner->ProgressSet("Postep", barPosition);
    }
    budget = kSilenceBudgetMs;
    if (!detected) {
      for (int i = 0; i < 2 && !job->abort; ++i) {
        SleepUnlessAborted(*job, kDetectWaitMs);
        port.ReadAvailable(received);
      }
      coding = received.DetectCodePage();
      if (coding > 0) {
        detected = true;
        caption += " PL: ";
        caption += received.CodePageName(coding);
        if (owner != nullptr) owner->SetText("WydrukL", caption);
      }
    }
    if (coding == kDeviceCoding) {
      endByte = kEndDevice;
    } else {
      received.ToCp1250(coding);
    }
    const bool shown = count < limit;
    count += received.Length();
    job->charCount = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
    if (shown && count < limit) {
      ended = !text.Feed(received.View(), coding, endByte);
    } else {
      // Past the output limit nothing more is shown; the end byte still
      // ends the reception.
      ended = received.View().find(static_cast<char>(endByte)) != std::string_view::npos;
    }
  }
  if (!ended) text.Flush();

  port.Close();
  if (owner != nullptr) owner->ProgressReset("Postep");
  job->result = job->abort ? kJobAborted : kJobDone;
}
