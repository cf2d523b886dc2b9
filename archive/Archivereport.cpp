/*
 * The archive engine: it turns the record list of an archive directory into listings, searches,
 * closing data and period or settlement reports. LoadArchiveRecords builds the number-ordered
 * FileDirType list from file names. Engine::Run makes a BufferStreamClass reader over that list,
 * sends rendered rows to a SaveRowClass list sink and, with toFile, collects output in a string
 * that replaces the job's output file at the end. Operation 50 reads closing data, 11 builds the
 * period report, and the other codes go through Dispatch, which picks a file range and a search
 * and names the output. An output or work file that cannot be written sets the job's result to
 * -10.
 */
#include "archive/Archivereport.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Bufferstream.h"
#include "device/Charbuf.h"
#include "device/Helpers.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Jobrecord.h"
#include "jobs/Kinds.h"
#include "jobs/Saverowclass.h"
#include "journal/Analize.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"
#include "journal/Periodreportclass.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "report/Buildperiodreport.h"
#include "platform/UiBridge.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDailyFiscalTitle = "RAPORT FISKALNY DOBOWY";
constexpr const char* kDailyTitle = "RAPORT DOBOWY";
constexpr const char* kReceipt = "PARAGON";
constexpr const char* kInvoice = "FAKTURA";
constexpr int kResultNoOutputFile = -10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Any non-digit gives -1; an empty view gives 0.
int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "Z0007.ABC1234567890_2015-03-12.ej" -> number 7, tokens "ABC1234567890" and
// "2015-03-12", the date.
std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "Z...ej" as the archiving run writes archive names.
bool RunSpelling(const std::string& name) {
  // The exact spelling the archiving run writes: capital Z and lower-case ".ej".
  return name.size() >= 4 && name[0] == 'Z' && name.compare(name.size() - 3, 3, ".ej") == 0;
}

// Accepts 'Z' or 'z', any case of ".ej", and four digits after the letter.
// "Z0007.ABC1234567890_2015-03-12.ej" gives number 7, nameToken "ABC1234567890" and date
// 2015-03-12. The tokens need a '.' before the last '_'; without one the record keeps empty
// tokens. The caller owns the new record.
FileDirType* RecordOfName(const std::string& name) {
  if (name.size() < 8 || (name[0] != 'Z' && name[0] != 'z')) return nullptr;
  std::string tail = name.substr(name.size() - 3);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  if (tail != ".ej") return nullptr;
  const int number = Digits(std::string_view(name).substr(1, 4));
  if (number < 0) return nullptr;
  auto* record = new FileDirType;
  record->number = number;
  record->fileName = name;
  const std::string_view stem = std::string_view(name).substr(0, name.size() - 3);
  const std::size_t dot = stem.find('.');
  const std::size_t cut = stem.rfind('_');
  if (dot != std::string_view::npos && cut != std::string_view::npos && cut > dot) {
    record->nameToken = std::string(stem.substr(dot + 1, cut - dot - 1));
    record->secondToken = std::string(stem.substr(cut + 1));
    const std::string_view date = stem.substr(cut + 1);
    // A non-digit in a date part gives -1 from Digits, which is clamped to 0.
    if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
      record->year = std::max(Digits(date.substr(0, 4)), 0);
      record->month = std::max(Digits(date.substr(5, 2)), 0);
      record->day = std::max(Digits(date.substr(8, 2)), 0);
    }
  }
  return record;
}

// An invoice VAT value as the searches take it: 254 for "ZW", else the
// number's low byte as a signed value; -1 when no search may run.
int InvoiceVat(const std::string& text) {
  if (UpperCp1250(text) == "ZW") return BufferStreamClass::kExemptVat;
  // Only the low byte counts: "23" gives 23, "300" gives 44, and "200" becomes -56 as a signed
  // byte and so gives -1.
  const auto value = static_cast<signed char>(ParseInt64Lenient(std::string_view(text)) & 0xFF);
  if (value >= 0 && value <= 50) return value;
  return -1;
}

class Engine {
 public:
  Engine(PrinterRDORepType* job, DynamicPtrArrayClass<FileDirType>& records)
      : job_(job), records_(records) {}

