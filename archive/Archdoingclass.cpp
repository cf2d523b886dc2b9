#include "archive/Archdoingclass.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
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
constexpr const char* kNotConfirmed = " nie zosta\xB3 potwierdzony w ";
constexpr const char* kNotConfirmedTail = " odczytach, nie zapisano.";
constexpr const char* kSignatureDiffers = ": sygnatura wydrukowana ";
constexpr const char* kSignatureComputed = " r\xF3\xBFni si\xEA od obliczonej ";
constexpr const char* kSignatureKept = "; zachowano dane Kopii (dwa jednakowe odczyty).";
constexpr const char* kStatusNotConfirmed =
    " Nie mo\xBFna potwierdzi\xE6 numer\xF3w Kopii Elektronicznej (odczyty statusu si\xEA r\xF3\xBFni\xB9).";
constexpr const char* kEntryNotConfirmed =
    ": nie potwierdzono wiersza katalogu Kopii Elektronicznej (odczyty si\xEA r\xF3\xBFni\xB9), plik "
    "zostanie odczytany w nast\xEApnym przebiegu.";
constexpr const char* kNumberDiffers = ": raport dobowy nr ";
constexpr const char* kNumberListed = ", a katalog Kopii podaje nr ";
constexpr const char* kUnconfirmedOnDisk = ": nie potwierdzono w ";
constexpr const char* kUnconfirmedOnDiskTail =
    " odczytach, plik na dysku pozostaje bez zmian.";
constexpr const char* kFilesUnconfirmed = "Nie potwierdzono plik\xF3w na dysku: ";
// What the device prints after the signed data of a day: the blank-run mark
// that centres the signature phrase, the phrase and its line end; after the
// printed digits, two line ends.
constexpr const char* kSignatureLineStart = "\x08\x2ASHA1 DANYCH DOBOWYCH\x0D";
constexpr const char* kSignatureLineEnd = "\x0D\x0D";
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

// The file number an entry line names: the four digits after the "Z" that
// begins it (blanks before it aside); -1 for a line that names no entry.
int EntryNumber(std::string_view line) {
  const std::size_t z = line.find_first_not_of(' ');
  if (z == std::string_view::npos || line[z] != 'Z' || z + 5 > line.size()) return -1;
  int number = 0;
  for (std::size_t k = z + 1; k < z + 5; ++k) {
    if (!IsDigit(line[k])) return -1;
    number = number * 10 + (line[k] - '0');
  }
  return number;
}

// The entry lines of several reads of the Directory listing, matched by the
// file number they name. A line is taken when two reads hold it byte for
// byte.
class ListingVotes {
 public:
  void Add(const std::vector<std::string>& lines) {
    ++reads_;
    std::set<std::string> lineSeen;
    std::set<int> numberSeen;
    // Lines since the last entry that name none: between two entries they
    // are unreadable entry lines, after the last one the capacity lines.
    std::vector<std::string> pending;
    bool entries = false;
    for (const std::string& line : lines) {
      const int number = EntryNumber(line);
      if (number < 0) {
        if (entries) pending.push_back(line);
        continue;
      }
      for (const std::string& odd : pending)
        if (odd.find_first_not_of(' ') != std::string::npos && lineSeen.insert(odd).second)
          ++odd_[odd];
      pending.clear();
      entries = true;
      if (!lineSeen.insert(line).second) continue;
      Entry& entry = entries_[number];
      if (numberSeen.insert(number).second) ++entry.reads;
      const auto same = std::find_if(entry.lines.begin(), entry.lines.end(),
                                     [&](const auto& l) { return l.first == line; });
      if (same != entry.lines.end()) {
        ++same->second;
      } else {
        entry.lines.emplace_back(line, 1);
      }
    }
    if (entries) tail_ = std::move(pending);
  }
  // Lines between entries that name no entry, held by two reads or more.
  std::vector<std::string> Unreadable() const {
    std::vector<std::string> out;
    for (const auto& [line, count] : odd_)
      if (count >= 2) out.push_back(line);
    return out;
  }

