/*
 * Reads an electronic-copy module for the copy window and the main window. RunCopyShow zeroes the
 * old figures, reads the module's status and Directory through KolvarCopyClass, takes the trailing
 * capacity lines into the parser, and then walks the file lines up from the last one. A closing
 * file's lines come from job 51 and go to TakeClosingData; a daily file is read into the shared
 * line store, and its last daily report is analysed to set the rates. Both jobs go through
 * RunCopyJob on this thread, and the line store is reset when the show ends.
 */
#include "tools/Copyshow.h"

#include <cstdio>
#include <utility>

#include "archive/Pturate.h"
#include "device/Charbuf.h"
#include "device/Controlnames.h"
#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "device/Kolvarcopy.h"
#include "device/Polish.h"
#include "jobs/Analizejob.h"
#include "jobs/Copyworker.h"
#include "journal/Analize.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"

namespace copyform {
namespace {

std::string Unsigned(std::uint32_t v) { return std::to_string(v); }

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

void ShowLines(platform::UiWindow& w, const std::vector<std::string>& lines) {
  w.ListClear(kListBox);
  for (const std::string& line : lines) w.ListAddText(kListBox, line);
}

// from picks the begin trio (kBeginDat, Zapis1, Zapis1RD) or the end trio; each trio gets the
// entry's date, file number and first number.
void WriteEnd(platform::UiWindow& w, bool from, const DirInterpreterClass& e) {
  w.SetText(from ? ctl::kBeginDat : ctl::kEndDat, e.date);
  w.SetText(from ? "Zapis1" : "Zapis2", Unsigned(static_cast<std::uint32_t>(e.fileNumber)));
  w.SetText(from ? "Zapis1RD" : "Zapis2RD", Unsigned(static_cast<std::uint32_t>(e.firstNumber)));
}

// One electronic-copy job on this thread (the show holds the record), its
// lines kept in the line store and shown nowhere. Its output is counted from
// 0: what an earlier job counted (a long closing-data answer, a large
// reading) must not use up this job's limit, or its lines are never stored.
void RunCopyJob(PrinterRDORepType& job, int operation, int file, std::int64_t limit) {
  job.operation = operation;
  job.firstFile = file;
  job.outputLimit = limit;
  job.toFile = false;
  job.charCount = 0;
  // The owner is taken out for the worker's run and put back afterwards, so later jobs on the same
  // record still have their window.
  platform::UiWindow* owner = std::exchange(job.owner, nullptr);
  job.result = 0;
  CopyWorker(&job);
  job.owner = owner;
}

// Job 51: the closing data of file `file`.
void FetchClosingData(PrinterRDORepType& job, int file) {
  RunCopyJob(job, 51, file, 10000);
  // After a failed job nothing is taken, so the closing signature stays as RunCopyShow cleared it.
  if (job.result < 0) return;
  std::vector<std::string> rows;
  const CharBufClass& store = GlobalCharBuf();
  for (int i = 0; i < store.Count(); ++i) {
    iBuffer line(store.Line(i));
    // Rows are converted to Windows-1250, the encoding that TakeClosingData's word search expects.
    line.MazoviaToCp1250();
    rows.push_back(line.ToString());
  }
  TakeClosingData(job, rows);
}

// Reads file `file` into the line store (not shown) and lets the analyser
// find its daily record. Sets the rates when it holds one; false when it
// holds none.
bool DailyData(PrinterRDORepType& job, platform::UiWindow& mainWindow, int file) {
  RunCopyJob(job, 7, file, 1000000);
  job.operation = 50;
  if (job.result != 0 && job.result != 1) return true;  // the pass ends

  // The day's daily report is the file's last document: the analyser reads
  // from its heading on, by the record's heading first, then by the other.
  const CharBufClass& store = GlobalCharBuf();
  const std::string full = "RAPORT FISKALNY DOBOWY";
  const std::string plain = "RAPORT DOBOWY";
  // The record's daily-report title decides which heading is tried first; the other heading is the
  // fallback.
  const bool plainFirst = job.dailyReportTitle.find(plain) != std::string::npos;
  AnalizeClass analyser;
  for (const std::string& heading : {plainFirst ? plain : full, plainFirst ? full : plain}) {
    int at = -1;
    // The search runs from the last line back, so at ends on the last line that holds the heading.
    for (int i = store.Count() - 1; i >= 0 && at < 0; --i)
      if (std::string_view(store.Line(i)).find(heading) != std::string_view::npos) at = i;
    if (at < 0) continue;
    journal::VectorReportList day;
    // A heading split over two lines ("FISKALNY" above "RAPORT DOBOWY").
    if (heading == plain && at > 0 && std::string_view(store.Line(at - 1)).find("FISKALNY") != std::string_view::npos)
      --at;
    // The report's own head: its NIP line and one header line above it.
    for (int i = at - 1; i >= 0 && i >= at - 4; --i) {
      if (std::string_view(store.Line(i)).find("NIP") != std::string_view::npos) {
        at = i > 0 ? i - 1 : i;
        break;
      }
    }
    for (int i = at; i < store.Count(); ++i) day.Add(store.Line(i));
    journal::ReportJob report = ReportJobOf(job);
    // The analyser runs without a window, a period report or file output.
    report.owner = nullptr;
    report.buildPeriodReport = false;
    report.toFile = false;
    analyser.SetSource(&day, nullptr, &report, nullptr);
    analyser.BuildPeriodReport();
    // A record ends the search; with none, the other heading is tried on the same store.
    if (analyser.RecordCount() > 0) break;
  }
  // What the load noted (a report it could not read, skipped or replaced).
  if (analyser.MessageCount() > 0)
    platform::Prompt().Message(Utf16ToCp1250Display(analyser.FormatLoadMessages()), kCaption);
  // With no record, or one whose report number is 0, the rates stay as they were and the caller
  // moves to the previous line.
  if (analyser.RecordCount() == 0 || analyser.Record(0).reportNumber == 0) return false;
  const DailyReportRecord& day = analyser.Record(0);
  for (int i = 0; i < 7; ++i) mainWindow.SetText(ctl::kEVat[i], FormatPtuRate(day.rates[i]));
  if (job.showInvoiceOperations) mainWindow.SetText(ctl::kEWersjaSoftu, "FAKTURY");
  // A kind of 2 overwrites the FAKTURY text set just above.
  if (job.lastDailyReportKind == 2) mainWindow.SetText(ctl::kEWersjaSoftu, "Dravon");
  return true;
}

}  // namespace

CapacityTexts FormatCapacity(const DirInterpreterClass& f) {
  CapacityTexts t;
  t.flashCapacity = Unsigned(f.flashCapacity);
  // The sum is taken in 64 bits so that free and occupied near the 32-bit limit cannot wrap.
  // Invalid blocks are capacity minus that sum, never below 0: capacity 1000, free 600 and
  // occupied 300 give 100; occupied 500 gives 0.
  const std::uint64_t used = std::uint64_t{f.freeSpace} + f.occupied;
  t.invalidBlocks = Unsigned(used >= f.flashCapacity ? 0u : static_cast<std::uint32_t>(f.flashCapacity - used));
  t.freeSpace = Unsigned(f.freeSpace);
  t.occupied = Unsigned(f.occupied);
  std::string percent;
  // There is no percentage when usable capacity is zero, which avoids a division by zero; occupied
  // 1 of usable 3 gives "(33.33%) ", with a dot even where the locale prints a comma.
  if (f.usableCapacity > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f%%) ", f.occupied * 100.0 / f.usableCapacity);
    percent = text;
    for (char& c : percent)
      if (c == ',') c = '.';
  }
  t.label5 = "Zaj\xEAto\x9C\xE6 dysku " + percent;
  return t;
}