  void Run(bool clearList);

 private:
  std::string Date(int number) const;
  bool Range(int& first, int& last) const {
    return RecordRangeOfNumbers(records_, job_->firstFile, job_->lastFile, first, last);
  }
  bool Whole(int& first, int& last) const { return WholeArchiveRange(records_, first, last); }
  void Dispatch(BufferStreamClass& reader);
  void ClosingData(BufferStreamClass& reader);
  void PeriodReport(BufferStreamClass& reader, std::string* output);
  // Writes what walk renders into the work file (replaced whole); the job's
  // result becomes -10 when the file cannot be written.
  template <class Walk>
  void Extract(BufferStreamClass& reader, const char* workFile, Walk walk);

  PrinterRDORepType* job_;
  DynamicPtrArrayClass<FileDirType>& records_;
  std::string name_;
};

// A number above the last file or below the first is clamped by RecordRangeOfNumbers to that end
// file; a number between two files falls through to the next file above.
std::string Engine::Date(int number) const {
  int first = 0;
  int last = 0;
  if (!RecordRangeOfNumbers(records_, number, number, first, last)) {
    // A number between files: the nearest file at or above it.
    RecordRangeOfNumbers(records_, number, 99999, first, last);
  }
  const FileDirType* record = records_.At(first);
  return record == nullptr ? std::string() : FormatFileDate(*record);
}

void Engine::Run(bool clearList) {
  // A trailing separator lets the reader append file names directly.
  const std::string directory = [this] {
    std::string d = job_->archiveDirectory;
    if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
    return d;
  }();
  BufferStreamClass reader(directory, job_, &records_);
  SaveRowClass sink(job_->owner, clearList);
  sink.fromMazovia = false;
  sink.fromCp1250 = true;
  reader.rowSink = &sink;
  job_->workerKind = kWorkerArchiveReport;
  job_->widestLine = 0;
  job_->result = 0;

  // The output file is made (empty) now and replaced whole by the output at
  // the end.
  std::string output;
  std::string path;
  // The output file is made empty before any reading, so an unwritable path ends the job at once
  // with -10.
  if (job_->toFile) {
    path = JobOutputFile(*job_);
    const std::string folder = fs::path(path).parent_path().string();
    if (!folder.empty()) CreateDirectoryTree(std::string_view(folder));
    if (!platform::ReplaceFile(path, "")) {
      job_->result = kResultNoOutputFile;
      return;
    }
    reader.outputFile = &output;
  }

  // Operation 50 runs whatever showCollectedLines says; any other operation runs only when it is
  // set.
  if (job_->operation == 50) {
    ClosingData(reader);
  } else if (job_->showCollectedLines) {
    if (job_->owner != nullptr) {
      job_->owner->ListClear("ListBox");
      job_->owner->ProgressReset("Postep");
      if (job_->owner->HasControl("WydrukL"))
        job_->owner->SetText("WydrukL", "Archiwum: " + job_->uniqueNumber + "  ");
    }
    // Dispatch appends its tail to this prefix; the period report uses the prefix alone.
    name_ = "AR_" + JobTimeStamp() + "_" + FileNameSafe(job_->uniqueNumber) + "_";
    job_->charCount = 0;
    if (job_->operation == 11) {
      PeriodReport(reader, job_->toFile ? &output : nullptr);
    } else {
      Dispatch(reader);
    }
  }
  // Taken from the analyser after every operation; the loader reads it after operation 50.
  job_->showInvoiceOperations = GlobalAnalize().InvoicesPresent();
  if (!path.empty() && !platform::ReplaceFile(path, output)) job_->result = kResultNoOutputFile;
}