  int Reads() const { return reads_; }
  bool AnyEntry() const { return !entries_.empty(); }
  // Every number seen has a line that two reads agree on.
  bool Settled() const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [](const auto& e) { return e.second.Taken(); });
  }
  // The lines taken, in number order (lines of one number as first read).
  std::vector<std::string> Taken() const {
    std::vector<std::string> out;
    for (const auto& [number, entry] : entries_)
      for (const auto& [line, count] : entry.lines)
        if (count >= 2) out.push_back(line);
    return out;
  }
  // The numbers no two reads agree on. A number that only one read of three
  // or more gave, outside the numbers taken, is a changed digit of another
  // line: the module never listed it.
  std::vector<int> Unsettled() const {
    int lowest = -1;
    int highest = -1;
    for (const auto& [number, entry] : entries_) {
      if (!entry.Taken()) continue;
      if (lowest < 0) lowest = number;
      highest = number;
    }
    std::vector<int> out;
    for (const auto& [number, entry] : entries_) {
      if (entry.Taken()) continue;
      const bool stray = entry.reads == 1 && reads_ >= 3 && lowest >= 0 &&
                         (number < lowest || number > highest);
      if (!stray) out.push_back(number);
    }
    return out;
  }
  // The lines after the last entry of the last read that held entries (the
  // capacity lines).
  const std::vector<std::string>& Tail() const { return tail_; }

 private:
  struct Entry {
    std::vector<std::pair<std::string, int>> lines;  // each line and how many reads held it
    int reads = 0;                                   // reads that named the number
    bool Taken() const {
      return std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.second >= 2; });
    }
  };
  std::map<int, Entry> entries_;
  std::map<std::string, int> odd_;
  std::vector<std::string> tail_;
  int reads_ = 0;
};

// The day's signature of a block as the signature window computes it from
// an archive file: none for a block that does not decode whole or whose text
// holds no form feed. The decoded text is left in `text`.
journal::DaySignature SignatureOf(std::string_view block, std::string& text) {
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
  summaryLines_.clear();
  entriesSeen_ = false;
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
  // The serial and unique numbers are taken when two reads agree on them: a
  // changed digit of the unique number would make every entry of the listing
  // look foreign, a changed letter of the reply would lose both numbers.
  using Numbers = std::pair<std::string, std::string>;
  std::vector<Numbers> seen;
  const int reads = request_->confirm ? kStatusReads : 1;
  bool agreed = false;
  for (int i = 0; i < reads && !agreed; ++i) {
    if (i > 0) Drain(link, kDrainQuietMs);
    data_.Clear();
    const auto& status = link.ReadStatus(data_, true);
    // Cut short by a stop: the run's end line says who stopped it.
    if (AbortRequested()) {
      aborted_ = true;
      return;
    }
    if (LineLost(link)) return;
    Numbers these{status[1], status[2]};
    agreed = !request_->confirm || std::find(seen.begin(), seen.end(), these) != seen.end();
    seen.push_back(std::move(these));
    // A module that does not answer at all is not asked again: the lines
    // below say what is missing.
    if (data_.Length() == 0) agreed = true;
  }
  if (!agreed) {
    const std::string line = "<" + portName_ + ">" + kStatusNotConfirmed;
    Log(line);
    Fail(kDeviceFailed, line);
    aborted_ = true;
    return;
  }
  serialNumber_ = seen.back().first;
  uniqueNumber_ = seen.back().second;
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
  std::vector<std::string> lines;
  if (!request_->confirm) {
    bool read = false;
    const bool got = ReadListing(link, lines, read);
    if (AbortRequested()) {
      aborted_ = true;
      return;
    }
    if (LineLost(link)) return;
    if (!got) {
      NoListing(read);
      return;
    }
    for (std::string& line : lines) directoryLines_.Add(new std::string(std::move(line)));
    return;
  }
  // The listing is confirmed entry by entry: an entry line is taken when two
  // reads give it byte for byte (a changed digit would name a file the
  // module never listed, or fetch another file under a name). Lines are
  // matched by the file number they name, so a change in one line costs
  // that line one more read, not the whole listing. The heading and capacity
  // lines name nothing and are not confirmed.
  ListingVotes votes;
  bool anyRead = false;
  for (int i = 0; i < kListingReads; ++i) {
    if (i > 0) Drain(link, kDrainQuietMs);
    bool read = false;
    const bool got = ReadListing(link, lines, read);
    // Cut short by a stop: the run's end line says who stopped it.
    if (AbortRequested()) {
      aborted_ = true;
      return;
    }
    if (LineLost(link)) return;
    if (!got) {
      if (i > 0) continue;
      NoListing(read);
      return;
    }
    anyRead = true;
    const CpuTime cpu(confirmCpu_);
    votes.Add(lines);
    if (votes.Reads() >= 2 && votes.Settled()) break;
  }
  if (!anyRead) return;
  const CpuTime cpu(confirmCpu_);
  for (const std::string& line : votes.Taken()) directoryLines_.Add(new std::string(line));
  summaryLines_ = votes.Tail();
  entriesSeen_ = votes.AnyEntry();
  // As the module holds them: skipped, and the run does not succeed.
  for (const std::string& line : votes.Unreadable()) {
    const std::string text = kSkippedLine + line;
    Log(text);
    Fail(kDeviceFailed, text);
  }
  for (const int number : votes.Unsettled()) {
    char name[16];
    std::snprintf(name, sizeof name, "Z%04d", number);
    const std::string line = "<" + portName_ + "> " + name + kEntryNotConfirmed;
    Log(line);
    Fail(kDeviceFailed, line);
  }
}

