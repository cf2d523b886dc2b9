/*
 * Carries out operations 15, 60 and 61 on a CopyJobClass whose port is already open. Each one
 * sends escape-prefixed requests through Request, which streams the module's answer into a named
 * work file, then works on those files and removes them. Operation 15 builds the period report: it
 * fetches and normalises the daily reports, extracts the last ones, fetches the currency changes,
 * the header and, for a closed copy, the closing file, then renders the report into the list
 * through ListLineSink. Operation 60 builds one file's signed daily data and digest for the
 * signature window, and 61 feeds the whole journal to the paper counter. RunCopyToolOperation
 * dispatches them and ends the job, and the shared globals SettlementRequested, ReportByNumbers,
 * PeriodReportFormat and journal::CopyClosed are read and reset along the way.
 */
#include "jobs/Copyreports.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/Controlbytes.h"
#include "device/Ibuffer.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Reportbynumbers.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Documentlines.h"
#include "journal/Papercount.h"
#include "journal/Journaltext.h"
#include "journal/Periodreportclass.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "platform/WorkDir.h"
#include "report/Buildperiodreport.h"

// Definitions of the atomics declared in Copytoolfields.h; SignatureMatched is written here after
// each verification, from fields.signatureMatched.
std::atomic<std::uint8_t> SignatureVerifyRequested{0};
std::atomic<std::uint8_t> SignatureSaveRequested{0};
std::atomic<std::uint8_t> SignatureMatched{0};
std::atomic<std::int32_t> SignatureFile{0};

namespace {

using ctrl::kEsc;
// Passed negated to Read: a negative wait means that after each 10 s of silence Read sends ENQ and
// keeps waiting instead of giving up.
constexpr int kKeepAliveMs = 10000;
constexpr int kFirstAnswerMs = 1500;
// Positive, so Read stops after 1 s of silence and sends no ENQ; the whole-journal request has no
// terminator to end it.
constexpr int kWholeJournalSilenceMs = 1000;
// A daily-report answer of this many bytes or fewer is taken as holding no report, and operation
// 15 stops without a message.
constexpr std::uintmax_t kNoReportText = 300;

// Searched for in fields.copyState, and its presence sets `closed`. These messages are
// Windows-1250 byte strings; each literal is split after a hex escape so that a following letter
// such as 'a' is not read as another hex digit of that escape.
const char* const kCopyClosed =
    "Kopia zamkni\xEA"
    "ta";
const char* const kNotClosed =
    "Funkcja niedost\xEApna dla tego urz\xB9"
    "dzenia. Kopia nie jest zamkni\xEA"
    "ta. ";
const char* const kFormatQuestion =
    " TAK :  Wykonaj pe\xB3ny RAPORT OKRESOWY\n\n  NIE :  PODSUMOWANIE SPRZEDA\xAF"
    "Y";
const char* const kFormatCaption = "FORMAT WYNIKU";
const char* const kNoFiles =
    "Brak plik\xF3w kopii w podanym zakresie.\nRaport nie mo\xBF"
    "e zosta\xE6 wygenerowany.";
const char* const kCopyError =
    "B\xB3\xB9"
    "d w zapisach kopii.(numeracja raport\xF3w)\nRaport okrsowy nie mo\xBF"
    "e zosta\xE6 wygenerowany.";
const char* const kCopyErrorCaption =
    "B\xA3"
    "AD KOPII ELEKTRONICZNEJ";
const char* const kGeneratorEnded =
    "Wystapi\xB3 b\xB3\xB9"
    "d. Generator raportu okresowego zako\xF1"
    "czy\xB3 dzia\xB3"
    "anie. ";
const char* const kBadRange =
    "B\xB3\xEA"
    "dny zakres numer\xF3w lub brak cz\xEA\x9C"
    "ci danych.\nRaport nie mo\xBF"
    "e zosta\xE6 wygenerowany.";
const char* const kBadData =
    "B\xA3\xCA"
    "DNE DANE";
const char* const kReading = "Trwa odczyt danych z kopii elektronicznej...";
const char* const kSettlementCaption = "Raport rozliczeniowy z kopii elektronicznej: ";
const char* const kSignatureSame =
    "Wprowadzona sygnatura jest identyczna\n z sygnatur\xB9 obliczon\xB9 z danych dobowych!";
const char* const kSignatureDiffers =
    "Wprowadzona sygnatura r\xF3\xBFni si\xEA od\n sygnatury obliczonej z danych dobowych!";
const char* const kSignatureCaption = "Wynik weryfikacji sygnatury.";

// Looked up with platform::FindWindow; its Edit2 and Edit4 controls receive the printed and
// computed signatures.
const char* const kSignatureWindow = "Signature_form";
// The layout of the report's input: the normalised daily reports read as the
// archive's do.
constexpr std::uint8_t kNormalisedLayout = 1;

std::string PathOf(const PrinterRDORepType& job, const char* name) {
  return job.workFiles.Path(name).string();
}

// The error_code overload neither throws nor reports anything, so removing a work file that was
// never written is harmless.
void Remove(const PrinterRDORepType& job, const char* name) {
  std::error_code ec;
  std::filesystem::remove(job.workFiles.Path(name), ec);
}

// A missing or unreadable file counts as 0 bytes, so the 300-byte test treats it as no report.
std::uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Binary mode, so CR LF pairs stay as they are; a file that cannot be opened gives an empty
// string.
std::string ReadWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Does nothing when the job has no owner window or the window lacks the control, so the same code
// serves jobs started without that window.
void SetOwnerText(const PrinterRDORepType& job, const char* control, const std::string& text) {
  if (job.owner != nullptr && job.owner->HasControl(control)) job.owner->SetText(control, text);
}

// One request of a multi-request operation: the command, its answer into a
// work file.
void Request(CopyJobClass& run, const std::string& command, const char* workFile, int waitMs,
             int terminator, bool storeLines = true) {
  // Clears the abort flag and the line assembler, so a terminator seen by an earlier request
  // cannot end this read at once. When storeLines is false the answer reaches only the work file,
  // not the line store.
  run.ClearForNextRequest();
  run.storeLines = storeLines;
  // Opened before sending, so Handle writes every answer byte to it. It is closed even when Send
  // fails, which leaves an empty file that the callers' size or content checks reject.
  run.OpenWorkFile(workFile);
  iBuffer bytes;
  bytes.Append(command.c_str());
  if (run.Send(bytes)) {
    // The module's first answer takes a while, as for every job.
    platform::Clock::Sleep(kFirstAnswerMs);
    run.Read(waitMs, terminator);
  }
  run.CloseWorkFile();
}

// A file number of the module's journal: four digits, as its files are named.
std::string FileNumber(int n) {
  // Numbers below 1 become 1: a copyFileCount of 1 asks for file 0, which is written "0001", and
  // 23 is written "0023".
  char text[16];
  std::snprintf(text, sizeof text, "%04d", n < 1 ? 1 : n);
  return text;
}

// Each field is reduced modulo its width so the text always fits: four digits for the year, two
// each for month and day.
std::string Today() {
  const platform::LocalTime now = platform::Clock::Now();
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year % 10000, now.month % 100,
                now.day % 100);
  return text;
}

