// ArchDoingClass: one archiving run. It brings an archive directory up to
// date with the journal the electronic-copy module holds: every file the
// module lists that is missing from the directory, or there but unsound, is
// read from the module and written as one archive file
// ("Z0007.ABC1234567890_2015-03-12.ej", the module's block as read). The
// module is reached directly or through a fiscal printer in journal
// pass-through. Every step is logged as one line; the run never asks.
//
// Every file on disk is checked, the opening file 0 and the closing printout
// too. Files on disk are only ever replaced whole: a block is written under
// a temporary name, flushed and renamed. A block that fails its check never
// reaches the archive: a missing file stays missing and an unsound one as it
// was, the run ends saying which files were left, and the next run reads
// them again. A power cut or a lost cable at any moment leaves every file
// that was archived before as it was.
//
// A noisy line can change a block so that it still passes the block checks
// (a changed letter of the compressed stream decodes into other letters, a
// bit the decoder ignores changes no letter at all), and a day's signature
// covers only part of its block, so a block from the module gets its name
// only when two reads are the same byte for byte. A signed day whose two
// equal reads hold a signature that differs from its data, or a report
// number other than the Directory's, is what the module holds: it is kept,
// and the run says so without failing. A file gets at most kMaxReads reads a
// run.
//
// A file already on disk stays without a read only when nothing in its
// bytes lies outside what its signature and the device's layout settle (see
// SettledOnDisk); any other file on disk stays when one read of the module
// brings the same bytes, and is otherwise replaced by the module's confirmed
// block. The check of one file never depends on what became of another.
//
// The status is taken when two reads agree on the serial and unique numbers;
// the Directory listing is confirmed entry by entry (two reads giving an
// entry's line byte for byte), and only names that carry the unique number
// of the module's status are used.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Archcontrolclass.h"
#include "archive/Dirinterpreterclass.h"
#include "device/Dynamicptrarray.h"
#include "device/Filedirtype.h"
#include "device/Ibuffer.h"
#include "jobs/Jobrecord.h"

class KolvarCopyClass;

// Orders archive records by file number.
bool FileDirNumberLess(const FileDirType& a, const FileDirType& b);
// The same as a comparison for DynamicPtrArrayClass (negative, 0, positive).
int FileDirNumberCompare(const FileDirType* a, const FileDirType* b);
// Puts the record into the list after every record whose number is smaller
// or equal, so records of one number keep the order in which they came.
void InsertSorted(DynamicPtrArrayClass<FileDirType>& list, FileDirType* record);

// The worker that runs one archiving job (a new run object per job).
void RunArchivingJob(PrinterRDORepType* job);

// The outcome of the last run that ended, and one line saying why it failed
// (empty after a success).
struct ArchRunOutcome {
  std::int32_t result = 0;
  std::string reason;
  // Lines the run logged that its user must hear of even after a success
  // (Windows-1250): a day kept although its signature differs.
  std::vector<std::string> notes;
};
ArchRunOutcome LastArchivingOutcome();

// The run log of an archive directory.
std::string ArchiveLogPath(const std::string& archiveDirectory);

// What one run takes from its job when it starts.
struct ArchRunRequest {
  std::string portName;
  std::int32_t speed = 0;  // above 0: the port is reopened at this speed
  bool viaPrinter = false;
  std::string archiveDirectory;  // UTF-8
  const std::atomic<bool>* abort = nullptr;
  // Who asked the run to stop, read once `abort` is seen (none given: the
  // user), and the signal when a signal did.
  const std::atomic<StopCause>* stopCause = nullptr;
  const std::atomic<int>* stopSignal = nullptr;
  // The run log (UTF-8 path); a log that cannot be written fails the run.
  std::string logFile;
  // Called on the run's thread when the run has ended, before its last line.
  std::function<void()> onFinished;
  // Off only to measure what the confirmation of blocks costs: every block
  // that passes its checks is then taken from one read, and the status and
  // the listing from one read.
  bool confirm = true;
};

class ArchDoingClass {
 public:
  // Outcomes of a run.
  static constexpr std::int32_t kSucceeded = 1;
  static constexpr std::int32_t kPortNotOpened = -202;   // no port, no pass-through, device lost
  static constexpr std::int32_t kDeviceFailed = -204;    // status, Directory or a file not read
  static constexpr std::int32_t kWriteFailed = -205;     // directory or archive file not written
  static constexpr std::int32_t kAborted = -512;

  // Reads of one file at most in a run. A clean line confirms a file in two
  // reads (one for a file on disk that it confirms); six leave room for four
  // spoiled reads, while a line too noisy for that costs a file no more than
  // six block transfers before the run goes on (the next run reads the file
  // again).
  static constexpr int kMaxReads = 6;
  // Reads of the Directory listing at most: every entry line needs two reads
  // that give it byte for byte.
  static constexpr int kListingReads = 4;
  // Reads of the status at most: two that agree on the serial and unique
  // numbers, or a third that agrees with one of them.
  static constexpr int kStatusReads = 3;
  // Receives every logged line (Windows-1250 text).
  using LineSink = std::function<void(const std::string& line)>;
  // Moves the progress display: called once with the number of lines per
  // step before the file loop.
  using ProgressSetup = std::function<void(int linesPerStep)>;

