// The fiscal-printer worker: asks the printer to print a report or a memory
// dump to its port and captures what it prints as text lines, into the list
// and, when asked, into the output file.
#include <cstring>
#include <string>

#include "device/Drukarka.h"
#include "device/Helpers.h"
#include "device/Polish.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Kinds.h"
#include "jobs/Printoutlines.h"
#include "jobs/Reportbynumbers.h"
#include "platform/Clock.h"
#include "platform/UiBridge.h"

namespace {

// The first byte is awaited for up to 120 polls of 800 ms, about 96 s.
constexpr int kFirstWaitPolls = 120;
constexpr int kFirstWaitPollMs = 800;
// Once data flows, 1000 ms with nothing new ends the capture.
constexpr int kSilenceMs = 1000;
constexpr int kReadPollMs = 20;

const char* const kNoData = "Brak danych.";
const char* const kCaptionMemory = "Pami\xEA\xE6 fiskalna: ";
const char* const kCaptionSettlement =
    "Raport rozliczeniowy z pami\xEA"
    "ci fiskalnej: ";
const char* const kCaptionDatabase = "  Liczba towar\xF3w w bazie:  ";

// Appends what is queued on the port; the number of bytes that came.
int ReadQueued(FastCom& port, iBuffer& data) {
  // ReadAvailable appends, so the growth of the buffer is this read's count.
  const int before = data.Length();
  port.ReadAvailable(data);
  return data.Length() - before;
}

// The output name made of the unique number: its characters from the 4th
// on, a point and its first three.
std::string NameOfNumber(const std::string& number) {
  // For example, "ABC1234567890" becomes "1234567890.ABC". The callers pass only 11- or
  // 13-character numbers, so substr(3) is in range.
  return number.substr(3) + "." + number.substr(0, 3);
}

// Operations 2, 3 and 8 get fixed prefixes. Any other operation is named by its date range.
std::string OutputPathOf(int operation, const std::string& stamp, const PrinterRDORepType& job) {
  switch (operation) {
    case 2:
      return "PF_" + stamp + "_" + job.uniqueNumber + ".txt";
    case 3:
      return "CH_" + stamp + "_" + job.uniqueNumber + ".txt";
    case 8:
      return "BT_" + stamp + "_" + job.uniqueNumber + ".txt";
    default:
      return "DR_" + stamp + "_" + job.uniqueNumber + "_Raport_" + job.rangeFrom + "_" +
             job.rangeTo + ".txt";
  }
}

bool SendRequest(int operation, DrukarkaClass& printer, const PrinterRDORepType& job) {
  switch (operation) {
    case 2:
      return printer.RequestFiscalMemory();
    case 3:
      return printer.RequestCacheMemory(0);
    case 8:
      return printer.RequestDatabase(0);
    default:
      // Any operation other than 2, 3 or 8 asks for the report between rangeFrom and rangeTo.
      return printer.RequestReportByDates(job.rangeFrom.c_str(), job.rangeTo.c_str(), 2);
  }
}

// Turns the period report in the list into a settlement report; returns the
// list's lines as they are then (Windows-1250).
std::vector<std::string> RelabelSettlement(PrinterRDORepType& job) {
  // Clears the shared request flag; a later operation-9 run reads it to decide whether it is a
  // settlement.
  SettlementRequested = 0;
  platform::ShowWaitWindow();
  SettlementPrintSeen = 1;
  platform::UiWindow* w = job.owner;
  std::vector<std::string> rows;
  if (w != nullptr) {
    // List rows are converted to Windows-1250 and relabelled with the first 13 characters of the
    // unique number, then shown again. With no owner, the returned rows are empty.
    for (const auto& r : w->ListRows("ListBox")) rows.push_back(UnicodeTextToCp1250(r));
    RelabelSettlementRows(rows, job.uniqueNumber.substr(0, 13));
    std::vector<std::u16string> shown;
    shown.reserve(rows.size());
    for (const auto& r : rows) shown.push_back(Cp1250TextToUnicode(r));
    w->ListSetRows("ListBox", shown);
  }
  platform::CloseWaitWindow();
  return rows;
}

}  // namespace