// The module answers in print: its answer is read back into the journal form
// and laid out as the archive lays out the same journal, lines of 40
// columns ended by CR LF, so that the report finds every line where it looks
// for it whichever road the daily reports came by. `mazovia`: the answer's
// letters are in the module's own code page.
void NormalisePrintedAnswer(const PrinterRDORepType& job, const char* name, bool mazovia) {
  // Reads the answer, converts its Mazovia letters when asked, reformats it and writes it back
  // over the same work file.
  const std::string path = PathOf(job, name);
  iBuffer answer;
  answer.Append(std::string_view(ReadWhole(path)));
  if (mazovia) answer.MazoviaToCp1250();
  platform::ReplaceFile(path,
                        journal::RenderJournalText(journal::JournalFormOfPrintedText(answer.View())));
}

// Empties the port before a request that must not see an earlier answer's
// tail.
void DrainPort(FastCom& port) {
  iBuffer data;
  // A device that never falls quiet does not hold the job here.
  const platform::Deadline limit(10000);
  // Reads in 10 ms steps until a poll brings nothing; the 10 s deadline ends this loop even if
  // data keeps coming.
  do {
    data.Clear();
    port.ReadAvailable(data, 0);
    platform::Clock::Sleep(10);
  } while (data.Length() > 0 && !limit.Passed());
  // After the port has gone quiet, 100 more 10 ms polls (about 1 s) discard bytes that arrive
  // late.
  for (int i = 0; i < 100; ++i) {
    data.Clear();
    port.ReadAvailable(data, 0);
    platform::Clock::Sleep(10);
  }
}