void Engine::Dispatch(BufferStreamClass& reader) {
  const int code = job_->operation;
  const std::string number = std::to_string(job_->documentNumber);
  const std::string name = FileNameSafe(job_->name);
  const std::string range1 = FileNameSafe(job_->rangeFrom);
  const std::string range2 = FileNameSafe(job_->rangeTo);
  const std::string vatText = FileNameSafe(job_->vatValue);
  const std::string letter(1, job_->vatLetter);
  const std::string dates = "_" + Date(job_->firstFile) + "_" + Date(job_->lastFile);
  const std::string ranges = "_" + range1 + "_" + range2;
  const std::string pattern = UpperCp1250(job_->name);
  const std::string fragment = "\x01" + pattern;
  const int vat = InvoiceVat(job_->vatValue);
  const bool letterOk = job_->vatLetter >= 'A' && job_->vatLetter <= 'G';

  // Every operation but the listings runs over the whole archive (odd codes
  // below 12, even codes from 12 on) or over the job's range.
  const bool whole = (code < 12) ? (code % 2 == 1) : (code % 2 == 0);
  int first = 0;
  int last = 0;
  const bool any = whole ? Whole(first, last) : Range(first, last);
  std::string tail;
  // The listings show every file the window lists, the copy's closing
  // printout as its plain text; the searches pass it by.
  reader.includeClosingRecords = code == 1 || code == 2;
  switch (code) {
    case 1:
      // Code 1 lists the single file numbered firstFile.
      tail = "Plik_" + Date(job_->firstFile) + ".txt";
      if (RecordRangeOfNumbers(records_, job_->firstFile, job_->firstFile, first, last))
        reader.RenderRange(first, last);
      break;
    case 2:
      tail = "Pliki_z_zakresu" + dates + ".txt";
      if (Range(first, last)) reader.RenderRange(first, last);
      break;
    case 3:
    case 4:
      tail = "Dokument_" + number + (code == 4 ? dates : "") + ".txt";
      if (any) reader.FindByNumber(first, last, BufferStreamClass::kDocumentNumberMark,
                                   job_->documentNumber, nullptr);
      break;
    case 5:
    case 6:
      tail = "Paragon_" + number + (code == 6 ? dates : "") + ".txt";
      if (any) reader.FindByNumber(first, last, BufferStreamClass::kReceiptNumberMark,
                                   job_->documentNumber, kReceipt);
      break;
    case 7:
    case 8:
      tail = "Tytu\xB3_" + name + (code == 8 ? dates : "") + ".txt";
      if (any) reader.FindDocument(first, last, BufferStreamClass::kTitleMark, pattern, true,
                                   nullptr, BufferStreamClass::kNoVat);
      break;
    case 9:
    case 10:
      tail = "Nazwa_" + name + (code == 10 ? dates : "") + ".txt";
      if (any) reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, pattern, false,
                                   kReceipt, BufferStreamClass::kNoVat);
      break;
    case 12:
    case 13:
      // Both codes search goods by VAT letter with an empty pattern, and only for a letter A to G;
      // otherwise only the name is set.
      tail = code == 12 ? "VAT_" + name + ".txt" : "Nazwa_" + name + ranges + ".txt";
      if (any && letterOk)
        reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, "", false, kReceipt,
                            static_cast<unsigned char>(job_->vatLetter));
      break;
    case 14:
    case 15:
      tail = "Nazwa_" + number + (code == 15 ? ranges : "") + ".txt";
      // The pattern is the upper-cased name with byte 1 put before it.
      if (any) reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, fragment, false,
                                   kReceipt, BufferStreamClass::kNoVat);
      break;
    case 16:
    case 17:
      tail = "Nazwa_" + name + "_" + letter + (code == 17 ? ranges : "") + ".txt";
      if (any) reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, pattern, false,
                                   kReceipt, static_cast<unsigned char>(job_->vatLetter));
      break;
    case 20:
    case 21:
      tail = "Faktura_" + number + (code == 21 ? ranges : "") + ".txt";
      if (any) reader.FindByNumber(first, last, BufferStreamClass::kReceiptNumberMark,
                                   job_->documentNumber, kInvoice);
      break;
    case 24:
    case 25:
      tail = "NazwaFV_" + (code == 24 ? name : number + ranges) + ".txt";
      if (any) reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, fragment, false,
                                   kInvoice, BufferStreamClass::kNoVat);
      break;
    case 26:
    case 27:
      tail = "NazwaFV_" + name + "_" + vatText + (code == 27 ? ranges : "") + ".txt";
      // A negative vat (neither "ZW" nor 0 to 50) skips the search, but the output is still named.
      if (any && vat >= 0)
        reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, pattern, false, kInvoice,
                            vat);
      break;
    case 28:
    case 29:
      tail = "VAT_" + vatText + (code == 29 ? ranges : "") + ".txt";
      if (any && vat >= 0)
        reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, "", false, kInvoice, vat);
      break;
    default:
      // An unknown code runs no search and leaves no output path.
      job_->outputPath.clear();
      return;
  }
  // The name is offered to the file system: UTF-8.
  job_->outputPath.clear();
  // name_ and tail are Windows-1250 text and are turned into UTF-8 one code unit at a time.
  for (char16_t c : Cp1250TextToUnicode(name_ + tail)) AppendUtf8(job_->outputPath, c);
}