void TakeClosingData(PrinterRDORepType& job, const std::vector<std::string>& rows) {
  // With no rows the first line is empty, the word is not found and nothing changes.
  iBuffer first(rows.empty() ? "" : rows[0].c_str());
  const int at = first.Find("ZAMKNI\xCA" "CIA", 0);
  if (at < 0) return;
  // Drops everything through the 10-byte word and one more character, so the next five numbers
  // read are year, month, day, hour and minute.
  first.Erase(0, at + 11);
  const int year = first.NextInt();
  const int month = first.NextInt();
  const int day = first.NextInt();
  const int hour = first.NextInt();
  const int minute = first.NextInt();
  // The year is two digits in the text, offset here by 2000.
  job.closingDateTime = {static_cast<std::uint16_t>(year + 2000), static_cast<std::uint16_t>(month),
                         static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour),
                         static_cast<std::uint16_t>(minute)};
  job.closingSignature = rows.size() < 2 ? std::string() : rows[1];
}

void RunCopyShow(PrinterRDORepType& job, platform::UiWindow& mainWindow,
                 platform::UiWindow& copyWindow, DirInterpreter& parser, const ShowSetup& setup,
                 std::vector<std::string>& lines) {
  lines.clear();
  // Every show starts from no figures: a module without capacity lines never
  // shows the previous module's memory.
  parser.flashCapacity = parser.invalidBlocks = parser.usableCapacity = parser.freeSpace =
      parser.occupied = 0;
  copyWindow.ListClear(kListBox);
  for (const char* e : {kEFlashCapacity, kEInvalidBlocks, kEFreeSpace, kEOcupancy})
    copyWindow.SetText(e, "");
  job.closingSignature.clear();

  KolvarCopyClass module(job.portName);
  // Through the printer, the port is closed, set to the printer speed and reopened, with 100 ms
  // and 500 ms pauses around the reopening.
  if (job.viaPrinter) {
    module.Close();
    module.Port().SetBaudRate(static_cast<std::uint32_t>(setup.printerSpeed));
    platform::Clock::Sleep(100);
    module.Open();
    platform::Clock::Sleep(500);
  }
  char version[32];
  if (job.viaPrinter) {
    std::snprintf(version, sizeof version, "EJ via DR");
  } else {
    std::snprintf(version, sizeof version, "EJ%d.%02d", setup.usbRevision / 100,
                  setup.usbRevision % 100);
  }

  iBuffer reply;
  // Field 2 is the unique number. Through the printer, an empty one is read again up to three more
  // times, and the retries stop on abort.
  std::array<std::string, 5> status = module.ReadStatus(reply);
  for (int retry = 0; job.viaPrinter && status[2].empty() && retry < 3 && !platform::Clock::Aborted();
       ++retry) {
    reply.Clear();
    status = module.ReadStatus(reply);
  }
  const std::string& unique = status[2];
  mainWindow.SetText(ctl::kENumerPF, unique);
  // The first three characters become the name's extension: "ABC1234567890" gives
  // "1234567890.ABC". Three characters or fewer give "." followed by them.
  job.outputName = unique.size() > 3 ? unique.substr(3) + "." + unique.substr(0, 3) : "." + unique;
  const auto hyphen = status[4].find('-');
  // The hyphen must be at index 5 or later; the text shown starts four characters before it and is
  // ten characters long.
  if (hyphen != std::string::npos && hyphen + 1 > 5)
    mainWindow.SetText(ctl::kEOstatniZapis, status[4].substr(hyphen - 4, 10));
  mainWindow.SetText(ctl::kETypDrukarki, "Kopia Elektroniczna " + status[1] + " " + status[3] +
                                             " " + version);
  job.copyNumber = status[1];
  job.uniqueNumber = unique;

  // The Directory is read only when the status held a hyphen; otherwise lines stay empty and the
  // copy shows as uninitialised.
  if (hyphen != std::string::npos && !platform::Clock::Aborted()) {
    reply.Clear();
    if (job.viaPrinter) platform::Clock::Sleep(1000);
    if (module.ReadDirectory(reply) && reply.Length() > 0)
      lines = SplitDirectoryReply(std::string_view(reply.Data(), static_cast<std::size_t>(reply.Length())));
    ShowLines(copyWindow, lines);
  }
  module.Close();

  // Shows the final lines and empties the shared line store that the jobs filled.
  auto end = [&] {
    ShowLines(copyWindow, lines);
    GlobalCharBuf().Reset();
  };
  if (lines.empty()) {
    mainWindow.SetText(ctl::kEFiskalny, kUninitialised);
    mainWindow.SetText(ctl::kAktualnyCom,
                       job.viaPrinter ? std::to_string(job.speed) + "  " : std::string("USB  "));
    end();
    return;
  }

  // Lines before the first one naming Z0000 or NO FILES are dropped.
  auto head = [](const std::string& s) { return Contains(s, "Z0000") || Contains(s, "NO FILES"); };
  while (!lines.empty() && !head(lines.front())) lines.erase(lines.begin());
  // Working from the end, lines with no Z and no NO FILES are capacity lines; parsing them fills
  // the figures zeroed above.
  while (!lines.empty() && !Contains(lines.back(), "Z") && !Contains(lines.back(), "NO FILES")) {
    parser.ParseCapacityLine(lines.back());
    lines.pop_back();
  }
  const CapacityTexts cap = FormatCapacity(parser);
  copyWindow.SetText(kEFlashCapacity, cap.flashCapacity);
  copyWindow.SetText(kEInvalidBlocks, cap.invalidBlocks);
  copyWindow.SetText(kEFreeSpace, cap.freeSpace);
  copyWindow.SetText(kEOcupancy, cap.occupied);
  copyWindow.SetText(kLabel5, cap.label5);
  ShowLines(copyWindow, lines);

  if (lines.empty()) {
    mainWindow.SetText(ctl::kEFiskalny, kUninitialised);
    return;  // the port text and the line store stay as they were
  }

  parser.ParseFileLine(lines.front());
  mainWindow.SetText(ctl::kEDataPierwszegoRD, parser.date);
  // A unique number shorter than 10 characters marks the copy as uninitialised and skips the file
  // walk.
  if (unique.size() < 10) {
    mainWindow.SetText(ctl::kEFiskalny, kUninitialised);
  } else {
    mainWindow.SetText(ctl::kEFiskalny, kOpen);
    // The walk starts at the last file line and takes at most four passes, stopping early on
    // abort.
    int n = static_cast<int>(lines.size()) - 1;
    for (int pass = 0; pass < 4 && !platform::Clock::Aborted(); ++pass) {
      bool again = false;
      const int count = static_cast<int>(lines.size());
      // An index left out of range after erasing falls back to the last line.
      if (n > count - 1 || n < 0) n = count - 1;
      parser.ParseFileLine(lines[static_cast<std::size_t>(n)]);
      auto drop = [&] {
        if (n > 0) lines.erase(lines.begin() + n);
      };
      // An unparsed line, or the first line, is dropped and the walk tries again; the first line
      // itself is never erased.
      if (!parser.valid || n == 0) {
        again = true;
        drop();
      } else if (parser.kind == 'C') {
        mainWindow.SetText(ctl::kEFiskalny, kClosed);
        const int file = parser.fileNumber;
        lines.erase(lines.begin() + n);
        --n;
        ShowLines(copyWindow, lines);
        FetchClosingData(job, file);
        again = true;
      } else if (parser.kind == 'D') {
        // A day with no daily record moves the walk one line up without erasing anything; a day
        // with a record ends the walk.
        if (!DailyData(job, mainWindow, parser.fileNumber)) {
          again = true;
          --n;
        }
      } else {
        again = true;
        drop();
      }
      // Once one line or none is left, the walk stops and the copy counts as clean.
      if (lines.size() <= 1) again = false;
      if (!again) break;
    }
    if (lines.size() <= 1) mainWindow.SetText(ctl::kEFiskalny, kClean);
  }
  mainWindow.SetText(ctl::kAktualnyCom,
                     job.viaPrinter ? std::to_string(job.speed) + "  " : std::string("USB  "));
  end();
}