void ArchDoingClass::NoListing(bool read) {
  const std::string line =
      "<" + portName_ + "> " + uniqueNumber_ + (read ? kEmptyDirectory : kNoDirectory);
  Log(line);
  Fail(kDeviceFailed, line);
  aborted_ = true;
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
  if (request_->confirm) {
    // The confirmed listing holds entry lines only.
    for (const std::string& line : summaryLines_) {
      std::string summary = line;
      parser.ParseSummary(summary);
    }
    if (!entriesSeen_) {
      Log(kCopyEmpty);
      aborted_ = true;  // nothing to archive: straight to the end
    }
    return;
  }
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

  // Files that are not in place after the run: missing ones, and ones on
  // disk that could not be confirmed.
  std::vector<std::string> missing;
  std::vector<std::string> unconfirmed;
  const std::size_t from = uniqueNumber_.find_first_not_of(' ');
  const std::string unique =
      from == std::string::npos
          ? std::string()
          : uniqueNumber_.substr(from, uniqueNumber_.find_last_not_of(' ') + 1 - from);
  // The numbering a file's check goes on from: the last file's that ended
  // sound, or a fresh one after a file that did not (what became of one file
  // never decides another's check).
  ArchControlClass::Carry carry;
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
    const FileState state = ArchiveOne(link, parser, carry);
    const std::string name = parser.name + "_" + parser.date + ".ej";
    if (state == FileState::kInPlace) {
      carry = checker_.Carried();
    } else {
      carry = ArchControlClass::Carry{};
      if (state == FileState::kMissing) missing.push_back(name);
      if (state == FileState::kUnconfirmed) unconfirmed.push_back(name);
    }
    if (LineLost(link)) return;
    // Every further block would fail to be written the same way.
    if (diskFull_) return;
  }
  if (AbortRequested() || result_ < 0) return;
  // Names of at most five files, then how many.
  const auto listed = [](const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size() && k < 5; ++k) text += (k > 0 ? ", " : "") + names[k];
    return text + (names.size() > 5 ? ", ..." : "") + " (" + std::to_string(names.size()) + ")";
  };
  std::string why;
  if (!missing.empty()) why = kFilesLeft + listed(missing);
  if (!unconfirmed.empty()) why += (why.empty() ? "" : "; ") + (kFilesUnconfirmed + listed(unconfirmed));
  if (!why.empty()) Fail(kDeviceFailed, why);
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

// A file on disk that is a signed day and holds nothing its signature and
// the device's layout do not settle: every token's every bit counts, the
// day's signature verifies over its data, its report number is the one the
// Directory gives, and after the signed data stands exactly what the device
// prints there: the blank-run mark that centres "SHA1 DANYCH DOBOWYCH", the
// phrase, its line end, the printed digits, two line ends, and then the end
// byte. A file that holds anything else is kept only when the module sends
// the same bytes.
bool ArchDoingClass::SettledOnDisk(std::string_view block, const DirInterpreterClass& entry) {
  if (!dlz::EveryBitCounts(block)) return false;
  std::string text;
  const journal::DaySignature day = SignatureOf(block, text);
  if (!VerifiedDayOf(day, entry)) return false;
  const std::string trailer = std::string(kSignatureLineStart) + day.printed + kSignatureLineEnd;
  return day.cut != std::string::npos && text.size() - day.cut == trailer.size() &&
         text.compare(day.cut, std::string::npos, trailer) == 0;
}