// The renderer's lines: shown in the list as they come and kept for the
// settlement rewrite.
class ListLineSink : public ReportLineSink {
 public:
  explicit ListLineSink(SaveRowClass& sink) : sink_(sink) {}
  // Each rendered line is shown at once and also kept, so that a settlement can relabel and show
  // the lines again later.
  void AddReportLine(std::string_view line) override {
    lines.emplace_back(line);
    sink_.AddRow(line, true);
  }
  std::vector<std::string> lines;

 private:
  SaveRowClass& sink_;
};

// ---- 15: period or settlement report --------------------------------------------

void PeriodReportFromCopy(CopyJobClass& run) {
  PrinterRDORepType& job = run.Job();
  SaveRowClass& sink = run.Sink();
  const CopyToolFieldsType& fields = job.copyTool;
  // Settlement comes from the global flag, and `closed` from the main window's copy state copied
  // into the job.
  const bool settlement = SettlementRequested != 0;
  const bool closed = fields.copyState.find(kCopyClosed) != std::string::npos;

  // A settlement needs a closed copy; without one the list shows the message and nothing is sent
  // to the module.
  if (settlement && !closed) {
    platform::CloseWaitWindow();
    sink.ClearWindow();
    sink.AddRow(kNotClosed, true);
    return;
  }
  // A zero end or a reversed file range means there are no copy files, so the user is warned
  // before any request is made.
  if (job.firstFile == 0 || job.lastFile == 0 || job.firstFile > job.lastFile) {
    platform::Prompt().Message(kNoFiles, kBadData, platform::MessageKind::Warning);
    return;
  }
  // A settlement is always full; otherwise answering yes gives 1 (the full report) and no gives 0
  // (the summary).
  std::uint8_t fullReport = 1;
  if (!settlement)
    fullReport = platform::Prompt().Question(kFormatQuestion, kFormatCaption) ? 1 : 0;

  // internal keeps the answers out of the list, because Line shows nothing while
  // showCollectedLines is false.
  run.internal = true;
  job.showCollectedLines = false;
  job.buildPeriodReport = true;
  // outputPath already holds the "EJ_..._" prefix set in RunCopyToolOperation, so this completes
  // the file name with the job's sanitised name.
  job.outputPath += "Raport_Okresowy" + SafeNamePart(job.name) + ".txt";
  platform::ShowWaitWindow();
  const std::string title =
      job.dailyReportTitle.empty() ? std::string(journal::kDailyReportTitle) : job.dailyReportTitle;
  const std::string decode = PathOf(job, WorkFilesType::kCopyDecode);
  // Uses the same "0;3" prefix that BuildCopyRequest uses for Windows-1250 text, which is why the
  // normalisation below gets no Mazovia conversion.
  Request(run, std::string(1, kEsc) + "0;3;0;0T" + title + "\r", WorkFilesType::kCopyDecode,
          -kKeepAliveMs, ctrl::kSub);
  // An abort or a short answer ends here; RunCopyToolOperation still calls End afterwards.
  if (job.abort || SizeOf(decode) <= kNoReportText) {
    platform::CloseWaitWindow();
    return;
  }
  NormalisePrintedAnswer(job, WorkFilesType::kCopyDecode, false);

  SetOwnerText(job, "Bajty", "");
  SetOwnerText(job, "IloscStron", "");
  sink.ClearWindow();
  // Removed before the extraction. Afterwards the kPrWork file replaces the decode file, and every
  // later step reads the decode path.
  Remove(job, WorkFilesType::kPrWork);
  const PeriodReport scanner;
  // A failed extraction shows the copy error in a dialog and leaves only the generator-ended line
  // in the list.
  if (!scanner.ExtractLastReports(decode)) {
    platform::CloseWaitWindow();
    platform::Prompt().Message(kCopyError, kCopyErrorCaption, platform::MessageKind::Error);
    sink.ClearWindow();
    sink.AddRow(kGeneratorEnded, true);
    return;
  }
  {
    std::error_code ec;
    // A failed copy is ignored, and the decode file then keeps the normalised answer.
    std::filesystem::copy_file(job.workFiles.Path(WorkFilesType::kPrWork), decode,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  const journal::ConvertCodePage_SK tools;
  // The number of daily reports found bounds the report numbers that are accepted below.
  const int reports = tools.CountDailyReports(decode);

  const bool byNumbers = ReportByNumbers != 0;
  std::string firstNumberText, lastNumberText, firstDate, lastDate;
  int firstNumber = 0, lastNumber = 0;
  if (byNumbers) {
    // Both numbers must be within the count and be found. Each date is read right after its own
    // find, because the next find overwrites journal::DailyReportDateText. For example, with 30
    // reports a range of 5 to 40 fails on 40.
    bool found = ReportNumberFirst <= reports && ReportNumberLast <= reports &&
                 tools.FindDailyReport(decode, ReportNumberFirst);
    firstDate = journal::DailyReportDateText;
    found = found && tools.FindDailyReport(decode, ReportNumberLast);
    lastDate = journal::DailyReportDateText;
    if (!found) {
      platform::CloseWaitWindow();
      platform::Prompt().Message(kBadRange, kBadData, platform::MessageKind::Error);
      // Cleared on failure, so the next run uses the date range.
      ReportByNumbers = 0;
      return;
    }
    firstNumberText = std::to_string(ReportNumberFirst);
    lastNumberText = std::to_string(ReportNumberLast);
    firstNumber = ReportNumberFirst;
    lastNumber = ReportNumberLast;
  } else {
    // From the window texts, at most 10 characters each; atoi turns text that is not numeric into
    // 0.
    firstNumberText = fields.firstNumberText.substr(0, 10);
    lastNumberText = fields.lastNumberText.substr(0, 10);
    firstDate = job.rangeFrom.substr(0, 10);
    lastDate = job.rangeTo.substr(0, 10);
    firstNumber = std::atoi(fields.firstNumberText.c_str());
    lastNumber = std::atoi(fields.lastNumberText.c_str());
  }

  // The currency changes of the range.
  int from = byNumbers ? ReportNumberFirst : job.firstFile;
  const int to = byNumbers ? ReportNumberLast : job.lastFile;
  if (from <= 0) from = 1;
  sink.ClearWindow();
  sink.AddRow(kReading, true);
  Request(run,
          std::string(1, kEsc) + "0;0;2;0;" + std::to_string(from) + ";" + std::to_string(to) + "O",
          WorkFilesType::kCashChange, -kKeepAliveMs, ctrl::kSub, false);
  // This answer is converted from Mazovia, unlike the daily reports.
  NormalisePrintedAnswer(job, WorkFilesType::kCashChange, true);

  // The last file of the copy in the journal form, for the taxpayer's
  // header. It ends at the block end: 0x1A is a letter in this form.
  SetOwnerText(job, "Bajty", "");
  SetOwnerText(job, "IloscStron", "");
  job.charCount = 0;
  Request(run, std::string(1, kEsc) + "2;0;" + FileNumber(fields.copyFileCount - 1) + "F",
          WorkFilesType::kLastHeader, -kKeepAliveMs, CopyJobClass::kBlockEnd, false);
  const std::string lastHeader = PathOf(job, WorkFilesType::kLastHeader);
  tools.ExtractLastHeader(lastHeader);
  // Counts the non-zero bytes among the first 50 of the header text. Fewer than 10 means the
  // header is too thin, and the seller header from the same file is taken instead.
  int filled = 0;
  for (int i = 0; i < 50; ++i) filled += journal::PeriodHeaderText[i] != 0 ? 1 : 0;
  if (filled < 10) tools.ExtractSellerHeader(lastHeader, 1);
  // Clears any abort raised during the requests so far, so End does not treat the job as aborted
  // once the report is built.
  job.abort = false;
  const int ramResets = tools.CountRamResets(decode);

  PeriodReportContext context;
  // For a closed copy the settlement caption is set and the full report forced. The closing file
  // is then fetched into kCloseCopy, and both context and journal::CopyClosed tell the builder
  // about it.
  if (closed) {
    if (settlement) {
      SetOwnerText(job, "WydrukL", kSettlementCaption + job.uniqueNumber + " ");
      fullReport = 1;
    }
    Remove(job, WorkFilesType::kCloseCopy);
    // Drained first so that the tail of the header answer cannot land in the closing file.
    DrainPort(run.Port());
    Request(run, std::string(1, kEsc) + "3;0;" + FileNumber(fields.copyFileCount) + "F",
            WorkFilesType::kCloseCopy, -kKeepAliveMs, CopyJobClass::kBlockEnd, false);
    context.copyClosed = true;
    journal::CopyClosed = 1;
  }

  sink.ClearWindow();
  platform::CloseWaitWindow();
  SetOwnerText(job, "Bajty", "");
  SetOwnerText(job, "IloscStron", "");
  job.charCount = 0;
  const int kind = scanner.ClassifyDailyReport(decode);
  // These globals and context fields mark the copy road (not the printer) and carry the format and
  // report numbers to the builder.
  PrinterSourceFlag = 0;
  PeriodReportFormat = fullReport;
  context.printerSource = false;
  context.reportNumberFirst = ReportNumberFirst;
  context.reportNumberLast = ReportNumberLast;
  ListLineSink lines(sink);
  // Writes kPeriodReport and passes each line to `lines`, which shows it in the list and keeps it.
  tools.BuildPeriodReport(decode, PathOf(job, WorkFilesType::kPeriodReport), reports,
                          firstNumberText, lastNumberText, firstDate, lastDate, Today(),
                          firstNumber, lastNumber, journal::PeriodHeaderText,
                          journal::PeriodNipLine, static_cast<unsigned>(ramResets),
                          kNormalisedLayout, kind, 0, fullReport, context, lines);

  // The globals are reset for later jobs: the date range again, no closed copy, and the full
  // format.
  ReportByNumbers = 0;
  journal::CopyClosed = 0;
  // The printer road takes the full report unless asked otherwise.
  PeriodReportFormat = 1;
  for (const char* name :
       {WorkFilesType::kCopyDecode, WorkFilesType::kDailyData, WorkFilesType::kDailyReport,
        WorkFilesType::kLastHeader, WorkFilesType::kCashChange, WorkFilesType::kPeriodReport}) {
    Remove(job, name);
  }
  // This does not stop the report file opened by CopyWorker, because End writes it based on
  // userFile_ and reportFile_, not on toFile.
  job.toFile = false;
  for (const char* name :
       {WorkFilesType::kCloseCopy, WorkFilesType::kPrWork, WorkFilesType::kKeAllData}) {
    Remove(job, name);
  }

  // A settlement rewrites the kept lines with the unique number as printed and refills the list
  // with them. A number shorter than 13 characters passes an empty text.
  if (settlement) {
    platform::ShowWaitWindow();
    SettlementRequested = 0;
    SettlementPrintSeen = 1;
    RelabelSettlementRows(lines.lines, WrittenUniqueNumber(job.uniqueNumber));
    sink.ClearWindow();
    for (const std::string& line : lines.lines) sink.AddRow(line, true);
    platform::CloseWaitWindow();
  }
}

// ---- 60: daily data and signature ---------------------------------------------

void DailyDataSignature(CopyJobClass& run) {
  PrinterRDORepType& job = run.Job();
  CopyToolFieldsType& fields = job.copyTool;
  // The answer goes only to the work file: storeLines is false, and the lines are not shown.
  run.internal = true;
  job.showCollectedLines = false;
  job.buildPeriodReport = false;
  platform::ShowWaitWindow();
  // The journal form holds no printed daily reports to analyse.
  Request(run, std::string(1, kEsc) + "2;0;" + std::to_string(job.firstFile) + "F",
          WorkFilesType::kCopyDecode, -kKeepAliveMs, CopyJobClass::kBlockEnd, false);
  const std::string stream = PathOf(job, WorkFilesType::kDailyData);
  // Emptied so that the check below can tell whether this day's stream produced a printed
  // signature.
  journal::PrintedSignatureText[0] = '\0';
  const std::string digest = journal::BuildSignedStream(
      PathOf(job, WorkFilesType::kCopyDecode), stream, PathOf(job, WorkFilesType::kDailyReport));
  platform::CloseWaitWindow();

  // Only a signed daily report gives a digest: never the signature of an
  // earlier day, never the digest of whatever the work files hold.
  const char* failure = digest.size() != 40                      ? kSignatureWorkFile
                        : journal::PrintedSignatureText[0] == '\0' ? kSignatureNoDailyReport
                                                                   : nullptr;
  // On failure both signature edits are blanked, the message is shown, and the work files are
  // removed.
  if (failure != nullptr) {
    if (const auto window = platform::FindWindow(kSignatureWindow)) {
      window->SetText("Edit2", "");
      window->SetText("Edit4", "");
    }
    platform::Prompt().Message(failure, kSignatureWindowCaption);
    for (const char* name :
         {WorkFilesType::kCopyDecode, WorkFilesType::kDailyData, WorkFilesType::kDailyReport}) {
      Remove(job, name);
    }
    return;
  }

  // The digest is stored upper case, so "a1b2..." is shown as "A1B2...".
  fields.printedSignature = journal::PrintedSignatureText;
  fields.computedSignature = digest;
  for (char& c : fields.computedSignature)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::shared_ptr<platform::UiWindow> window = platform::FindWindow(kSignatureWindow);
  if (window) {
    window->SetText("Edit2", fields.printedSignature);
    window->SetText("Edit4", fields.computedSignature);
  }

  // Saving needs the window for its file dialog. The suggested name is "RD_<number>.txt", and the
  // name the user chooses must still contain ".txt".
  if (fields.signatureSave && window) {
    // Saved only when the user chose a name; an existing file stays.
    std::string name = std::string("RD_") + journal::DailyReportNumberText + ".txt";
    if (window->RunFileDialog("SaveDialog1", name) && name.find(".txt") != std::string::npos) {
      if (std::filesystem::exists(name)) {
        platform::Prompt().Message(kSignatureFileExists, kSignatureWindowCaption);
      } else if (platform::ReplaceFile(name, ReadWhole(stream))) {
        fields.savedDailyData = name;
      }
    }
  }
  // An empty typed signature never matches a 40-character digest. Its failed result is recorded in
  // the field and the atomic, but no message is shown.
  if (fields.signatureVerify) {
    fields.signatureMatched = SignatureMatches(fields.typedSignature, fields.computedSignature);
    SignatureMatched = fields.signatureMatched ? 1 : 0;
    if (!fields.typedSignature.empty()) {
      platform::Prompt().Message(fields.signatureMatched ? kSignatureSame : kSignatureDiffers,
                                 kSignatureCaption);
    }
  }
  // The work files are also removed after a successful run.
  for (const char* name :
       {WorkFilesType::kCopyDecode, WorkFilesType::kDailyData, WorkFilesType::kDailyReport}) {
    Remove(job, name);
  }
}

// ---- 61: whole journal for the paper counter --------------------------------------

void WholeJournalCount(CopyJobClass& run) {
  PrinterRDORepType& job = run.Job();
  CopyToolFieldsType& fields = job.copyTool;
  run.internal = true;
  job.showCollectedLines = false;
  job.buildPeriodReport = false;
  job.outputPath += "Calosc.txt";
  platform::ShowWaitWindow();
  // With terminator 0 and a positive wait, only 1 s of silence or an abort ends the read.
  Request(run, std::string(1, kEsc) + "2;1;A", WorkFilesType::kKeAllData, kWholeJournalSilenceMs, 0,
          false);
  platform::CloseWaitWindow();

  const std::shared_ptr<platform::UiWindow> window = platform::FindWindow(journal::kCounterWindow);
  // window.get() passes null when the counter window is not open.
  const journal::PaperCountOutcome counted = journal::RunPaperCount(
      PathOf(job, WorkFilesType::kKeAllData), fields.paperParameters, window.get());
  fields.paperCounts = counted.counts;
  fields.paperKm = counted.km;
  Remove(job, WorkFilesType::kKeAllData);
}

}  // namespace

// For example, "ABC1234567890X" becomes "ABC 1234567890"; characters beyond the thirteenth are
// dropped.
std::string WrittenUniqueNumber(const std::string& number) {
  if (number.size() < 13) return {};
  return number.substr(0, 3) + " " + number.substr(3, 10);
}

bool SignatureMatches(const std::string& typed, const std::string& computed) {
  // Trims blanks and tabs at both ends and upper-cases the rest; text made only of blanks becomes
  // empty. For example, " ab12 " matches "AB12".
  auto clean = [](const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    std::string out = s.substr(b, s.find_last_not_of(" \t") - b + 1);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  return clean(typed) == clean(computed);
}

bool RunCopyToolOperation(CopyJobClass& run) {
  PrinterRDORepType& job = run.Job();
  // Results are cleared for every operation, including those that are not handled here and make
  // this return false.
  job.copyTool.ClearResults();
  if (job.operation == 15 || job.operation == 60 || job.operation == 61) run.EmptyStore();
  // Operation 60 writes no user file, so only 15 and 61 get the "EJ_" name prefix.
  if (job.operation == 15 || job.operation == 61) {
    job.outputPath = "EJ_" + JobTimeStamp() + "_" + job.copyNumber + "_" + job.uniqueNumber + "_";
  }
  // The lines these jobs show are Windows-1250; the list is emptied once.
  if (job.operation == 15 || job.operation == 60 || job.operation == 61) run.BindSink(3);
  switch (job.operation) {
    case 15:
      PeriodReportFromCopy(run);
      break;
    case 60:
      DailyDataSignature(run);
      break;
    case 61:
      WholeJournalCount(run);
      break;
    default:
      // No request has been sent and End has not been called, so CopyWorker continues with the job
      // on its own path.
      return false;
  }
  platform::CloseWaitWindow();
  run.End();
  return true;
}
