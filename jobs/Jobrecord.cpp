/*
 * Sets up the job record and runs one worker at a time on it on a thread of its own. Start takes
 * `busy`, joins a thread that is still on its way out, clears the results, lets `fill` write the
 * request and starts the thread. That thread runs the worker under a line watch, clears `busy` and
 * then sets a done flag. Running and WaitFor poll that flag; the flag is shared with the thread,
 * so it lives on after Abandon detaches it.
 */
#include "jobs/Jobrecord.h"

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"

const char* const kLineLostText =
    "Utracono po\xB3\xB9"
    "czenie z urz\xB9"
    "dzeniem.";
const char* const kLineLostCaption =
    "B\xA3"
    "AD KOMUNIKACJI";

PrinterRDORepType::PrinterRDORepType() : dailyReportTitle("RAPORT FISKALNY DOBOWY") {}

PrinterRDORepType::~PrinterRDORepType() = default;

void PrinterRDORepType::SetPortName(const std::string& port) {
  // substr(0, n) keeps a shorter name whole. A 200-character name keeps its first 127.
  portName = port.substr(0, kPortNameMax);
}

void PrinterRDORepType::SetName(const std::string& text) { name = text.substr(0, kNameMax); }

void TellJobOutOfMemory() {
  platform::Prompt().Message(kJobOutOfMemory, "Komunikat o b\xB3\xEA" "dzie",
                             platform::MessageKind::Error);
}

void ClearJobResults(PrinterRDORepType& job) {
  job.abort = false;
  job.stopCause = StopCause::None;
  job.stopSignal = 0;
  job.result = 0;
  job.lineCount = 0;
  job.charCount = 0;
  job.outputPath.clear();
}

void RequestStop(PrinterRDORepType& job, StopCause cause, int signo) {
  // Once the job has stopped for one reason, a later request changes
  // nothing about why.
  if (!job.abort && job.stopCause == StopCause::None) {
    // The signal number is written before the cause, so a reader that sees Signal also finds its
    // number. Other causes store 0: RequestStop(job, User, 15) leaves stopSignal 0.
    job.stopSignal = cause == StopCause::Signal ? signo : 0;
    job.stopCause = cause;
  }
  // Set on every call, including when an earlier cause already stands.
  job.abort = true;
}

bool WaitForFlag(const std::atomic<bool>& done, int ms) {
  // The deadline is taken once, and the flag is polled every 5 ms. With ms 0, end is now, so an
  // unset flag returns false at the first check.
  const std::int64_t end = platform::Clock::MonotonicMs() + ms;
  while (!done.load()) {
    if (platform::Clock::MonotonicMs() >= end) return false;
    platform::Clock::Sleep(5);
  }
  return true;
}

PrinterRDORepThread::~PrinterRDORepThread() {
  // Blocks until the worker ends, unless Abandon has detached it.
  if (thread_.joinable()) thread_.join();
}

void PrinterRDORepThread::JoinFinished() {
  if (thread_.joinable()) thread_.join();
}

bool PrinterRDORepThread::Start(PrinterRDORepType* job, WorkerFunction worker,
                                const std::function<void(PrinterRDORepType&)>& fill) {
  if (job == nullptr || worker == nullptr) return false;
  // exchange returns the old value: true means a job or a JobBusyGuard holds the record, and
  // nothing is touched.
  if (job->busy.exchange(true)) return false;
  // `busy` was clear, so an earlier worker has finished its work; its thread
  // may still be on its way out.
  JoinFinished();
  // Results are cleared only after `busy` is taken, so a refused start leaves them as they were.
  ClearJobResults(*job);
  try {
    if (fill) fill(*job);
    // Each start makes a new flag. The lambda holds its own pointer to it, so the flag outlives a
    // later start or a detach.
    done_ = std::make_shared<std::atomic<bool>>(false);
    auto done = done_;
    thread_ = std::thread([job, worker, done] {
      bool lost = false;
      bool outOfMemory = false;
      {
        const platform::LineWatch line;
        outOfMemory = RunJobBody(job, [job, worker] { worker(job); });
        lost = line.Lost();
      }
      // Replaces whatever result the worker left.
      if (lost) job->result = kJobLineLost;
      job->busy = false;
      // Said once the job is over, so the answer holds nothing up.
      if (lost)
        platform::Prompt().Message(kLineLostText, kLineLostCaption, platform::MessageKind::Error);
      // Done is set after the line-lost message but before the out-of-memory one. Running()
      // therefore stays true while the first is shown, but not the second.
      done->store(true);
      if (outOfMemory) TellJobOutOfMemory();
    });
  } catch (...) {
    // The request could not be written or no thread could be made: the job
    // never ran.
    job->result = kJobFailed;
    job->busy = false;
    return false;
  }
  return true;
}

// False before any start, because done_ is still null.
bool PrinterRDORepThread::Running() const { return done_ && !done_->load(); }

bool PrinterRDORepThread::WaitFor(int ms) {
  if (!thread_.joinable()) return true;
  // A negative ms skips the poll and joins without bound.
  if (ms >= 0 && !WaitForFlag(*done_, ms)) return false;
  thread_.join();
  return true;
}

void PrinterRDORepThread::Abandon() {
  if (thread_.joinable()) thread_.detach();
}

std::string JobOutputFile(const PrinterRDORepType& job) {
  const std::string& dir = job.outputDirectory;
  if (dir.empty()) return (platform::UserFilesDirectory() / job.outputName).string();
  // The drive form is an ASCII first character followed by ':'. For example, "C:\dane\" plus
  // "r.txt" goes to WorkFile as "C:\dane\r.txt".
  if (dir.size() >= 2 && dir[1] == ':' && static_cast<unsigned char>(dir[0]) < 0x80)
    return platform::WorkFile(dir + job.outputName).string();
  std::string path = dir;
  // Otherwise backslashes become slashes and one closing slash is ensured: "dane\out" plus "r.txt"
  // gives "dane/out/r.txt". back() is safe because dir is not empty here.
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.back() != '/') path += '/';
  return path + job.outputName;
}