  ArchDoingClass();
  ~ArchDoingClass();
  ArchDoingClass(const ArchDoingClass&) = delete;
  ArchDoingClass& operator=(const ArchDoingClass&) = delete;

  // One whole run for the job: the run's lines go to the job's owner window
  // and to the log "log/log.txt" in the archive directory. Sets `busy`,
  // `workerKind` 4 and `result` 0 at its start; at its end `result` holds
  // the outcome, `onFinished` has been called (before the last line), and
  // `abort` is set and `busy` clear.
  void Doing(PrinterRDORepType* job);

  // One whole run; returns its outcome (also kept in Result()).
  std::int32_t Run(const ArchRunRequest& request, const LineSink& log,
                   const ProgressSetup& progress = {});

  std::int32_t Result() const { return result_; }
  // One line saying why the run did not succeed (UTF-8 path names, Polish
  // text in Windows-1250 as logged); empty after a success.
  const std::string& FailureReason() const { return reason_; }
  int FilesWritten() const { return filesWritten_; }
  int FilesRead() const { return filesRead_; }
  // The run's notes (see ArchRunOutcome).
  const std::vector<std::string>& Notes() const { return notes_; }
  // Thread CPU time spent confirming blocks (signatures computed, reads
  // compared), in seconds.
  double ConfirmationCpuSeconds() const { return confirmCpu_; }
 private:
  // The line a run ends with when it was asked to stop: who stopped it.
  std::string StopLine() const;
  void Log(const std::string& text);
  void OutOfMemory();
  void Fail(std::int32_t code, const std::string& reason);
  bool AbortRequested() const;
  void Wait(int ms) const;
  bool LogIntoCopy(KolvarCopyClass& link);
  void ReadStatus(KolvarCopyClass& link);
  // Whether the module has gone; the first time, says so and ends the run.
  bool LineLost(KolvarCopyClass& link);
  void ReadDirectoryLines(KolvarCopyClass& link);
  // The listing could not be read (read: it came empty).
  void NoListing(bool read);
  // One read of the listing cut into its lines; false when nothing came.
  bool ReadListing(KolvarCopyClass& link, std::vector<std::string>& lines, bool& read);
  void ListDiskFiles();
  void TrimDirectoryLines(DirInterpreterClass& parser);
  void ArchiveFiles(KolvarCopyClass& link, DirInterpreterClass& parser,
                    const ProgressSetup& progress);
  // What became of one Directory entry's file.
  enum class FileState {
    kInPlace,      // the module's file is on disk
    kMissing,      // not on disk
    kUnconfirmed,  // on disk as it was, but not confirmed
    kStopped,      // the run was stopped or the module lost meanwhile
  };
  // One Directory entry; each check of its file goes on from `carry`.
  FileState ArchiveOne(KolvarCopyClass& link, const DirInterpreterClass& entry,
                       const ArchControlClass::Carry& carry);
  static bool SettledOnDisk(std::string_view block, const DirInterpreterClass& entry);
  void NoteWhatTheModuleHolds(const std::string& shown, std::string_view block,
                              const DirInterpreterClass& entry);
  // Writes a confirmed block under its name; false when it could not.
  bool Save(const std::string& name, const std::string& path, std::string_view block);
  bool ReadBlock(KolvarCopyClass& link, int number);
  // Throws away what the port brings until it has been quiet for quietMs
  // (clock milliseconds), but not past a limit or an abort.
  void Drain(KolvarCopyClass& link, int quietMs);
  const FileDirType* FindOnDisk(const std::string& name) const;
  bool Sound(const iBuffer& block);

  bool aborted_ = false;
  iBuffer data_;
  std::string archiveDirectory_;
  std::string portName_;
  std::string serialNumber_;
  std::string uniqueNumber_;
  DynamicPtrArrayClass<std::string> directoryLines_;
  // The capacity lines of a confirmed listing, and whether it named any entry.
  std::vector<std::string> summaryLines_;
  bool entriesSeen_ = false;
  DynamicPtrArrayClass<FileDirType> diskFiles_;

  ArchControlClass checker_;
  const ArchRunRequest* request_ = nullptr;
  const LineSink* log_ = nullptr;
  std::int32_t result_ = 0;
  std::string reason_;
  int filesWritten_ = 0;
  int filesRead_ = 0;
  bool deviceLost_ = false;
  bool lostSaid_ = false;
  bool diskFull_ = false;
  std::vector<std::string> notes_;
  double confirmCpu_ = 0;
};
