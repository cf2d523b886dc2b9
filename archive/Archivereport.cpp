#include "archive/Archivereport.h"

#include <algorithm>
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
#include "jobs/Saverowclass.h"
#include "platform/WorkDir.h"
#include "platform/UiBridge.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDailyFiscalTitle = "RAPORT FISKALNY DOBOWY";
constexpr const char* kDailyTitle = "RAPORT DOBOWY";
constexpr const char* kReceipt = "PARAGON";
constexpr const char* kInvoice = "FAKTURA";
constexpr int kResultNoOutputFile = -10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

  PrinterRDORepType* job_;
  DynamicPtrArrayClass<FileDirType>& records_;
  std::string name_;
};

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
  job_->workerKind = 3;
  job_->widestLine = 0;
  job_->result = 0;

  // The output file is made (empty) now and replaced whole by the output at
  // the end.
  std::string output;
  std::string path;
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

  if (job_->operation == 50) {
    ClosingData(reader);
  } else if (job_->showCollectedLines) {
    if (job_->owner != nullptr) {
      job_->owner->ListClear("ListBox");
      job_->owner->ProgressReset("Postep");
      if (job_->owner->HasControl("WydrukL"))
        job_->owner->SetText("WydrukL", "Archiwum: " + job_->uniqueNumber + "  ");
    }
    name_ = "AR_" + JobTimeStamp() + "_" + FileNameSafe(job_->uniqueNumber) + "_";
    job_->charCount = 0;
    Dispatch(reader);
  }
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
  switch (code) {
    case 1:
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
      tail = code == 12 ? "VAT_" + name + ".txt" : "Nazwa_" + name + ranges + ".txt";
      if (any && letterOk)
        reader.FindDocument(first, last, BufferStreamClass::kGoodsMark, "", false, kReceipt,
                            static_cast<unsigned char>(job_->vatLetter));
      break;
    case 14:
    case 15:
      tail = "Nazwa_" + number + (code == 15 ? ranges : "") + ".txt";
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
      job_->outputPath.clear();
      return;
  }
  // The name is offered to the file system: UTF-8.
  job_->outputPath.clear();
  for (char16_t c : Cp1250TextToUnicode(name_ + tail)) AppendUtf8(job_->outputPath, c);
}

// Finds the last daily report of the archive, newest file first, for the
// archive window's closing data; files holding the copy's closing printout
// (no compressed stream) are marked as such on the way.
void Engine::ClosingData(BufferStreamClass& reader) {
  job_->showCollectedLines = false;
  job_->buildPeriodReport = false;
  int low = 0;
  int high = 0;
  if (!WholeArchiveRange(records_, low, high)) return;
  int i = high;
  RecordRangeOfNumbers(records_, job_->firstFile, job_->firstFile, i, high);
  CharBufClass& table = GlobalCharBuf();
  reader.rowSink = nullptr;
  reader.lineTable = &table;
  reader.includeClosingRecords = true;
  for (; i >= low; --i) {
    table.Reset();
    reader.FindDocument(i, i, BufferStreamClass::kTitleMark, kDailyFiscalTitle, true, nullptr,
                        BufferStreamClass::kNoVat);
    if (table.RawTextFlag() != 0) {
      records_.At(i)->flag |= kClosingRecordFlag;
      continue;
    }
    if (table.Count() > 0) {
      job_->dailyReportTitle = kDailyFiscalTitle;
      job_->lastDailyReportKind = 1;
      break;
    }
    reader.FindDocument(i, i, BufferStreamClass::kTitleMark, kDailyTitle, true, nullptr,
                        BufferStreamClass::kNoVat);
    if (table.Count() > 0) {
      job_->dailyReportTitle = kDailyTitle;
      job_->lastDailyReportKind = 2;
      break;
    }
  }
}

}  // namespace

DynamicPtrArrayClass<FileDirType>& ArchiveFileList() {
  static DynamicPtrArrayClass<FileDirType> list(&FileDirNumberCompare);
  return list;
}

int LoadArchiveRecords(const std::string& directory, DynamicPtrArrayClass<FileDirType>& list) {
  list.Clear();
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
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

bool RecordRangeOfNumbers(const DynamicPtrArrayClass<FileDirType>& list, int firstNumber,
                          int lastNumber, int& first, int& last) {
  if (list.Empty()) return false;
  const int lowest = list.At(0)->number;
  const int highest = list.At(list.Count() - 1)->number;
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
    if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      c = '_';
  }
  return out;
}

void RunArchiveJob(PrinterRDORepType* job, bool clearList,
                   DynamicPtrArrayClass<FileDirType>& records) {
  if (job == nullptr) return;
  Engine(job, records).Run(clearList);
}

void RunArchiveJob(PrinterRDORepType* job, bool clearList) {
  RunArchiveJob(job, clearList, ArchiveFileList());
}

void RunArchiveJobThreaded(PrinterRDORepType* job) { RunArchiveJob(job, true); }
