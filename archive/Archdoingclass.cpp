#include "archive/Archdoingclass.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "archive/Archivefile.h"
#include "device/Controlbytes.h"
#include "device/Dlz_decomp.h"
#include "device/Frame.h"
#include "device/Helpers.h"
#include "jobs/Jobrecord.h"
#include "jobs/Saverowclass.h"
#include "journal/Convertcodepagesk.h"
#include "device/Kolvarcopy.h"
#include "platform/Clock.h"
#include "platform/WorkDir.h"

namespace fs = std::filesystem;

namespace {

using ctrl::kDle;
using ctrl::kSub;

// The printer's framed command that opens its journal pass-through.
constexpr std::string_view kPassThroughOn = "&d";
constexpr int kPassThroughPolls = 60;

// A first answer this short is asked for once more.
constexpr int kShortReply = 30;
constexpr int kAttempts = 2;
constexpr int kPauseBeforeRead = 200;

// Draining between attempts ends after this long without a byte, or after
// the limit (a device that keeps talking must not hold the run forever).
constexpr int kDrainQuietMs = 200;
constexpr int kDrainLimitMs = 5000;
constexpr int kDrainPollMs = 10;

// Texts of the run log (Windows-1250).
constexpr const char* kStart = "Rozpocz\xEA" "cie odczytu z <";
constexpr const char* kLogin = "Logowanie do Kopii poprzez port <";
constexpr const char* kNoLogin = "Nie mo\xBFna nawi\xB9za\xE6 po\xB3\xB9" "czenia z Kopi\xB9.";
constexpr const char* kReadingDirectory = "Odczyt katalogu w Kopii Elektronicznej.";
constexpr const char* kNoSerial = " Nie mo\xBFna odczyta\xE6 numeru seryjnego Kopii Elektronicznej.";
constexpr const char* kNoUnique =
    " Nie mo\xBFna odczyta\xE6 numeru unikatowego pami\xEA" "ci fiskalnej z Kopii Elektronicznej.";
constexpr const char* kNoDirectory = " Nie mo\xBFna odczyta\xE6 zestawu plik\xF3w z Kopii Elektronicznej.";
constexpr const char* kEmptyDirectory = " Odczytano pusty plik Directory z Kopii Elektronicznej.";
constexpr const char* kDiskListing = "Wczytanie katalogu z dysku: ";
constexpr const char* kDiskEmpty = "Katalog jest pusty.";
constexpr const char* kCopyEmpty = "Kopia elektroniczna jest pusta.";
constexpr const char* kVerifying = "Weryfikacja plik\xF3w na dysku i odczyt brakuj\xB9" "cych.";
constexpr const char* kReadFailed = " nie uda\xB3o si\xEA zapisa\xE6. B\xB3\xB9" "d komunikacyjny.";
constexpr const char* kNotSaved = "Nie zapisano: ";
constexpr const char* kNotSavedTail = ". Powa\xBFny b\xB3\xB9" "d systemowy (Framework).";
constexpr const char* kSaved = "Zapisano plik: ";
constexpr const char* kAbortedLine = "Przerwano dzia\xB3" "anie przez u\xBFytkownika.";
constexpr const char* kTimeLimitLine = "Przerwano dzia\xB3" "anie: up\xB3yn\xB9\xB3 limit czasu.";
constexpr const char* kSignalLine = "Przerwano dzia\xB3" "anie sygna\xB3" "em ";
constexpr const char* kModuleSilent = "Kopia Elektroniczna nie odpowiada od ";
constexpr const char* kEndLine = "Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie.";
constexpr const char* kEndWithError = "Odczyt zako\xF1" "czy\xB3 dzia\xB3" "anie z b\xB3\xEA" "dem: ";
constexpr const char* kNoPortLine = "Nie mo\xBFna otworzy\xE6 portu <";
constexpr const char* kNoArchiveDirectory = "Nie mo\xBFna utworzy\xE6 katalogu archiwum: ";
constexpr const char* kSkippedLine = "Pomini\xEAto nieczytelny wiersz katalogu Kopii: ";
constexpr const char* kDeviceLost = "Utracono po\xB3\xB9" "czenie z Kopi\xB9 Elektroniczn\xB9.";
constexpr const char* kNoLog = "Nie mo\xBFna zapisa\xE6 dziennika: ";
constexpr const char* kUnsoundBlock = " odczytany z b\xB3\xEA" "dem (kod kontroli ";
constexpr const char* kTooLargeBlock = " odczytany z b\xB3\xEA" "dem (wi\xEAkszy ni\xBF plik Kopii";
constexpr const char* kUnsoundTail = "), nie zapisano.";
constexpr const char* kFilesLeft = "Nie zarchiwizowano plik\xF3w: ";
constexpr const char* kSignatureRead = " odczytany z b\xB3\xEA" "dem (sygnatura), nie zapisano.";
constexpr const char* kNotConfirmed = " nie zosta\xB3 potwierdzony w ";
constexpr const char* kNotConfirmedTail = " odczytach, nie zapisano.";
constexpr const char* kSignatureDiffers = ": sygnatura wydrukowana ";
constexpr const char* kSignatureComputed = " r\xF3\xBFni si\xEA od obliczonej ";
constexpr const char* kSignatureKept = "; zachowano dane Kopii (dwa jednakowe odczyty).";
constexpr const char* kListingNotConfirmed =
    " Nie mo\xBFna potwierdzi\xE6 zestawu plik\xF3w z Kopii Elektronicznej (odczyty si\xEA r\xF3\xBFni\xB9).";
constexpr const char* kDiskFull = "Brak miejsca na dysku: nie zapisano ";
constexpr const char* kDiskFullTail = ", dalsze pliki nie b\xEA" "d\xB9 odczytane.";

// Unanswered this long (clock milliseconds), the module has stopped
// answering: longer than the first wait of any request, with its reminder.
constexpr std::int64_t kModuleSilentMs = 20000;

// Says how long the module has left the run unanswered, when that is long
// enough to say it has stopped answering; empty otherwise.
std::string Silence(KolvarCopyClass& link) {
  const std::int64_t ms = link.Port().IsOpen() ? link.Port().UnansweredMs() : 0;
  if (ms < kModuleSilentMs) return std::string();
  return kModuleSilent + std::to_string(ms / 1000) + " s.";
}

std::string SignalName(int signo) {
  switch (signo) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return std::to_string(signo);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "Z*.ej" in any letter case.
bool MatchesArchivePattern(const std::string& name) {
  if (name.size() < 4 || (name[0] != 'Z' && name[0] != 'z')) return false;
  const std::string tail = name.substr(name.size() - 3);
  return EqualNoCase(tail, ".ej");
}

// The printer shows its pass-through in the last byte of its answer to DLE:
// 0x7n with bit 3 set.
bool ShowsPassThrough(const iBuffer& reply) {
  if (reply.Length() == 0) return false;
  const auto last = static_cast<unsigned char>(reply.LastChar());
  return (last & 0xF0) == 0x70 && (last & 0x08) != 0;
}

bool ContainsEntryName(const std::string& line) {
  if (line.find(" Z") != std::string::npos) return true;
  const auto first = line.find_first_not_of(' ');
  return first != std::string::npos && line[first] == 'Z';
}

std::string WithSeparator(std::string directory) {
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

bool CanAppendTo(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  return std::fclose(f) == 0;
}

// The entry lines of a listing, from the first that holds "Z0000" to the
// last that names an entry: all the run takes from a listing.
std::vector<std::string> EntryLines(const std::vector<std::string>& lines) {
  std::size_t first = 0;
  while (first < lines.size() && lines[first].find("Z0000") == std::string::npos) ++first;
  std::size_t end = lines.size();
  while (end > first && !ContainsEntryName(lines[end - 1])) --end;
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                  lines.begin() + static_cast<std::ptrdiff_t>(end));
}

// The day's signature of a block as the signature window computes it from
// an archive file: none for a block that does not decode whole or whose text
// holds no form feed.
journal::DaySignature SignatureOf(std::string_view block) {
  std::string text;
  if (dlz::Decode(block, text) != dlz::kOk || text.find('\x0C') == std::string::npos) return {};
  return journal::SignDay(text);
}

// The block is the Directory entry's day: signed, its signature verifies,
// and its report number is the one the Directory gives.
bool VerifiedDayOf(const journal::DaySignature& day, const DirInterpreterClass& entry) {
  return day.Signed() && day.Matches() && ParseInt64Lenient(day.reportNumber) == entry.firstNumber;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Adds the thread CPU time of its own life to a total (seconds).
class CpuTime {
 public:
  explicit CpuTime(double& total) : total_(total), start_(Now()) {}
  ~CpuTime() { total_ += Now() - start_; }
  CpuTime(const CpuTime&) = delete;
  CpuTime& operator=(const CpuTime&) = delete;

 private:
  static double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  double& total_;
  double start_;
};

std::mutex g_outcomeMutex;
ArchRunOutcome g_lastOutcome;

}  // namespace

std::string ArchiveLogPath(const std::string& archiveDirectory) {
  // No archive directory, no log: it would land in whatever directory the
  // program was started from.
  if (archiveDirectory.empty()) return std::string();
  return NativePath(WithSeparator(archiveDirectory) + "log/log.txt").string();
}

ArchRunOutcome LastArchivingOutcome() {
  std::lock_guard lock(g_outcomeMutex);
  return g_lastOutcome;
}

void RunArchivingJob(PrinterRDORepType* job) {
  ArchDoingClass doing;
  doing.Doing(job);
}

void ArchDoingClass::Doing(PrinterRDORepType* job) {
  job->busy = true;
  job->workerKind = 4;
  job->widestLine = 0;
  job->result = 0;

  SaveRowClass sink(job->owner, true);
  sink.fromMazovia = false;
  const std::string logFile = ArchiveLogPath(job->archiveDirectory);
  sink.SetFileName(logFile);

  ArchRunRequest request;
  request.portName = job->portName;
  request.speed = job->speed;
  request.viaPrinter = job->viaPrinter;
  request.archiveDirectory = job->archiveDirectory;
  request.abort = &job->abort;
  request.stopCause = &job->stopCause;
  request.stopSignal = &job->stopSignal;
  request.logFile = logFile;
  request.onFinished = [this, job] {
    job->showCollectedLines = false;
    job->result = result_;
    {
      std::lock_guard lock(g_outcomeMutex);
      g_lastOutcome = {result_, reason_, notes_};
    }
    if (job->onFinished) job->onFinished(job);
  };
  Run(
      request,
      [&](const std::string& line) {
        sink.AddLine(std::string_view(line));
        ++job->lineCount;
      },
      [&](int linesPerStep) { sink.rowsPerStep = linesPerStep; });
  job->result = result_;
  job->abort = true;
  job->busy = false;
}

bool FileDirNumberLess(const FileDirType& a, const FileDirType& b) { return a.number < b.number; }

int FileDirNumberCompare(const FileDirType* a, const FileDirType* b) {
  if (FileDirNumberLess(*a, *b)) return -1;
  return FileDirNumberLess(*b, *a) ? 1 : 0;
}

void InsertSorted(DynamicPtrArrayClass<FileDirType>& list, FileDirType* record) {
  list.InsertSorted(record);
}

ArchDoingClass::ArchDoingClass() : diskFiles_(&FileDirNumberCompare) {}

ArchDoingClass::~ArchDoingClass() {
  directoryLines_.Clear();
  diskFiles_.Clear();
}

void ArchDoingClass::Log(const std::string& text) {
  if (log_ != nullptr && *log_) (*log_)(text);
}

// The first failure decides the outcome and its reason.
void ArchDoingClass::Fail(std::int32_t code, const std::string& reason) {
  if (result_ < 0) return;
  result_ = code;
  reason_ = reason;
}

bool ArchDoingClass::AbortRequested() const {
  return request_ != nullptr && request_->abort != nullptr && request_->abort->load();
}

// Waits, but not past an abort request.
void ArchDoingClass::Wait(int ms) const {
  while (ms > 0 && !AbortRequested()) {
    const int step = std::min(ms, 50);
    platform::Clock::Sleep(step);
    ms -= step;
  }
}

std::int32_t ArchDoingClass::Run(const ArchRunRequest& request, const LineSink& log,
                                 const ProgressSetup& progress) {
  request_ = &request;
  log_ = &log;
  result_ = 0;
  reason_.clear();
  filesWritten_ = filesRead_ = 0;
  deviceLost_ = false;
  lostSaid_ = false;
  diskFull_ = false;
  notes_.clear();
  confirmCpu_ = 0;
  aborted_ = false;
  portName_ = request.portName;
  data_.Clear();
  serialNumber_.clear();
  uniqueNumber_.clear();
  archiveDirectory_ = request.archiveDirectory;
  checker_.Reset();
  ArchiveCheckTolerance = false;
  directoryLines_.Clear();
  diskFiles_.Clear();

  // Every wait of the module steps ends as soon as the run is asked to stop.
  platform::AbortScope stopWaits(request.abort);
  // ... and as soon as the module is found gone.
  const platform::LineWatch line;
  KolvarCopyClass link(portName_);
  if (request.speed > 0) {
    link.Close();
    link.Port().SetBaudRate(static_cast<std::uint32_t>(request.speed));
    link.Open();
  }
  archiveDirectory_ = WithSeparator(archiveDirectory_);

  Log(std::string(kStart) + portName_ + "> do " + archiveDirectory_);

  if (!CreateDirectoryTree(archiveDirectory_)) {
    aborted_ = true;
    const std::string line = kNoArchiveDirectory + archiveDirectory_;
    Log(line);
    Fail(kWriteFailed, line);
  } else if (!request.logFile.empty() && !CanAppendTo(request.logFile)) {
    aborted_ = true;
    const std::string line = kNoLog + request.logFile;
    Log(line);
    Fail(kWriteFailed, line);
  }
  if (!link.Port().IsOpen()) {
    aborted_ = true;
    const std::string& why = link.Port().LastError();
    const std::string line = kNoPortLine + portName_ + ">" + (why.empty() ? "" : ": " + why) + ".";
    Log(line);
    Fail(kPortNotOpened, line);
  } else {
    try {
      if (request.viaPrinter && !LogIntoCopy(link)) aborted_ = true;
      if (!aborted_) ReadStatus(link);
      if (!aborted_) ReadDirectoryLines(link);
      if (!aborted_) ListDiskFiles();
      DirInterpreterClass parser;
      if (!aborted_) TrimDirectoryLines(parser);
      if (!aborted_) ArchiveFiles(link, parser, progress);
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    } catch (const std::length_error&) {
      OutOfMemory();
    }
  }

  // The end.
  aborted_ = AbortRequested();
  // A module that stopped answering is nobody's stop and no failure of its
  // own: it is said beside why the run ended.
  const std::string silence = deviceLost_ ? std::string() : Silence(link);
  if (aborted_) {
    result_ = kAborted;
    reason_ = StopLine();
    if (!silence.empty()) reason_ += " " + silence;
  } else if (result_ == 0) {
    result_ = kSucceeded;
  } else if (!silence.empty()) {
    reason_ = silence + " " + reason_;
  }
  if (request.onFinished) request.onFinished();
  if (aborted_) {
    Log(reason_);
  } else if (result_ == kSucceeded) {
    Log(kEndLine);
  } else {
    Log(kEndWithError + reason_);
  }
  // The printer leaves its pass-through even when the run was stopped.
  platform::AbortScope cleanUp(nullptr);
  if (request.viaPrinter && link.Port().IsOpen()) {
    iBuffer leave(kSub);
    link.Port().Write(leave);
  }
  link.Close();
  log_ = nullptr;
  request_ = nullptr;
  return result_;
}

std::string ArchDoingClass::StopLine() const {
  const StopCause cause =
      request_->stopCause != nullptr ? request_->stopCause->load() : StopCause::None;
  if (cause == StopCause::TimeLimit) return kTimeLimitLine;
  if (cause == StopCause::Signal) {
    const int signo = request_->stopSignal != nullptr ? request_->stopSignal->load() : 0;
    return kSignalLine + SignalName(signo) + ".";
  }
  return kAbortedLine;
}

bool ArchDoingClass::LineLost(KolvarCopyClass& link) {
  if (link.Port().Lost()) deviceLost_ = true;
  if (deviceLost_ && !lostSaid_) {
    lostSaid_ = true;
    aborted_ = true;
    Log(kDeviceLost);
    // Whatever went wrong before, this is why the run ends.
    result_ = kPortNotOpened;
    reason_ = kDeviceLost;
  }
  return deviceLost_;
}

// The run ends here; what it needed is given back before the line is logged.
void ArchDoingClass::OutOfMemory() {
  aborted_ = true;
  data_ = iBuffer();
  directoryLines_.Clear();
  diskFiles_.Clear();
  Log(kJobOutOfMemory);
  Fail(kDeviceFailed, kJobOutOfMemory);
}

bool ArchDoingClass::LogIntoCopy(KolvarCopyClass& link) {
  Log(std::string(kLogin) + portName_ + "> drukarki.");
  iBuffer command;
  command.Append(std::string_view(frame::Build(kPassThroughOn)));
  link.Port().WriteRetry(command);
  Wait(500);
  for (int poll = 0; poll < kPassThroughPolls && !AbortRequested(); ++poll) {
    iBuffer dle(kDle);
    link.Port().Write(dle);
    Wait(100);
    iBuffer reply;
    link.Port().ReadAvailable(reply, 100);
    if (ShowsPassThrough(reply)) return true;
    if (link.Port().Hungup()) break;
    Wait(900);
  }
  if (LineLost(link)) return false;
  Log(kNoLogin);
  Fail(kPortNotOpened, kNoLogin);
  return false;
}

void ArchDoingClass::ReadStatus(KolvarCopyClass& link) {
  Log(kReadingDirectory);
  const auto& status = link.ReadStatus(data_, true);
  if (LineLost(link)) return;
  serialNumber_ = status[1];
  uniqueNumber_ = status[2];
  if (serialNumber_.size() < 6) {
    const std::string line = "<" + portName_ + "> " + serialNumber_ + kNoSerial;
    Log(line);
    Fail(kDeviceFailed, line);
    aborted_ = true;
  }
  if (uniqueNumber_.size() < 6) {
    const std::string line = "<" + portName_ + "> " + uniqueNumber_ + kNoUnique;
    Log(line);
    Fail(kDeviceFailed, line);
    aborted_ = true;
  }
}

bool ArchDoingClass::ReadListing(KolvarCopyClass& link, std::vector<std::string>& lines,
                                bool& read) {
  lines.clear();
  data_.Clear();
  read = link.ReadDirectory(data_);
  if (!read || data_.Length() == 0) return false;
  // Lines end at LF; the CR before it goes with it.
  const std::string_view text = data_.View();
  std::size_t start = 0;
  while (start < text.size()) {
    auto lf = text.find('\n', start + 1);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::size_t length = end - start;
    if (lf != std::string_view::npos && length > 1 && text[end - 1] == '\r') --length;
    lines.emplace_back(text.substr(start, length));
    start = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return true;
}

void ArchDoingClass::ReadDirectoryLines(KolvarCopyClass& link) {
  // A listing is used when two reads give the same entry lines, byte for
  // byte: a changed digit would name a file the module never listed, or
  // fetch another file under a name. The heading and capacity lines name
  // nothing, so a change there costs no read.
  std::vector<std::vector<std::string>> entries;
  std::vector<std::string> lines;
  const int reads = request_->confirm ? kListingReads : 1;
  bool agreed = false;
  for (int i = 0; i < reads && !agreed && !AbortRequested(); ++i) {
    if (i > 0) Drain(link, kDrainQuietMs);
    bool read = false;
    const bool got = ReadListing(link, lines, read);
    if (LineLost(link)) return;
    if (!got) {
      if (i > 0) continue;
      const std::string line =
          "<" + portName_ + "> " + uniqueNumber_ + (read ? kEmptyDirectory : kNoDirectory);
      Log(line);
      Fail(kDeviceFailed, line);
      aborted_ = true;
      return;
    }
    std::vector<std::string> these = EntryLines(lines);
    {
      const CpuTime cpu(confirmCpu_);
      agreed = !request_->confirm ||
               std::find(entries.begin(), entries.end(), these) != entries.end();
    }
    entries.push_back(std::move(these));
  }
  if (AbortRequested()) return;
  if (!agreed) {
    const std::string line = "<" + portName_ + "> " + uniqueNumber_ + kListingNotConfirmed;
    Log(line);
    Fail(kDeviceFailed, line);
    aborted_ = true;
    return;
  }
  for (std::string& line : lines) directoryLines_.Add(new std::string(std::move(line)));
}

void ArchDoingClass::ListDiskFiles() {
  std::error_code ec;
  const fs::path folder = NativePath(archiveDirectory_);
  bool any = false;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!MatchesArchivePattern(name)) continue;
    if (!any) Log(kDiskListing + archiveDirectory_);
    any = true;
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
    if (name.size() < 5 || !std::all_of(name.begin() + 1, name.begin() + 5, IsDigit)) continue;
    auto* record = new FileDirType;
    record->number = static_cast<int>(ParseInt64Lenient(std::string_view(name).substr(1, 4)));
    record->fileName = name;
    record->size = static_cast<std::int64_t>(it->file_size(fileEc));
    InsertSorted(diskFiles_, record);
  }
  // The folder on disk is empty, not the module: the line says which.
  if (diskFiles_.Empty()) Log(std::string(kDiskEmpty) + " " + archiveDirectory_);
}

void ArchDoingClass::TrimDirectoryLines(DirInterpreterClass& parser) {
  while (!directoryLines_.Empty() && directoryLines_.At(0)->find("Z0000") == std::string::npos)
    RemoveLineAt(directoryLines_, 0);
  // The capacity lines at the end. Entry lines start with their name, with
  // or without a blank before it.
  while (!directoryLines_.Empty() &&
         !ContainsEntryName(*directoryLines_.At(directoryLines_.Count() - 1))) {
    parser.ParseSummary(*directoryLines_.At(directoryLines_.Count() - 1));
    RemoveLineAt(directoryLines_, directoryLines_.Count() - 1);
  }
  if (directoryLines_.Empty()) {
    Log(kCopyEmpty);
    aborted_ = true;  // nothing to archive: straight to the end
  }
}

void ArchDoingClass::ArchiveFiles(KolvarCopyClass& link, DirInterpreterClass& parser,
                                  const ProgressSetup& progress) {
  link.SetParams("", 3, 0);
  Log(kVerifying);
  if (progress) progress(std::max(1, directoryLines_.Count() / 2000) + 1);

  std::string left;
  int leftCount = 0;
  const std::size_t from = uniqueNumber_.find_first_not_of(' ');
  const std::string unique =
      from == std::string::npos
          ? std::string()
          : uniqueNumber_.substr(from, uniqueNumber_.find_last_not_of(' ') + 1 - from);
  for (int i = 0; i < directoryLines_.Count(); ++i) {
    if (AbortRequested()) return;
    std::string& line = *directoryLines_.At(i);
    const std::string original = line;
    parser.ParseEntry(line);
    // Every name carries the unique number of the module's status.
    const bool ours = parser.name.size() == 6 + unique.size() &&
                      parser.name.compare(6, std::string::npos, unique) == 0;
    if (!parser.valid || !IsModuleFileName(parser.name) || !IsDirectoryDate(parser.date) ||
        !ours) {
      // Never a name made of stale or foreign fields.
      if (original.find_first_not_of(' ') == std::string::npos) continue;
      const std::string text = kSkippedLine + original;
      Log(text);
      Fail(kDeviceFailed, text);
      continue;
    }
    if (!ArchiveOne(link, parser)) {
      const std::string name = parser.name + "_" + parser.date + ".ej";
      if (leftCount++ < 5) left += (left.empty() ? "" : ", ") + name;
    }
    if (LineLost(link)) return;
    // Every further block would fail to be written the same way.
    if (diskFull_) return;
  }
  if (leftCount > 0 && result_ >= 0)
    Fail(kDeviceFailed, kFilesLeft + left + (leftCount > 5 ? ", ..." : "") + " (" +
                            std::to_string(leftCount) + ")");
}

// The file of that name; of copies whose names differ only in letter case,
// the one spelt exactly so (the archive window lists that one too).
const FileDirType* ArchDoingClass::FindOnDisk(const std::string& name) const {
  const FileDirType* found = nullptr;
  for (int i = 0; i < diskFiles_.Count(); ++i) {
    const FileDirType* file = diskFiles_.At(i);
    if (file->fileName == name) return file;
    if (found == nullptr && EqualNoCase(file->fileName, name)) found = file;
  }
  return found;
}

// Sound by the block checks, or plain text (the opening file and the
// closing printout of a copy), which the checks take only when it is short.
// A block larger than any journal file is not sound whatever it holds.
bool ArchDoingClass::Sound(const iBuffer& block) {
  if (static_cast<std::int64_t>(block.Length()) > ArchiveFileLimit()) return false;
  if (checker_.CheckBuffer(block)) return true;
  // Plain text ends where the module ends every file, at its one 0xFF.
  const std::string_view text = block.View();
  const std::size_t end = text.find(static_cast<char>(dlz::kEndByte));
  return ArchControlClass::IsPlainText(text) && (end == std::string_view::npos || end + 1 == text.size());
}

bool ArchDoingClass::ReadBlock(KolvarCopyClass& link, int number) {
  data_.Clear();
  // The pause before a request also lets a late rest of an earlier reply
  // arrive and be thrown away, so it can never be taken for this block.
  Drain(link, kPauseBeforeRead);
  bool read = link.ReadBlock(data_, number);
  if (data_.Length() < kShortReply && !link.Port().Hungup() && !AbortRequested()) {
    Wait(kPauseBeforeRead);
    // A short reply may be the start of one that paused longer than the
    // reader waits: let the rest of it come and go first, or it would end up
    // in front of the second reply.
    Drain(link, KolvarCopyClass::kBlockSilenceMs);
    data_.Clear();
    read = link.ReadBlock(data_, number);
  }
  if (!read && link.Port().Hungup()) deviceLost_ = true;
  return read;
}

void ArchDoingClass::Drain(KolvarCopyClass& link, int quietMs) {
  iBuffer junk;
  // Both budgets count as passed once the run is asked to stop.
  const platform::Deadline limit(kDrainLimitMs);
  platform::Deadline quiet(quietMs);
  while (!quiet.Passed() && !limit.Passed()) {
    if (link.Port().InQueue() > 0) {
      junk.Clear();
      link.Port().ReadAvailable(junk, 0);
      quiet.Restart();
    }
    platform::Clock::Sleep(kDrainPollMs);
  }
}

bool ArchDoingClass::Save(const std::string& name, const std::string& path,
                          std::string_view block) {
  std::string why;
  int error = 0;
  if (!platform::ReplaceFile(path, block, &why, &error)) {
    const std::string line = kNotSaved + name + kNotSavedTail;
    Log(line);
    if (error == ENOSPC) {
      diskFull_ = true;
      const std::string full = kDiskFull + name + kDiskFullTail;
      Log(full);
      Fail(kWriteFailed, full);
    }
    Fail(kWriteFailed, line + " " + why);
    return false;
  }
  ++filesWritten_;
  Log(kSaved + name);
  return true;
}

bool ArchDoingClass::ArchiveOne(KolvarCopyClass& link, const DirInterpreterClass& entry) {
  const std::string name = entry.name + "_" + entry.date + ".ej";
  const FileDirType* onDisk = FindOnDisk(name);
  const std::string diskName = onDisk != nullptr ? onDisk->fileName : name;
  const std::string path = NativePath(archiveDirectory_ + diskName).string();
  const bool confirm = request_->confirm;
  // Sound reads not yet confirmed, to find two equal ones among them.
  std::vector<std::string> reads;
  // The file on disk when it passes the checks; when it may be the module's
  // own (no signature, or one that differs) it counts as one read.
  std::string disk;
  // Every file on disk is checked, the opening file and the closing
  // printout too (as plain text where they are no compressed stream).
  if (onDisk != nullptr) {
    checker_.SetRestartValue(entry.firstNumber);
    checker_.LoadFile(path);
    if (Sound(checker_.Block())) {
      if (!confirm) return true;
      const CpuTime cpu(confirmCpu_);
      disk.assign(checker_.Block().View());
      const journal::DaySignature day = SignatureOf(disk);
      // A signed day whose signature verifies is sound when it is the day
      // the Directory lists under that name; anything else may still be the
      // module's own bytes.
      if (VerifiedDayOf(day, entry)) return true;
      reads.push_back(disk);
    }
  }
  for (int attempt = 0; attempt < (confirm ? kMaxReads : kAttempts); ++attempt) {
    if (!ReadBlock(link, entry.fileNumber)) {
      if (AbortRequested()) return false;  // cut short by the stop: nothing written
      Log("Plik: " + archiveDirectory_ + name + kReadFailed);
      if (deviceLost_) return false;
      Drain(link, kDrainQuietMs);
      continue;
    }
    ++filesRead_;
    checker_.SetRestartValue(entry.firstNumber);
    // A block that fails its check never reaches the archive: a file that
    // was missing stays missing, an unsound one stays as it was, and the
    // next run reads it again.
    if (!Sound(data_)) {
      const bool tooLarge = static_cast<std::int64_t>(data_.Length()) > ArchiveFileLimit();
      Log("Plik: " + archiveDirectory_ + name +
          (tooLarge ? std::string(kTooLargeBlock)
                    : kUnsoundBlock + std::to_string(checker_.ResultCode())) +
          kUnsoundTail);
      Drain(link, kDrainQuietMs);
      continue;
    }
    if (!confirm) return Save(name, path, data_.View());
    const std::string_view block = data_.View();
    journal::DaySignature day;
    bool confirmed = false;
    bool asOnDisk = false;
    {
      const CpuTime cpu(confirmCpu_);
      day = SignatureOf(block);
      // A sound day of another number is what a request changed on the way
      // brings: it counts as one read, never as the file asked for.
      confirmed = VerifiedDayOf(day, entry) ||
                  std::find(reads.begin(), reads.end(), block) != reads.end();
      if (!confirmed) reads.emplace_back(block);
      asOnDisk = onDisk != nullptr && disk == block;
    }
    // (The reply ended where the module ends a block: the pause before the
    // next request is drain enough.)
    if (!confirmed) {
      if (day.Signed()) Log("Plik: " + archiveDirectory_ + name + kSignatureRead);
      continue;
    }
    if (!day.Matches() && day.Signed()) {
      // Two reads the same byte for byte: the module holds the day so.
      const std::string note = "Plik: " + archiveDirectory_ + name + kSignatureDiffers +
                               day.printed + kSignatureComputed + Upper(day.digest) +
                               kSignatureKept;
      Log(note);
      notes_.push_back(note);
    }
    // The file on disk holds these bytes already.
    if (asOnDisk) return true;
    return Save(name, path, block);
  }
  if (confirm && !deviceLost_ && !AbortRequested())
    Log("Plik: " + archiveDirectory_ + name + kNotConfirmed + std::to_string(kMaxReads) +
        kNotConfirmedTail);
  return false;
}
