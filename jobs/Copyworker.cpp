/*
 * Runs one electronic-copy job on a worker. CopyWorker opens the port, lets RunCopyToolOperation
 * handle operations 15, 60 and 61, and otherwise turns the job into one command with
 * BuildCopyRequest, sends it, reads the answer and ends the job. Read polls the port and passes
 * each chunk to Handle, which writes it to the open work file, counts it, keeps it for the user's
 * file and feeds CopyLinesClass. That class turns printer bytes into text lines and calls back
 * Line, which shows each line in the sink and stores it in the global CharBuf. End closes the
 * files, cancels an aborted transfer, analyses the stored lines of internal jobs and sets
 * job_.result.
 */
#include "jobs/Copyworker.h"

#include <cstdlib>
#include <utility>

#include "device/Charbuf.h"
#include "device/Controlbytes.h"
#include "device/Helpers.h"
#include "device/Polish.h"
#include "jobs/Copyreports.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Kinds.h"
#include "platform/Clock.h"
#include "platform/UiBridge.h"

namespace {

// Each empty poll waits this long and takes it off the time left.
constexpr int kPollMs = 200;
constexpr int kEnqAnswerMs = 100;
constexpr int kFirstAnswerMs = 1500;
constexpr int kCanGapMs = 200;
constexpr int kKeepAliveWaitMs = 10000;
constexpr int kReadTimeoutConstant = 20;
// Once more than 40 stars are pending, they are flushed as a row of the list.
constexpr int kStarsAfterChars = 40;
constexpr int kReceiveRoom = 65536;

using ctrl::kCan;
using ctrl::kEnq;
using ctrl::kEsc;
using ctrl::kSub;

}  // namespace

// ---- Line assembly ------------------------------------------------------------------

bool CopyLinesClass::Feed(std::string_view bytes) {
  // The terminator byte is not passed to Byte, and the bytes after it in the same chunk are
  // dropped; a terminator of 0 means there is none.
  for (char c : bytes) {
    if (terminator_ != 0 && static_cast<unsigned char>(c) == terminator_) {
      endSeen_ = true;
      return true;
    }
    Byte(static_cast<unsigned char>(c));
  }
  return endSeen_;
}

// Used once output exceeds the limit: only the terminator is looked for, and no line is built.
bool CopyLinesClass::Watch(std::string_view bytes) {
  if (terminator_ != 0 && bytes.find(static_cast<char>(terminator_)) != std::string_view::npos)
    endSeen_ = true;
  return endSeen_;
}

void CopyLinesClass::EndLine() {
  escape_ = false;
  // A CR right after a line ended reports an empty line, so "AB\r\r" gives "AB" and then an empty
  // line.
  if (lineEnd_) {
    if (onLine) onLine({}, true);
    return;
  }
  if (onLine) onLine(line_, false);
  line_.clear();
  // While double width stays on, every new line starts with the indent again, until 0x14 is
  // received.
  if (wide_) line_.append(kWideIndent, ' ');
  lineEnd_ = true;
}

void CopyLinesClass::Byte(unsigned char c) {
  // LF is ignored and CR ends the line. Other bytes below 0x20 are dropped and cancel a pending
  // ESC, and ESC followed by 'X' becomes "PL".
  switch (c) {
    case 0x0E:  // double width on
      wide_ = true;
      line_.append(kWideIndent, ' ');
      lineEnd_ = escape_ = false;
      break;
    case 0x14:  // double width off
      wide_ = lineEnd_ = escape_ = false;
      break;
    case 0x1B:
      escape_ = true;
      break;
    case 'X':
      lineEnd_ = false;
      line_ += escape_ ? "PL" : "X";  // ESC 'X' prints the logo
      escape_ = false;
      break;
    case 0xC4:  // the box line of a separator
      line_ += '-';
      lineEnd_ = escape_ = false;
      break;
    case 0x0A:
      break;
    case 0x0D:
      EndLine();
      break;
    default:
      if (c < 0x20) {
        escape_ = false;
      } else {
        escape_ = lineEnd_ = false;
        line_ += static_cast<char>(c);
      }
      break;
  }
  // A line longer than kLineMax is thrown away whole.
  if (line_.size() > kLineMax) line_.clear();
}

// ---- Names ----------------------------------------------------------------------------

