// The job record: the one description of the job that the main window runs,
// shared by the user-interface thread and at most one worker thread, and the
// two thread classes that run jobs.
//
// Texts are Windows-1250 bytes, except the file-system names `outputDirectory`,
// `outputName`, `outputPath` and `archiveDirectory`, which hold UTF-8 names as
// the file system takes them.
//
// Sharing rules: while `busy` is set the running worker owns the record and
// the user-interface thread writes only `abort`; it may read `busy`,
// `charCount` and `lineCount` at any time (they are atomic) and the other
// result fields once it has seen `busy` clear.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "jobs/Copytoolfields.h"
#include "jobs/Workfiles.h"
#include "platform/UiBridge.h"

class ECRClass;

struct PrinterRDORepType;

// A worker: one job run on the record. It reports through the record only.
using WorkerFunction = void (*)(PrinterRDORepType* job);

// Who asked a job to stop: kept beside `abort` (the one flag the workers
// poll) so that the job can say why it ended.
enum class StopCause : std::int32_t {
  None = 0,       // nobody said (the window closing under a running job)
  User = 1,       // the "Przerwij" button
  TimeLimit = 2,  // an unattended run's time limit
  Signal = 3,     // a signal to the process; `stopSignal` says which
};

struct PrinterRDORepType {
  PrinterRDORepType();
  ~PrinterRDORepType();
  PrinterRDORepType(const PrinterRDORepType&) = delete;
  PrinterRDORepType& operator=(const PrinterRDORepType&) = delete;

  // Ports are named by at most this many characters.
  static constexpr std::size_t kPortNameMax = 127;
  // `name` holds at most this many characters.
  static constexpr std::size_t kNameMax = 40;

  // Sets `portName`, cut to kPortNameMax characters.
  void SetPortName(const std::string& port);
  // Sets `name`, cut to kNameMax characters.
  void SetName(const std::string& text);

  // Which worker runs the job (WorkerKind, jobs/Kinds.h).
  std::int32_t workerKind = 0;
  // The window whose controls the worker fills ("ListBox", "Postep", the
  // device fields).
  platform::UiWindow* owner = nullptr;
  // Baud; -1 asks the port search to find it.
  std::int32_t speed = 0;
  std::string portName;
  std::atomic<bool> abort{false};
  // Why `abort` was set (RequestStop); cleared with it when a job starts.
  std::atomic<StopCause> stopCause{StopCause::None};
  std::atomic<int> stopSignal{0};
  std::atomic<bool> busy{false};
  bool toFile = false;
  bool keepDeviceCoding = false;
  bool buildPeriodReport = false;
  bool showCollectedLines = false;
  bool viaPrinter = false;
  std::string dailyReportTitle;
  std::int32_t lastDailyReportKind = 0;
  std::string outputDirectory;   // UTF-8, with its closing separator
  std::string archiveDirectory;  // UTF-8
  std::string rangeFrom;
  std::string rangeTo;
  std::string vatValue;
  std::int32_t widestLine = 0;
  std::atomic<std::int64_t> lineCount{0};
  std::int32_t result = 0;
  std::string outputName;  // UTF-8
  std::string uniqueNumber;
  std::string outputPath;  // UTF-8
  std::string copyNumber;
  std::int32_t nameFormat = 0;
  std::string name;
  std::int32_t operation = 0;
  std::int32_t commandPrefixA = 0;
  std::int32_t commandPrefixB = 0;
  std::int32_t documentNumber = 0;
  std::int32_t firstFile = 0;
  std::int32_t lastFile = 0;
  std::int32_t firstReport = 0;
  std::int32_t lastReport = 0;
  std::string periodFrom;
  std::string periodTo;
  std::atomic<std::int64_t> charCount{0};
  std::int64_t outputLimit = 0;
  std::array<std::uint16_t, 5> closingDateTime{};
  std::string closingSignature;
  bool showInvoiceOperations = false;
  char vatLetter = 'A';
  std::function<void(PrinterRDORepType*)> onFinished;
  ECRClass* cashRegister = nullptr;
  // The fixed work files every job uses (rooted in the work directory).
  WorkFilesType workFiles;
  // The fields the electronic-copy reports and the tool windows' jobs use.
  CopyToolFieldsType copyTool;
};

// Holds the record's busy flag for work that runs outside a job but uses
// what jobs use (the work files): taken by one test-and-set, released when
// the guard goes. Not taken when a job (or another guard) holds it.
class JobBusyGuard {
 public:
  explicit JobBusyGuard(PrinterRDORepType& job) : job_(job), taken_(!job.busy.exchange(true)) {}
  ~JobBusyGuard() {
    if (taken_) job_.busy = false;
  }
  JobBusyGuard(const JobBusyGuard&) = delete;
  JobBusyGuard& operator=(const JobBusyGuard&) = delete;
  bool Taken() const { return taken_; }

 private:
  PrinterRDORepType& job_;
  bool taken_;
};

// The file a worker writes its output to: `outputDirectory` joined with
// `outputName`. An empty directory means the user's files folder
// (platform::UserFilesDirectory, never the root of the file system); a
// directory given with a drive ("C:\dane\") lives in the work directory.
std::string JobOutputFile(const PrinterRDORepType& job);

