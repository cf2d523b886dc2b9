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
#include "jobs/Kinds.h"
#include "jobs/Printoutlines.h"
#include "platform/Clock.h"

namespace {

constexpr std::int64_t kSilenceBudgetMs = 300000;
constexpr int kIdleSleepMs = 1000;
constexpr int kDetectWaitMs = 2000;
constexpr int kAbortPollMs = 50;
constexpr int kDeviceCoding = 5;
constexpr unsigned char kEndMazovia = 0x1A;
constexpr unsigned char kEndDevice = 0xFF;

// Sleeps ms clock milliseconds, ending early when the job is aborted or its
// line has gone.
void SleepUnlessAborted(const PrinterRDORepType& job, int ms) {
  const platform::Deadline end(ms);
  while (!job.abort && !end.Passed())
    platform::Clock::Sleep(static_cast<int>(std::min<std::int64_t>(end.LeftMs(), kAbortPollMs)));
}

}  // namespace

void ReceiveFileWorker(PrinterRDORepType* job) {
  job->workerKind = kWorkerReceiveFile;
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

  PrintoutLinesClass text(
      [job](std::string_view line) {
        if (job->owner != nullptr) job->owner->ListAddRow("ListBox", Cp1250TextToUnicode(line));
        job->widestLine = std::max<std::int32_t>(job->widestLine, static_cast<int>(line.size()));
      },
      PrintoutLinesClass::Source::kReceivedText);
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
    if (!port.ReadAvailable(received)) break;  // the line has gone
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
    job->charCount = count;
    const std::string_view bytes = received.View();
    const std::size_t end = bytes.find(static_cast<char>(endByte));
    if (shown && count < limit) {
      // The end byte ends the reception; what follows it is ignored.
      text.Feed(bytes.substr(0, end), coding == kDeviceCoding);
      ended = end != std::string_view::npos;
    } else {
      // Past the output limit nothing more is shown; the end byte still
      // ends the reception.
      ended = received.View().find(static_cast<char>(endByte)) != std::string_view::npos;
    }
  }
  text.Finish();

  port.Close();
  if (owner != nullptr) owner->ProgressReset("Postep");
  job->result = job->abort ? kJobAborted : kJobDone;
}