void PrinterWorker(PrinterRDORepType* job) {
  job->lineCount = 0;
  job->workerKind = kWorkerPrinter;
  job->widestLine = 0;
  job->result = 0;
  job->outputName.clear();
  const int operation = job->operation;
  platform::UiWindow* owner = job->owner;

  DrukarkaClass printer;
  printer.SetPort(job->portName.c_str(), job->speed);
  ChainPortSpeed = job->speed;
  std::memset(ChainPortName, 0, sizeof ChainPortName);
  // The memset plus a copy of at most size-1 bytes keeps ChainPortName terminated.
  std::strncpy(ChainPortName, job->portName.c_str(), sizeof ChainPortName - 1);
  // The port is closed even when opening fails.
  if (!printer.Open()) {
    job->result = kJobPortNotOpened;
    printer.Close();
    return;
  }

  platform::Clock::Sleep(100);
  const std::string number = printer.ReadInfo(0, 10);
  // Only an 11- or 13-character number is accepted.
  if (number.size() != 13 && number.size() != 11) {
    printer.Close();
    job->result = kJobBadNumber;
    return;
  }
  job->outputName = NameOfNumber(number);

  const bool toFile = job->toFile;
  std::string fileText;  // what goes to the output file at the end
  if (toFile) {
    if (!CreateJobOutput(*job)) {
      printer.Close();
      job->result = kJobFileNotOpened;
      return;
    }
  }

  platform::Clock::Sleep(100);
  const bool byNumbers = operation == 9;
  bool settlement = operation == 7;
  if (byNumbers) {
    settlement = SettlementRequested != 0;
    // On failure, this function returns without writing `result`.
    if (!ReportByNumbersBegin(*job, printer)) {
      printer.Close();
      return;
    }
  } else {
    // Only direct requests set outputPath here.
    job->outputPath = OutputPathOf(operation, JobTimeStamp(), *job);
    if (!SendRequest(operation, printer, *job)) {
      printer.Close();
      job->result = kJobRequestNotSent;
      return;
    }
  }

  // --- Capture ---
  SaveRowClass sink(owner, true);
  sink.fromMazovia = false;
  sink.fromCp1250 = true;
  const std::string numberText = job->uniqueNumber + " ";
  auto caption = [&](const std::string& text) {
    if (owner != nullptr) owner->SetText("WydrukL", text);
  };
  if (operation == 8) {
    caption(kCaptionDatabase + std::to_string(0) + " ");
  } else {
    caption((settlement ? kCaptionSettlement : kCaptionMemory) + numberText);
  }

  int lines = 0;
  PrintoutLinesClass printout(
      [&](std::string_view line) {
        // Operation-9 lines go to ReportByNumbersLine, not to the list or the file.
        if (byNumbers) {
          ReportByNumbersLine(line);
        } else {
          sink.AddRow(line, true);
          // A settlement report's file gets the relabelled lines at the end.
          if (toFile && !settlement) {
            fileText.append(line);
            fileText.append("\r\n");
          }
        }
        ++lines;
        if (operation == 8) caption(kCaptionDatabase + std::to_string(lines) + " ");
        if (static_cast<int>(line.size()) > job->widestLine)
          job->widestLine = static_cast<int>(line.size());
        job->lineCount = lines;
      },
      operation == 8 ? PrintoutLinesClass::Source::kPrinterDatabase
                     : PrintoutLinesClass::Source::kPrinter);

  FastCom& port = printer.Port();
  iBuffer received;
  int got = 0;
  // If no byte comes before the polls run out or abort is set, got stays 0 and the capture loop is
  // skipped.
  for (int poll = 0; poll < kFirstWaitPolls; ++poll) {
    if (job->abort) break;
    got = ReadQueued(port, received);
    if (got > 0) break;
    platform::Clock::Sleep(kFirstWaitPollMs);
  }
  job->charCount = got;
  if (byNumbers && owner != nullptr) {
    owner->ListClear("ListBox");
    owner->ListAddText("ListBox", "TRWA ODCZYT RAPORTU OKRESOWEGO...");
  }
  // Each round converts Mazovia bytes to Windows-1250 unless the device coding is kept, feeds them
  // and flushes long pending text. It then waits for the next bytes.
  while (got > 0 && !job->abort) {
    if (!job->keepDeviceCoding) received.MazoviaToCp1250();
    printout.Feed(received.View());
    printout.EndOfRead();
    received.Clear();
    got = 0;
    const std::int64_t end = platform::Clock::MonotonicMs() + kSilenceMs;
    for (;;) {
      got = ReadQueued(port, received);
      // Bytes read together with an abort are dropped and not counted.
      if (job->abort) {
        got = 0;
        break;
      }
      if (got > 0 || platform::Clock::MonotonicMs() >= end) break;
      platform::Clock::Sleep(kReadPollMs);
    }
    job->charCount += got;
  }
  // An aborted run never emits its partial last line.
  if (!job->abort) printout.Finish();

  // --- End ---
  printer.Close();
  if (owner != nullptr) owner->ProgressReset("Postep");
  const bool aborted = job->abort;
  if (aborted) {
    // An aborted run's output file is removed.
    if (toFile) RemoveJobOutput(*job);
    caption("");
    job->result = kJobAborted;
  } else if (lines == 0) {
    sink.AddRow(kNoData, true);
  }
  if (operation == 8) {
    const int listed = owner != nullptr ? owner->ListCount("ListBox") : 0;
    // A list of exactly one row shows 0; the no-data row alone is one such case.
    caption(kCaptionDatabase + std::to_string(listed == 1 ? 0 : listed) + " ");
  }
  if (byNumbers) {
    // The report the list shows now is what the file gets, not the capture.
    ReportByNumbersEnd(*job);
    if (toFile) fileText = ShownRowsText(owner);
  }
  if (settlement) {
    const std::vector<std::string> rows = RelabelSettlement(*job);
    // The file gets the relabelled rows only for operation 9 or when lines came. Otherwise
    // fileText stays empty, since settlement lines were not appended.
    if (toFile && (byNumbers || lines > 0)) fileText = JoinedRows(rows);
  }
  if (!aborted) {
    job->result = kJobDone;
    // A failed write turns kJobDone into kJobFileNotOpened.
    if (toFile && !WriteJobOutput(*job, fileText)) job->result = kJobFileNotOpened;
  }
  // Left set after every run that gets this far, including a successful one. The next start clears
  // it.
  job->abort = true;
}