// Result code left by a worker that ended by an exception or never ran.
inline constexpr std::int32_t kJobFailed = -204;
// Result code of a job whose device went away while it ran.
inline constexpr std::int32_t kJobLineLost = -206;
// What the user is told then.
extern const char* const kLineLostText;
extern const char* const kLineLostCaption;

// The message of a job that ran out of memory.
inline constexpr const char* kJobOutOfMemory =
    "Zabrak\xB3o pami\xEA" "ci operacyjnej. Zadanie zosta\xB3o przerwane.";
// Tells the user that a job ended for want of memory (the thread classes
// call it once the job has let go of the record; a job never ends so
// silently).
void TellJobOutOfMemory();

// Runs one worker function on the record on a thread of its own. The object
// is owned by the main window and reused for every job; a finished thread is
// joined before the next one starts and when the object goes.
class PrinterRDORepThread {
 public:
  PrinterRDORepThread() = default;
  ~PrinterRDORepThread();
  PrinterRDORepThread(const PrinterRDORepThread&) = delete;
  PrinterRDORepThread& operator=(const PrinterRDORepThread&) = delete;

  // Starts `worker` on `job` unless a job is running. `busy` is taken by one
  // atomic test-and-set, so of two starts at the same moment only one runs;
  // a refused start touches nothing in the record. Once `busy` is taken, the
  // per-job results (`result`, `lineCount`, `charCount`, `outputPath`) and
  // `abort` are cleared, `fill` (when given) writes the request fields, and
  // the thread starts. The worker's end clears `busy` whatever happened; an
  // exception from the worker leaves kJobFailed in `result`, and a worker
  // that ran out of memory says so in a message. A worker whose device went
  // away (platform::LineWatch) leaves its waits at once; its job ends with
  // kJobLineLost and the user is told so.
  bool Start(PrinterRDORepType* job, WorkerFunction worker,
             const std::function<void(PrinterRDORepType&)>& fill = {});

  // Whether a started thread has not ended yet.
  bool Running() const;
  // Waits up to ms clock milliseconds for the thread to end and joins it;
  // true when no thread is left running.
  bool WaitFor(int ms);
  // Gives up on a thread that does not end (the program is ending): the
  // thread is left to finish on its own.
  void Abandon();

 private:
  void JoinFinished();

  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> done_;
};

// Clears the per-job results of the record (used by every job start).
void ClearJobResults(PrinterRDORepType& job);

// Asks the running job to stop: the first cause given stays (signo: the
// signal's number, for StopCause::Signal), then `abort` is set.
void RequestStop(PrinterRDORepType& job, StopCause cause, int signo = 0);

// Runs a job's body on its thread: an exception leaves kJobFailed in the
// record. True when the body ran out of memory (the user is told once the
// job has let go of the record).
template <class Job, class Body>
bool RunJobBody(Job* job, Body&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    job->result = kJobFailed;
    return true;
  } catch (const std::length_error&) {
    job->result = kJobFailed;
    return true;
  } catch (...) {
    job->result = kJobFailed;
  }
  return false;
}

// Runs the archiving run: a `Doing` object (built when the thread starts)
// whose `Doing(job)` does the run and sets and clears `busy` itself. The
// starter takes `busy` by test-and-set first, so no second job or run can
// start between the start and the run's own first action.
template <class Job, class DoingClass>
class UniversalThreadClass {
 public:
  UniversalThreadClass() = default;
  ~UniversalThreadClass() { WaitFor(-1); }
  UniversalThreadClass(const UniversalThreadClass&) = delete;
  UniversalThreadClass& operator=(const UniversalThreadClass&) = delete;

  bool Start(Job* job) {
    if (job->busy.exchange(true)) return false;
    JoinFinished();
    ClearJobResults(*job);
    done_ = std::make_shared<std::atomic<bool>>(false);
    auto done = done_;
    thread_ = std::thread([job, done] {
      const bool outOfMemory = RunJobBody(job, [job] {
        DoingClass doing;
        doing.Doing(job);
      });
      job->busy = false;
      done->store(true);
      if (outOfMemory) TellJobOutOfMemory();
    });
    return true;
  }

  bool Running() const { return done_ && !done_->load(); }

  // ms < 0 waits without bound.
  bool WaitFor(int ms) {
    if (!thread_.joinable()) return true;
    if (ms >= 0 && !WaitDone(done_.get(), ms)) return false;
    thread_.join();
    return true;
  }

  void Abandon() {
    if (thread_.joinable()) thread_.detach();
  }

 private:
  static bool WaitDone(std::atomic<bool>* done, int ms);
  void JoinFinished() {
    if (thread_.joinable()) thread_.join();
  }

  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> done_;
};

// Waits up to ms clock milliseconds for *done.
bool WaitForFlag(const std::atomic<bool>& done, int ms);

template <class Job, class DoingClass>
bool UniversalThreadClass<Job, DoingClass>::WaitDone(std::atomic<bool>* done, int ms) {
  return WaitForFlag(*done, ms);
}