// Finds the last daily report of the archive, newest file first, for the
// archive window's closing data and hands it to the analyser; files holding
// the copy's closing printout (no compressed stream) are marked as such on
// the way and their closing data read.
void Engine::ClosingData(BufferStreamClass& reader) {
  // Walks the files from the one numbered firstFile towards the oldest, through the shared line
  // table rather than a list sink.
  job_->showCollectedLines = false;
  job_->buildPeriodReport = false;
  int low = 0;
  int high = 0;
  if (!WholeArchiveRange(records_, low, high)) return;
  int i = high;
  int to = high;
  RecordRangeOfNumbers(records_, job_->firstFile, job_->firstFile, i, to);
  CharBufClass& table = GlobalCharBuf();
  reader.rowSink = nullptr;
  reader.lineTable = &table;
  reader.includeClosingRecords = true;
  journal::ReportJob request;
  request.periodFrom = job_->periodFrom;
  request.periodTo = job_->periodTo;
  request.owner = job_->owner;
  request.copyNumber = job_->copyNumber;
  request.closingDateTime = job_->closingDateTime;
  request.closingSignature = job_->closingSignature;
  AnalizeClass& analyser = GlobalAnalize();
  // Searches only file i, after a reset; true when lines came or the file proved to be raw closing
  // text.
  auto search = [&](const char* title) {
    table.Reset();
    reader.FindDocument(i, i, BufferStreamClass::kTitleMark, title, true, nullptr,
                        BufferStreamClass::kNoVat);
    return table.Count() > 0 || table.RawTextFlag() != 0;
  };
  for (; i >= low; --i) {
    const bool fiscal = search(kDailyFiscalTitle);
    // A raw text flag after the fiscal search means file i is the closing printout. Its data is
    // read, the file is flagged, and the search goes on to older files.
    if (table.RawTextFlag() != 0) {
      // The copy's closing printout: its data, and the file stays in the
      // list marked as the closing record.
      analyser.SetSource(nullptr, &table, &request, nullptr);
      analyser.ReadCopyClosing();
      records_.At(i)->flag |= kClosingRecordFlag;
      continue;
    }
    // A fiscal title is preferred (kind 1), then a plain daily title (kind 2); a file with neither
    // is passed by.
    if (fiscal) {
      job_->dailyReportTitle = kDailyFiscalTitle;
      job_->lastDailyReportKind = 1;
    } else if (search(kDailyTitle)) {
      job_->dailyReportTitle = kDailyTitle;
      job_->lastDailyReportKind = 2;
    } else {
      continue;
    }
    request.lastDailyReportKind = job_->lastDailyReportKind;
    analyser.SetSource(nullptr, &table, &request, nullptr);
    analyser.BuildPeriodReport();
    // Only the newest daily report found is analysed.
    break;
  }
  // Copy number, closing time and signature found on the way go back to the job.
  job_->copyNumber = request.copyNumber;
  job_->closingDateTime = request.closingDateTime;
  job_->closingSignature = request.closingSignature;
}

template <class Walk>
void Engine::Extract(BufferStreamClass& reader, const char* workFile, Walk walk) {
  std::string bytes;
  std::string* const saved = reader.outputFile;
  const bool shown = job_->showCollectedLines;
  reader.outputFile = &bytes;
  job_->showCollectedLines = false;
  walk();
  reader.outputFile = saved;
  job_->showCollectedLines = shown;
  if (!platform::ReplaceFile(platform::WorkFile(workFile), bytes)) job_->result = kResultNoOutputFile;
}