// Parses the line and fills one end of the range. It fills the from end when no begin date is set
// or the file is below Zapis1, the to end when no end date is set, and otherwise the from end
// unless the file is above Zapis2. With Zapis1 5 and Zapis2 9, file 7 sets from and file 12 sets
// to.
bool SelectLine(platform::UiWindow& w, DirInterpreter& parser, const std::string& line) {
  parser.ParseFileLine(line);
  if (!parser.valid) return false;
  const std::uint32_t file = static_cast<std::uint32_t>(parser.fileNumber);
  bool from;
  if (w.Text(ctl::kBeginDat).empty()) {
    from = true;
  } else if (ParseInt64Lenient(w.Text("Zapis1")) > file) {
    from = true;
  } else if (w.Text(ctl::kEndDat).empty()) {
    from = false;
  } else {
    from = !(file > ParseInt64Lenient(w.Text("Zapis2")));
  }
  WriteEnd(w, from, parser);
  return true;
}

bool PickBothEnds(platform::UiWindow& w, platform::UiWindow* signatureWindow, DirInterpreter& parser,
                  const std::string& line) {
  parser.ParseFileLine(line);
  if (!parser.valid) return false;
  // The to end is written first, then the from end, both from the same entry.
  WriteEnd(w, false, parser);
  WriteEnd(w, true, parser);
  if (signatureWindow != nullptr) {
    signatureWindow->SetText("Edit3", Unsigned(static_cast<std::uint32_t>(parser.firstNumber)));
    signatureWindow->SetText("Edit1", Unsigned(static_cast<std::uint32_t>(parser.fileNumber)));
  }
  return true;
}

void PickRun(platform::UiWindow& w, const std::string& first, const std::string& last) {
  // An end whose line does not parse keeps what the window already shows.
  DirInterpreter a;
  DirInterpreter b;
  a.ParseFileLine(first);
  if (a.valid) WriteEnd(w, true, a);
  b.ParseFileLine(last);
  if (b.valid) WriteEnd(w, false, b);
}

}  // namespace copyform