std::string SafeNamePart(std::string_view cp1250) {
  std::string out;
  char previous = 0;
  for (char c : cp1250) {
    const auto u = static_cast<unsigned char>(c);
    char kept = c;
    // Control bytes, DEL and characters not allowed in file names become '_'.
    if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      kept = '_';
    // The second of two dots becomes '_', so "a..b" becomes "a._b". The test looks at the original
    // bytes, so "..." gives "._ _" without the space.
    if (c == '.' && previous == '.') kept = '_';
    previous = c;
    // Bytes from 0x80 up are converted from Windows-1250 to UTF-8.
    if (u < 0x80) {
      out += kept;
    } else {
      AppendUtf8(out, Cp1250ToUnicode(kept));
    }
  }
  return out;
}

namespace {

// A text typed by the user, as it may go to the module: no control bytes.
std::string CommandText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

// The digit of the name format: the combo's item 0, 1 or 2 (no choice is
// the first item).
char NameFormatDigit(int nameFormat) {
  // Any value outside 0 to 2, such as -1, gives '0'.
  return static_cast<char>('0' + (nameFormat >= 0 && nameFormat <= 2 ? nameFormat : 0));
}

// Zero-padded to six digits: 42 becomes "000042".
std::string Number6(int n) {
  char text[24];
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

std::string FileRange(const PrinterRDORepType& job) {
  return ";" + std::to_string(job.firstFile) + ";" + std::to_string(job.lastFile);
}

// A search with a text: the scope (with its file range), the digit of the
// name format, the letter, the text and CR.
std::string Search(const PrinterRDORepType& job, bool range, char letter, const std::string& text) {
  const std::string k(1, NameFormatDigit(job.nameFormat));
  // With nameFormat 1, files 3 to 7, letter 'N' and text "ABC", a range search gives
  // ";2;1;3;7NABC\r" and a whole-copy search gives ";0;1NABC\r".
  return (range ? ";2;" + k + FileRange(job) : ";0;" + k) + letter + text + "\r";
}

std::string DateRangeSuffix(const PrinterRDORepType& job) {
  return "_" + SafeNamePart(job.rangeFrom) + "_" + SafeNamePart(job.rangeTo) + ".txt";
}

}  // namespace

bool BuildCopyRequest(const PrinterRDORepType& job, CopyRequestType& r) {
  // Starts from a fresh request. The defaults are Windows-1250 rows, the keep-alive wait and a SUB
  // terminator; each case changes only what differs.
  r = CopyRequestType{};
  const int op = job.operation;
  // Operations 1-14 always ask for printed text in Windows-1250.
  std::string prefix = std::string(1, kEsc) + "0;3";
  std::string part;
  r.codePage = 3;
  r.waitMs = -kKeepAliveWaitMs;
  r.terminator = kSub;
  bool toMazovia = false;
  const std::string name = SafeNamePart(job.name);
  const std::string number = std::to_string(job.documentNumber);
  const std::string text = CommandText(job.name);
  const std::string vat =
      static_cast<unsigned char>(job.vatLetter) >= 0x20 ? std::string(1, job.vatLetter) : "";
  switch (op) {
    case 1:
      part = "A";
      r.nameSuffix = "Calosc.txt";
      // A positive wait with no terminator: the whole-journal read ends after 1 s of silence.
      r.waitMs = 1000;
      r.terminator = 0;
      break;
    case 2:
      part = "D";
      r.nameSuffix = "Spis.txt";
      break;
    case 3:
      part = ";2;0;" + std::to_string(job.firstReport) + ";" + std::to_string(job.lastReport) + "O";
      r.nameSuffix = "Pliki_z_zakresu_" + SafeNamePart(job.rangeFrom) + "_" +
                     SafeNamePart(job.rangeTo) + ".txt";
      r.waitMs = 5000;
      r.terminator = 0;
      break;
    case 4:
      part = ";0;" + Number6(job.documentNumber) + "L";
      r.nameSuffix = "Dokument_" + number + ".txt";
      break;
    case 5:
      part = ";2;" + Number6(job.documentNumber) + FileRange(job) + "L";
      r.nameSuffix = "Dokument_" + number + DateRangeSuffix(job);
      break;
    case 6:
      part = ";2;" + Number6(job.documentNumber) + FileRange(job) + "P";
      r.nameSuffix = "Paragon_" + number + DateRangeSuffix(job);
      break;
    case 7:
      // One file is shown and kept in the line store, never written to the
      // user's file.
      part = ";" + std::to_string(job.firstFile) + "F\r";
      r.nameSuffix = "_Raport_" + SafeNamePart(job.rangeFrom) + ".txt";
      r.collect = true;
      r.showCollectedLines = true;
      r.toUserFile = false;
      break;
    case 8:
      part = "S\r";
      r.nameSuffix = "_Status.txt";
      r.waitMs = 2500;
      break;
    case 9:
    case 10:
    case 13:
    case 14: {
      // Receipts with a goods name, documents with a title: whole copy or range.
      const bool range = op == 10 || op == 14;
      part = Search(job, range, op <= 10 ? 'N' : 'T', text);
      const std::string head = op <= 10 ? "Nazwa_" : "Tytu\xC5\x82_";
      if (op == 9 || op == 13) r.nameSuffix = head + name + ".txt";
      if (op == 10) r.nameSuffix = head + number + DateRangeSuffix(job);
      if (op == 14) r.nameSuffix = head + name + DateRangeSuffix(job);
      toMazovia = true;
      break;
    }
    case 11:
      part = Search(job, false, 'V', vat);
      r.nameSuffix = "VAT_" + name + ".txt";
      break;
    case 12:
      part = Search(job, true, 'V', vat);
      r.nameSuffix = "Nazwa_" + name + DateRangeSuffix(job);
      toMazovia = true;
      break;
    case 51:
      // The closing data of a file for the electronic-copy window: shown and
      // kept in the line store.
      prefix = std::string(1, kEsc) + "3;0";
      // Operation 51 has its own prefix, and its code page of 0 makes BindSink read the rows as
      // Mazovia.
      part = ";" + std::to_string(job.firstFile) + ";FT" + CommandText(job.dailyReportTitle) + "\r";
      r.codePage = 0;
      r.waitMs = 20000;
      r.terminator = CopyJobClass::kBlockEnd;
      r.collect = true;
      r.toUserFile = false;
      break;
    default:
      return false;
  }
  r.command.Append((prefix + part).c_str());
  // After assembly, the name searches (9, 10, 12, 13 and 14) send their whole command in Mazovia.
  if (toMazovia) r.command.Cp1250ToMazovia();
  return true;
}

// ---- The job --------------------------------------------------------------------------

CopyJobClass::CopyJobClass(PrinterRDORepType& job) : job_(job) {
  job_.workerKind = kWorkerCopy;
  job_.result = 0;
  job_.widestLine = 0;
  // The callback captures this. ClearForNextRequest installs it again, because replacing lines_
  // with a fresh object drops it.
  lines_.onLine = [this](std::string_view line, bool empty) { Line(line, empty); };
}

CopyJobClass::~CopyJobClass() {
  CloseWorkFile();
  port_.Close();
}

bool CopyJobClass::OpenPort() {
  // A speed of 0 or less keeps the port's own rate.
  if (job_.speed > 0) port_.SetBaudRate(static_cast<std::uint32_t>(job_.speed));
  portOpened_ = port_.Open(job_.portName, kReadTimeoutConstant);
  return portOpened_;
}

bool CopyJobClass::OpenUserFile() {
  userFile_ = CreateJobOutput(job_);
  return userFile_;
}

bool CopyJobClass::OpenReportFile() {
  // Marks the file as a report, so Handle keeps no raw bytes and End writes the rows shown in the
  // list instead.
  reportFile_ = true;
  return OpenUserFile();
}

bool CopyJobClass::Send(iBuffer& command) {
  // Each write waits 20 ms first.
  platform::Clock::Sleep(20);
  return port_.Write(command);
}

bool CopyJobClass::SendByte(char c) {
  iBuffer b;
  b.AppendChar(c);
  return port_.Write(b);
}

void CopyJobClass::BindSink(int codePage) {
  sink_.BindForm(job_.owner);
  // 0 means Mazovia, 1 CP852 and 2 CP852 read as ISO; any other value, including 3 and negative
  // ones, means Windows-1250.
  sink_.fromMazovia = codePage == 0;
  sink_.fromCp852 = codePage == 1;
  sink_.cp852AsIso = codePage == 2;
  sink_.fromCp1250 = codePage < 0 || codePage > 2;
}

bool CopyJobClass::OpenWorkFile(std::string_view name) {
  CloseWorkFile();
  // "wb" empties a file left by an earlier request of the same name.
  workFile_ = std::fopen(job_.workFiles.Path(name).string().c_str(), "wb");
  return workFile_ != nullptr;
}

void CopyJobClass::CloseWorkFile() {
  if (workFile_ != nullptr) std::fclose(workFile_);
  workFile_ = nullptr;
}

void CopyJobClass::ClearForNextRequest() {
  failed_ = false;
  lines_ = CopyLinesClass{};
  lines_.onLine = [this](std::string_view line, bool empty) { Line(line, empty); };
  job_.abort = false;
}

void CopyJobClass::EmptyStore() {
  GlobalCharBuf().Reset();
  // storing_ records that the store was emptied, so Line does not empty it again in the middle of
  // the job.
  storing_ = true;
}

void CopyJobClass::Line(std::string_view line, bool empty) {
  // Internal jobs show lines only when asked to; other jobs always show them.
  const bool show = !internal || job_.showCollectedLines;
  CharBufClass& store = GlobalCharBuf();
  if ((internal || collect) && !storing_) EmptyStore();
  if (empty) {
    // Empty lines are stored only for internal jobs, never for a job that only collects.
    if (internal && storeLines) store.AddLine({});
    if (show) sink_.AddRow(std::string_view(), true);
    return;
  }
  if (show) sink_.AddRow(line, true);
  if ((internal || collect) && storeLines) store.AddLine(line);
  if (static_cast<std::int64_t>(line.size()) > job_.widestLine)
    job_.widestLine = static_cast<std::int32_t>(line.size());
}

void CopyJobClass::Stars() {
  // For example, output 3 KB past the limit gives `beyond` 3. starKilobytes_ persists between
  // chunks, so each kilobyte adds one star only once.
  const std::int64_t beyond = (job_.charCount - job_.outputLimit) / 1024;
  std::string& pending = lines_.Pending();
  for (; starKilobytes_ < beyond; ++starKilobytes_) {
    if (static_cast<int>(pending.size()) > kStarsAfterChars) {
      sink_.AddRow(pending, true);
      pending.clear();
    }
    pending += '*';
  }
}

void CopyJobClass::Handle(std::string_view bytes) {
  // The work file gets the bytes with every kBlockEnd byte left out, so "AB", block end, "CD" is
  // written as "ABCD".
  if (workFile_ != nullptr) {
    std::size_t from = 0;
    while (from < bytes.size()) {
      std::size_t end = bytes.find(static_cast<char>(kBlockEnd), from);
      if (end == std::string_view::npos) end = bytes.size();
      std::fwrite(bytes.data() + from, 1, end - from, workFile_);
      from = end + 1;
    }
  }
  job_.charCount += static_cast<std::int64_t>(bytes.size());
  if (userFile_ && !reportFile_) userText_.append(bytes);

  // Internal jobs, and screen jobs still under the limit, build lines. Otherwise only the
  // terminator is watched, with stars added past the limit.
  if (internal || (!job_.toFile && job_.charCount < job_.outputLimit)) {
    lines_.Feed(bytes);
    return;
  }
  if (!internal && job_.charCount > job_.outputLimit) Stars();
  lines_.Watch(bytes);
}

void CopyJobClass::Read(int waitMs, int terminator) {
  lines_.SetTerminator(terminator);
  // The sign of waitMs picks the mode and its magnitude is the silence allowed. Any data received
  // restores the full time.
  const int full = std::abs(waitMs);
  int left = full;
  iBuffer data;
  data.Reserve(kReceiveRoom);  // what is queued is taken in one read
  while (!failed_ && left > 0 && !job_.abort && !lines_.EndSeen()) {
    data.Clear();
    port_.ReadAvailable(data, 0);
    if (data.Length() == 0) {
      platform::Clock::Sleep(kPollMs);
      left -= kPollMs;
      if (left > 0) continue;
      // A positive wait ends after that much silence.
      if (waitMs > 0) break;
      // Still there? One ENQ per silent period. A module that cannot be
      // written to any more has gone: the job fails instead of waiting on.
      left = full;
      if (!SendByte(kEnq)) {
        failed_ = true;
        job_.result = kJobRequestNotSent;
        break;
      }
      platform::Clock::Sleep(kEnqAnswerMs);
      data.Clear();
      port_.ReadAvailable(data, 0);
      if (data.Length() == 0) continue;
      if (data.Length() == 1) break;  // the module has nothing more to send
    }
    left = full;
    Handle(data.View());
  }
}

void CopyJobClass::End() {
  CloseWorkFile();
  const bool aborted = job_.abort;
  // The user's file is removed when the job is aborted; otherwise the raw text is written, unless
  // this is a report file.
  if (userFile_) {
    if (aborted) {
      RemoveJobOutput(job_);
    } else if (!reportFile_ && !WriteJobOutput(job_, userText_) && job_.result == 0) {
      job_.result = kJobFileNotOpened;
    }
  }
  if (aborted && port_.IsOpen()) {
    SendByte(kCan);
    platform::Clock::Sleep(kCanGapMs);
    SendByte(kCan);
    // Closing drops what the line has not taken yet: the second CAN (which a
    // relaying printer passes on later still) gets the same time.
    platform::Clock::Sleep(kCanGapMs);
  }
  // An aborted internal job leaves no partial lines for later use.
  if (aborted && internal) GlobalCharBuf().Reset();
  port_.Close();
  if (job_.owner != nullptr) job_.owner->ProgressReset("Postep");
  // A result already set, for example by a send failure, is kept here.
  if (job_.result == 0) job_.result = aborted ? kJobAborted : kJobDone;
  if (!aborted && internal && !failed_) {
    // For internal jobs that were not aborted and did not fail, the analysis decides the result
    // and replaces kJobDone with 0 or kJobReportNotBuilt.
    job_.result = AnalyseStoredLines(job_, GlobalCharBuf(), sink_) > 0 ? 0 : kJobReportNotBuilt;
  }
  // A report's file is written last: everything the list shows is there.
  if (userFile_ && reportFile_ && !aborted && !WriteJobOutput(job_, ShownRowsText(job_.owner)))
    job_.result = kJobFileNotOpened;
}

// ---- The worker --------------------------------------------------------------------------

void CopyWorker(PrinterRDORepType* job) {
  CopyJobClass run(*job);
  if (!run.OpenPort()) {
    job->result = kJobPortNotOpened;
    return;
  }
  // Every job asks for the same coding; the record keeps what was sent.
  job->commandPrefixA = 0;
  job->commandPrefixB = 3;

  // The report from the copy writes the user's file as the list shows it.
  if (job->operation == 15 && job->toFile && !run.OpenReportFile()) {
    job->result = kJobFileNotOpened;
    return;
  }
  // True means the operation was fully run and ended there.
  if (RunCopyToolOperation(run)) return;

  CopyRequestType request;
  const bool known = BuildCopyRequest(*job, request);
  // An unknown operation sends nothing and finishes as done with no file name.
  if (!known) {
    job->outputPath.clear();
    job->result = kJobDone;
    return;
  }
  // Requests whose text stays in the line store turn toFile off, so no user file is opened.
  if (!request.toUserFile) job->toFile = false;
  if (job->toFile && !run.OpenUserFile()) {
    job->result = kJobFileNotOpened;
    return;
  }
  platform::Clock::Sleep(10);
  job->outputPath = "EJ_" + JobTimeStamp() + "_" + job->copyNumber + "_" + job->uniqueNumber + "_" +
                    request.nameSuffix;
  run.collect = request.collect;
  if (job->operation == 7) job->showCollectedLines = true;
  if (job->operation == 51) job->showCollectedLines = job->buildPeriodReport = false;
  // An answer without lines leaves no earlier job's lines behind.
  if (run.collect) run.EmptyStore();

  // End still runs, which closes the port and removes or writes the user's file.
  if (!run.Send(request.command)) {
    job->result = kJobRequestNotSent;
    run.End();
    return;
  }
  run.BindSink(request.codePage);
  platform::UiWindow* owner = job->owner;
  if (owner != nullptr && owner->HasControl("WydrukL")) {
    owner->SetText("WydrukL",
                   "Kopia Elektroniczna: " + job->uniqueNumber + " Electronic Journal: ");
  }
  // Waits before the first read, as the copy-tool requests do.
  platform::Clock::Sleep(kFirstAnswerMs);
  run.Read(request.waitMs, request.terminator);
  run.End();
}

void CopyClosingDataWorker(PrinterRDORepType* job) {
  job->operation = 51;
  CopyWorker(job);
  // The callback is taken out before it is called, so it runs at most once, and only after
  // CopyWorker has returned.
  auto finished = std::exchange(job->onFinished, nullptr);
  if (finished) finished(job);
}