ArchDoingClass::FileState ArchDoingClass::ArchiveOne(KolvarCopyClass& link,
                                                     const DirInterpreterClass& entry,
                                                     const ArchControlClass::Carry& carry) {
  const std::string name = entry.name + "_" + entry.date + ".ej";
  const FileDirType* onDisk = FindOnDisk(name);
  const std::string diskName = onDisk != nullptr ? onDisk->fileName : name;
  const std::string path = NativePath(archiveDirectory_ + diskName).string();
  const std::string shown = "Plik: " + archiveDirectory_ + name;
  const bool confirm = request_->confirm;
  // Every check of this file starts from the same numbering.
  const auto check = [&](const iBuffer& block) {
    checker_.Resume(carry);
    checker_.SetRestartValue(entry.firstNumber);
    return Sound(block);
  };
  // The file on disk, when it passes the checks: the bytes one read of the
  // module must bring to confirm it.
  std::string disk;
  // Every file on disk is checked, the opening file and the closing
  // printout too (as plain text where they are no compressed stream).
  if (onDisk != nullptr) {
    checker_.LoadFile(path);
    const iBuffer loaded = checker_.Block();
    if (check(loaded)) {
      if (!confirm) return FileState::kInPlace;
      const CpuTime cpu(confirmCpu_);
      disk.assign(loaded.View());
      if (SettledOnDisk(disk, entry)) return FileState::kInPlace;
    }
  }
  // Sound reads not yet confirmed, to find two equal ones among them.
  std::vector<std::string> reads;
  int attempts = 0;
  int sound = 0;
  int unsoundCode = 0;
  bool tooLarge = false;
  const int bound = confirm ? kMaxReads : kAttempts;
  for (; attempts < bound; ++attempts) {
    if (!ReadBlock(link, entry.fileNumber)) {
      if (AbortRequested()) return FileState::kStopped;  // nothing written
      if (deviceLost_) return FileState::kStopped;
      Drain(link, kDrainQuietMs);
      continue;
    }
    ++filesRead_;
    // A block that fails its check never reaches the archive: a file that
    // was missing stays missing, an unsound one stays as it was, and the
    // next run reads it again.
    if (!check(data_)) {
      tooLarge = static_cast<std::int64_t>(data_.Length()) > ArchiveFileLimit();
      unsoundCode = checker_.ResultCode();
      Drain(link, kDrainQuietMs);
      continue;
    }
    ++sound;
    if (!confirm) return Save(name, path, data_.View()) ? FileState::kInPlace : FileState::kMissing;
    const std::string_view block = data_.View();
    bool confirmed = false;
    bool asOnDisk = false;
    {
      const CpuTime cpu(confirmCpu_);
      // One read the same as the file on disk confirms the file; otherwise
      // two reads the same byte for byte confirm the module's block.
      asOnDisk = !disk.empty() && disk == block;
      confirmed = asOnDisk || std::find(reads.begin(), reads.end(), block) != reads.end();
      if (!confirmed) reads.emplace_back(block);
    }
    // (The reply ended where the module ends a block: the pause before the
    // next request is drain enough.)
    if (!confirmed) continue;
    NoteWhatTheModuleHolds(shown, block, entry);
    if (asOnDisk) return FileState::kInPlace;
    return Save(name, path, block) ? FileState::kInPlace : FileState::kMissing;
  }
  if (AbortRequested() || deviceLost_) return FileState::kStopped;
  // One line says what became of the file.
  std::string line;
  if (onDisk != nullptr) {
    line = shown + kUnconfirmedOnDisk + std::to_string(attempts) + kUnconfirmedOnDiskTail;
  } else if (sound > 0) {
    line = shown + kNotConfirmed + std::to_string(attempts) + kNotConfirmedTail;
  } else if (unsoundCode != 0 || tooLarge) {
    line = shown + (tooLarge ? std::string(kTooLargeBlock)
                             : kUnsoundBlock + std::to_string(unsoundCode)) +
           kUnsoundTail;
  } else {
    line = shown + kReadFailed;
  }
  Log(line);
  return onDisk != nullptr ? FileState::kUnconfirmed : FileState::kMissing;
}

// A block two reads agree on is what the module holds, also where its
// printed signature or its report number says otherwise: it is kept, and one
// line says so.
void ArchDoingClass::NoteWhatTheModuleHolds(const std::string& shown, std::string_view block,
                                           const DirInterpreterClass& entry) {
  journal::DaySignature day;
  {
    const CpuTime cpu(confirmCpu_);
    std::string text;
    day = SignatureOf(block, text);
  }
  if (!day.Signed()) return;
  std::string note;
  if (!day.Matches()) {
    note = shown + kSignatureDiffers + day.printed + kSignatureComputed + Upper(day.digest) +
           kSignatureKept;
  } else if (ParseInt64Lenient(day.reportNumber) != entry.firstNumber) {
    note = shown + kNumberDiffers + day.reportNumber + kNumberListed +
           std::to_string(entry.firstNumber) + kSignatureKept;
  }
  if (note.empty()) return;
  Log(note);
  notes_.push_back(note);
}