namespace {

constexpr const char* kCopyDecodeFile = "C:\\CopyDecodeFile.txt";
constexpr const char* kLastHeaderFile = "C:\\LastHeaderFile.txt";
constexpr const char* kCloseCopyFile = "C:\\CloseCopyFile.txt";
constexpr const char* kWorkFile = "C:\\PR_Work_File.txt";
constexpr const char* kCashChangeFile = "C:\\CashChangeFile.txt";
constexpr const char* kPeriodReportFile = "C:\\PeriodReportFile.txt";
// Every work file the period report may leave; all are removed once the report is built.
constexpr const char* kWorkFiles[] = {
    kCopyDecodeFile,          "C:\\DailyDataConverted.txt", "C:\\DailyReportFile.txt",
    kLastHeaderFile,          kCashChangeFile,              kPeriodReportFile,
    "C:\\LastHeaderFileCODE.txt", kCloseCopyFile,           kWorkFile,
    "C:\\KeAllData.txt"};
constexpr const char* kBadRange =
    "B\xB3\xEA" "dny zakres numer\xF3w lub brak cz\xEA\x9C" "ci danych.\n"
    "Raport nie mo\xBF" "e zosta\xE6 wygenerowany.";
constexpr const char* kBadRangeCaption = "B\xA3\xCA" "DNE DANE";
constexpr const char* kBadArchive =
    "B\xB3\xB9" "d w strukturze archiwum.(Brak cz\xEA\x9C" "ci danych)\n"
    "Raport okresowy nie mo\xBF" "e zosta\xE6 wygenerowany.\n"
    "Wykonaj ponownie archiwizacj\xEA.";
constexpr const char* kBadArchiveCaption = "B\xA3\xCA" "DNE ARCHIWUM";
constexpr const char* kNoClosing =
    "Funkcja niedost\xEApna dla tego archiwum. Brak zapisu zamkniecia kopii. ";
constexpr const char* kFormatQuestion =
    " TAK :  Wykonaj pe\xB3ny RAPORT OKRESOWY\n\n  NIE :  PODSUMOWANIE SPRZEDA\xAFY";
constexpr const char* kFormatCaption = "FORMAT WYNIKU";
constexpr const char* kSettlementCaption = "Raport rozliczeniowy z archiwum kopii: ";

std::string WorkPath(const char* name) { return platform::WorkFile(name).string(); }

void RemoveWorkFile(const char* name) {
  std::error_code ec;
  fs::remove(platform::WorkFile(name), ec);
}

std::string Today() {
  const platform::LocalTime t = platform::Clock::Now();
  char text[20] = {};
  // The remainders keep each field within its width, so the text fits the 20 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
  return text;
}

// Collects the report's lines for the list, the output file and the
// settlement rewrite.
class CollectedLines : public ReportLineSink {
 public:
  void AddReportLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace

// The period or settlement report of a range of daily reports.
void Engine::PeriodReport(BufferStreamClass& reader, std::string* output) {
  journal::ConvertCodePage_SK tools;
  ::PeriodReport scanner;
  platform::UiWindow* const owner = job_->owner;
  // Both are global switches; each is cleared only after a report has been built.
  const bool byNumbers = ReportByNumbers != 0;
  const bool settlement = SettlementRequested != 0;
  auto fail = [&](const char* text, const char* caption) {
    platform::CloseWaitWindow();
    platform::Prompt().Message(text, caption, platform::MessageKind::Error);
  };

  platform::ShowWaitWindow();
  if (owner != nullptr) owner->ListClear("ListBox");
  // Work files left from an earlier run are removed before any are made.
  for (const char* name : {kCopyDecodeFile, kLastHeaderFile, kCashChangeFile,
                           "C:\\LastHeaderFileCODE.txt"})
    RemoveWorkFile(name);

  // Every file may hold daily reports, the opening file too.
  const int low = 0;
  const int high = records_.Count() - 1;
  // With no records the wait window is closed and nothing is shown.
  if (high < 0) {
    platform::CloseWaitWindow();
    return;
  }
  // The daily report of every file, and which file holds which report
  // number.
  std::vector<std::string> reports(static_cast<std::size_t>(records_.Count()));
  std::vector<int> numbers(reports.size(), 0);
  // Each file's fiscal daily report goes into its own slot of reports, and its report number into
  // numbers (0 when none is found). The work file written by this Extract gets nothing;
  // writeReports fills it below.
  Extract(reader, kCopyDecodeFile, [&] {
    std::string* const all = reader.outputFile;
    for (int i = low; i <= high; ++i) {
      std::string& one = reports[static_cast<std::size_t>(i)];
      reader.outputFile = &one;
      reader.FindDocument(i, i, BufferStreamClass::kTitleMark, kDailyFiscalTitle, true, nullptr,
                          BufferStreamClass::kNoVat);
      const std::size_t at = journal::FindReportNumber(one, 0, one.size());
      if (at != std::string::npos)
        numbers[static_cast<std::size_t>(i)] = journal::ReportNumberValue(one, at);
    }
    reader.outputFile = all;
  });
  // The reports of the range: the files of the job's file numbers (by
  // dates), or every file (by numbers, the numbers are looked up below).
  int first = low;
  int last = high;
  // By numbers, every file is taken first; by dates, the files numbered firstFile to lastFile. No
  // file in the range writes an empty work file.
  bool any = byNumbers || Range(first, last);
  auto writeReports = [&](int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += reports[static_cast<std::size_t>(i)];
    if (!platform::ReplaceFile(platform::WorkFile(kCopyDecodeFile), text))
      job_->result = kResultNoOutputFile;
  };
  if (any) writeReports(first, last);
  else writeReports(0, -1);
  const int count = tools.ScanDailyReportRange(WorkPath(kCopyDecodeFile));

  // The range: the report numbers and their dates.
  int firstNumber = journal::FirstReportNumber;
  int lastNumber = journal::LastReportNumber;
  std::string firstDate = job_->rangeFrom.substr(0, 10);
  std::string lastDate = job_->rangeTo.substr(0, 10);
  if (byNumbers) {
    firstNumber = job_->firstReport;
    lastNumber = job_->lastReport;
    // Fails when the numbers span more than the reports found (first 10, last 20 and count 5: 10 >
    // 5) or when the first number is missing.
    if (lastNumber - firstNumber > count ||
        !tools.FindDailyReport(WorkPath(kCopyDecodeFile), firstNumber)) {
      fail(kBadRange, kBadRangeCaption);
      return;
    }
    // FindDailyReport leaves the found report's date in DailyReportDateText; its first ten
    // characters are taken.
    firstDate.assign(journal::DailyReportDateText, 10);
    if (!tools.FindDailyReport(WorkPath(kCopyDecodeFile), lastNumber)) {
      fail(kBadRange, kBadRangeCaption);
      return;
    }
    lastDate.assign(journal::DailyReportDateText, 10);
    journal::FirstReportNumber = firstNumber;
    journal::LastReportNumber = lastNumber;
    // The file range becomes the lowest and highest file whose report number lies in the range;
    // with none, the cash-change render below is skipped.
    any = false;
    for (int i = low; i <= high; ++i) {
      const int n = numbers[static_cast<std::size_t>(i)];
      if (n < firstNumber || n > lastNumber) continue;
      if (!any) first = i;
      last = i;
      any = true;
    }
  }

  // The taxpayer's header from the last two files, the closing record from
  // the file that holds it (else the last file).
  int closing = -1;
  std::vector<int> recent;
  // From the newest file: closing is the newest flagged file, and recent gets the two newest
  // unflagged files in ascending order.
  for (int i = records_.Count() - 1; i >= 0; --i) {
    if ((records_.At(i)->flag & kClosingRecordFlag) != 0) {
      if (closing < 0) closing = i;
    } else if (recent.size() < 2) {
      recent.insert(recent.begin(), i);
    }
  }
  Extract(reader, kLastHeaderFile, [&] {
    if (!recent.empty()) reader.RenderRange(recent.front(), recent.back());
  });
  {
    // A closing record is plain text: it goes over as it stands.
    CharBufClass table;
    CharBufClass* const savedTable = reader.lineTable;
    reader.lineTable = &table;
    reader.includeClosingRecords = true;
    // Without a flagged file, the last file is rendered and checked for closing text.
    const int at = closing >= 0 ? closing : records_.Count() - 1;
    Extract(reader, kCloseCopyFile, [&] {
      reader.RenderRange(at, at);
      // Raw closing text replaces whatever the render produced.
      if (table.RawTextFlag() != 0) *reader.outputFile = std::string(table.RawText().View());
    });
    reader.includeClosingRecords = false;
    reader.lineTable = savedTable;
  }
  PeriodReportContext context;
  // Reset first so a value from an earlier report cannot carry over.
  journal::CopyClosed = 0;
  tools.DetectCopyClosing(WorkPath(kCloseCopyFile));
  context.copyClosed = journal::CopyClosed != 0;
  bool full = true;
  if (settlement) {
    // A settlement needs the copy's closing record; otherwise one message row is shown and the
    // report stops.
    if (!context.copyClosed) {
      platform::CloseWaitWindow();
      if (owner != nullptr) {
        owner->ListClear("ListBox");
        owner->ListAddRow("ListBox", Cp1250TextToUnicode(kNoClosing));
      }
      return;
    }
    if (owner != nullptr && owner->HasControl("WydrukL"))
      owner->SetText("WydrukL", kSettlementCaption + job_->uniqueNumber + " ");
  } else {
    // Yes gives the full period report, no the sales summary.
    full = platform::Prompt().Question(kFormatQuestion, kFormatCaption);
  }

  // The daily data: every report of the archive, checked for an unbroken
  // run of numbers.
  writeReports(low, high);
  // Removed so that the file loaded below can only come from this scan.
  RemoveWorkFile(kWorkFile);
  if (!scanner.ExtractLastReports(WorkPath(kCopyDecodeFile))) {
    fail(kBadArchive, kBadArchiveCaption);
    return;
  }
  {
    iBuffer reports;
    reports.LoadFromFile(WorkPath(kWorkFile));
    platform::ReplaceFile(platform::WorkFile(kCopyDecodeFile), reports.View());
  }
  Extract(reader, kCashChangeFile, [&] {
    if (any) reader.RenderRange(first, last);
  });
  tools.ExtractSellerHeader(WorkPath(kLastHeaderFile), 0);
  if (owner != nullptr) owner->ListClear("ListBox");
  platform::CloseWaitWindow();
  const auto ramResets = static_cast<unsigned>(tools.CountRamResets(WorkPath(kCopyDecodeFile)));
  const int kind = scanner.ClassifyDailyReport(WorkPath(kCopyDecodeFile));
  context.reportNumberFirst = firstNumber;
  context.reportNumberLast = lastNumber;
  CollectedLines report;
  char today[20] = {};
  const std::string todayText = Today();
  // The date goes into a zero-filled 20-byte buffer and is passed with all 20 bytes.
  std::memcpy(today, todayText.data(), std::min(todayText.size(), sizeof today - 1));
  tools.BuildPeriodReport(WorkPath(kCopyDecodeFile), WorkPath(kPeriodReportFile), count,
                          std::to_string(firstNumber), std::to_string(lastNumber), firstDate,
                          lastDate, std::string_view(today, sizeof today), firstNumber,
                          lastNumber, journal::PeriodHeaderText, journal::PeriodNipLine,
                          ramResets, 1, kind, 0, full ? 1 : 0, context, report);
  ReportByNumbers = 0;
  journal::CopyClosed = 0;
  for (const char* name : kWorkFiles) RemoveWorkFile(name);

  if (settlement) {
    SettlementRequested = 0;
    SettlementPrintSeen = 1;
    // The unique number as printed: three characters, a blank, ten more.
    const std::string& unique = job_->uniqueNumber;
    // "ABC1234567890" becomes "ABC 1234567890"; a number shorter than 13 characters gives an empty
    // label.
    RelabelSettlementRows(report.lines,
                          unique.size() >= 13 ? unique.substr(0, 3) + " " + unique.substr(3, 10)
                                              : std::string());
  }
  // Each line goes to the list and to the output with CR LF, and updates the character count and
  // the widest line.
  for (const std::string& line : report.lines) {
    if (owner != nullptr) owner->ListAddRow("ListBox", Cp1250TextToUnicode(line));
    if (output != nullptr) {
      output->append(line);
      output->append("\r\n");
    }
    job_->charCount += static_cast<std::int32_t>(line.size());
    job_->widestLine = std::max(job_->widestLine, static_cast<std::int32_t>(line.size()));
  }
  job_->outputPath = name_;
}

}  // namespace

DynamicPtrArrayClass<FileDirType>& ArchiveFileList() {
  // Kept in file-number order by FileDirNumberCompare for the life of the program.
  static DynamicPtrArrayClass<FileDirType> list(&FileDirNumberCompare);
  return list;
}

int LoadArchiveRecords(const std::string& directory, DynamicPtrArrayClass<FileDirType>& list) {
  list.Clear();
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    // Plain files only, as the archiving run takes them: a link is no
    // archive file, wherever it points.
    std::error_code fileEc;
    // symlink_status does not follow links, so a link to a regular file is skipped.
    if (fs::is_regular_file(it->symlink_status(fileEc))) names.push_back(it->path().filename().string());
  }
  // Names that differ only in letter case are one file to the archiving run:
  // the one in the run's own spelling stands for them, else the first.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = LowerAscii(a);
    const std::string lb = LowerAscii(b);
    if (la != lb) return la < lb;
    if (RunSpelling(a) != RunSpelling(b)) return RunSpelling(a);
    return a < b;
  });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) {
                            return LowerAscii(a) == LowerAscii(b);
                          }),
              names.end());
  for (const std::string& name : names) {
    // Names RecordOfName rejects are skipped; InsertSorted puts equal numbers in arrival order.
    if (FileDirType* record = RecordOfName(name)) InsertSorted(list, record);
  }
  return list.Count();
}

