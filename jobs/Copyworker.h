// The electronic-copy worker: one job against the electronic-copy module,
// reached on its own port or through a fiscal printer that relays it. The
// job sends one module command built from the job record, reads the answer,
// assembles the printed text into lines for the list and the line store,
// writes the bytes to the user's file and to the operation's work file, and
// reports in the record.
//
// A module command is ESC, two prefix numbers separated by ';', then the
// operation part. The first number asks for printed text (0), stored journal
// text (2) or the copy's closing data (3); the second names the code page of
// the answer's letters (0 Mazovia, 1 CP852, 2 CP852 in ISO-8859-2 byte
// values, any other Windows-1250).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"
#include "jobs/Jobrecord.h"
#include "jobs/Saverowclass.h"

class CharBufClass;

// Line assembly of the module's printed text, byte by byte: ESC 'X' shows as
// "PL", the box line 0xC4 as '-', SO starts a double-width line (indented by
// 10 blanks, and so is every following line until DC4), CR ends a line (a
// second CR in a row is an empty line), LF and the other control bytes are
// dropped, and a line growing beyond 500 characters is dropped unshown.
class CopyLinesClass {
 public:
  static constexpr std::size_t kLineMax = 500;
  static constexpr std::size_t kWideIndent = 10;

  // A finished line; empty is set for the empty line of a second CR.
  std::function<void(std::string_view line, bool empty)> onLine;

  // The byte that ends the answer (0: none). It and the rest of its block
  // are not assembled.
  void SetTerminator(int terminator) { terminator_ = terminator; }
  // Assembles the bytes; true once the terminator has been seen.
  bool Feed(std::string_view bytes);
  // Only looks for the terminator (text that is not shown still ends).
  bool Watch(std::string_view bytes);
  bool EndSeen() const { return endSeen_; }

  // The line being assembled (the stars of a long answer are added to it).
  std::string& Pending() { return line_; }

 private:
  void Byte(unsigned char c);
  void EndLine();

  std::string line_;
  int terminator_ = 0;
  bool endSeen_ = false;
  bool lineEnd_ = false;
  bool escape_ = false;
  bool wide_ = false;
};

// One electronic-copy job on the record: port, row sink, line assembly, the
// user's file and the operation's work file. CopyWorker runs one request on
// it; an operation that needs several requests (each into its own work
// file) calls Send and Read once per request.
class CopyJobClass {
 public:
  // The end of a stored block or of the closing data.
  static constexpr int kBlockEnd = 0xFF;

  explicit CopyJobClass(PrinterRDORepType& job);
  ~CopyJobClass();
  CopyJobClass(const CopyJobClass&) = delete;
  CopyJobClass& operator=(const CopyJobClass&) = delete;

  // Opens the port at the job's speed (115200 when not above 0).
  bool OpenPort();
  // Creates the user's file (an earlier one is emptied); false when it
  // cannot. The answer replaces it whole at the end; an aborted job removes
  // it.
  bool OpenUserFile();
  // The same for a report operation: the file gets the rows the list shows
  // once the job has ended, not the bytes of its requests.
  bool OpenReportFile();
  // Waits 20 ms and writes the command.
  bool Send(iBuffer& command);
  // Binds the row sink to the owner and sets its coding from the second
  // prefix number of the command sent.
  void BindSink(int codePage);
  // The reading loop: waits |waitMs| for the answer (negative: the module is
  // reminded with ENQ after every silent period and the wait never runs out),
  // until the terminator (0: none), a silence, one byte in answer to an ENQ,
  // `abort`, or an ENQ that cannot be written (the job then fails, -204).
  void Read(int waitMs, int terminator);
  // Before a further request of the same job.
  void ClearForNextRequest();

  // The operation's work file ("C:\CopyDecodeFile.txt", ...): truncated now;
  // every received byte but 0xFF goes there until it is closed.
  bool OpenWorkFile(std::string_view name);
  void CloseWorkFile();

  // Empties the line store for this job's lines (done by the first line
  // stored when not before).
  void EmptyStore();

  // The end of the job: the user's file written (removed on abort), CAN
  // twice on abort, the port closed, the result set; after an internal
  // operation the stored lines are analysed.
  void End();

  // The lines go to the line store and are shown only while the record's
  // `showCollectedLines` is set; no output limit; analysed at the end.
  bool internal = false;
  // The lines also go to the line store.
  bool collect = false;
  // Off: the lines of the request go to no line store (a further request
  // whose text is not for the analysis).
  bool storeLines = true;

  PrinterRDORepType& Job() { return job_; }
  SaveRowClass& Sink() { return sink_; }
  FastCom& Port() { return port_; }

 private:
  void Handle(std::string_view bytes);
  void Line(std::string_view line, bool empty);
  void Stars();
  bool SendByte(char c);

  PrinterRDORepType& job_;
  FastCom port_;
  SaveRowClass sink_;
  CopyLinesClass lines_;
  bool userFile_ = false;
  bool reportFile_ = false;
  std::string userText_;
  std::FILE* workFile_ = nullptr;
  bool portOpened_ = false;
  bool failed_ = false;
  bool storing_ = false;
  std::int64_t starKilobytes_ = 0;
};

// One request of the single-request operations (1-14, 51): the whole
// command, the wait (negative: with keep-alive), the terminator, the name
// suffix of the result and the code page of the answer.
struct CopyRequestType {
  iBuffer command;
  int waitMs = 0;
  int terminator = 0;
  std::string nameSuffix;  // UTF-8
  int codePage = 3;
  bool collect = false;
  bool showCollectedLines = false;
  // The answer is written to the user's file when the job asks for it.
  bool toUserFile = true;
};

// Builds the request of the job's operation; false for an operation that has
// none. Every user-typed text is cleaned before it is sent: bytes below 0x20
// never reach the module.
bool BuildCopyRequest(const PrinterRDORepType& job, CopyRequestType& request);

// A Windows-1250 text made safe as part of a file name, as UTF-8: separators,
// characters no file name may hold, control bytes and ".." are replaced by
// '_'; Polish letters are kept.
std::string SafeNamePart(std::string_view cp1250);

// Runs after an internal operation over the line store; above 0 when the
// stored lines were taken (the period report built when the job asks for
// one).
int AnalyseStoredLines(PrinterRDORepType& job, CharBufClass& store, SaveRowClass& sink);

// The electronic-copy worker (kind 2).
void CopyWorker(PrinterRDORepType* job);

// Operation 51 for the electronic-copy window, run on a job thread: the
// closing data of the copy in the line store and the owner's list. Once the
// worker has ended, takes the record's `onFinished` out of the record and
// calls it (still holding `busy`); the callback may put back what it
// replaced.
void CopyClosingDataWorker(PrinterRDORepType* job);