std::string FormatFileDate(const FileDirType& record) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", record.year % 10000, record.month % 100,
                record.day % 100);
  return text;
}

// Clamps the asked numbers to the list's ends, then returns the lowest and highest index inside
// them. With numbers 0, 1, 2 and 5, asking 3 to 4 finds nothing and returns false, while 7 to 9 is
// clamped to 5 and gives index 3. first and last are overwritten even when false is returned.
bool RecordRangeOfNumbers(const DynamicPtrArrayClass<FileDirType>& list, int firstNumber,
                          int lastNumber, int& first, int& last) {
  if (list.Empty()) return false;
  const int lowest = list.At(0)->number;
  const int highest = list.At(list.Count() - 1)->number;
  // A reversed range shrinks to the single number lastNumber.
  if (firstNumber > lastNumber) firstNumber = lastNumber;
  if (lastNumber < lowest) lastNumber = lowest;
  if (firstNumber > highest) firstNumber = highest;
  first = list.Count();
  last = -1;
  for (int i = 0; i < list.Count(); ++i) {
    const int n = list.At(i)->number;
    if (n >= firstNumber && n <= lastNumber) {
      first = std::min(first, i);
      last = i;
    }
  }
  return last >= 0;
}

bool WholeArchiveRange(const DynamicPtrArrayClass<FileDirType>& list, int& first, int& last) {
  if (list.Empty()) return false;
  last = list.Count() - 1;
  first = 0;
  while (first < last && list.At(first)->number < 1) ++first;
  return true;
}

std::string FileNameSafe(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Control bytes, DEL and the characters Windows forbids in names become '_'; bytes from 0x80
    // up stay.
    if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      c = '_';
  }
  return out;
}

void RunArchiveJob(PrinterRDORepType* job, bool clearList,
                   DynamicPtrArrayClass<FileDirType>& records) {
  if (job == nullptr) return;
  // A fresh engine for each job; nothing but the list and the job outlives it.
  Engine(job, records).Run(clearList);
}

void RunArchiveJob(PrinterRDORepType* job, bool clearList) {
  RunArchiveJob(job, clearList, ArchiveFileList());
}

// The threaded entry uses the global list and clears the list sink first.
void RunArchiveJobThreaded(PrinterRDORepType* job) { RunArchiveJob(job, true); }
