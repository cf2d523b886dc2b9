// The printer's report by daily-report numbers: the two numbers become dates,
// the printer prints its period report over them into the capture file, and
// either that report is shown as printed (it covers exactly the requested
// reports) or the report is built for exactly those reports from the daily
// reports inside the printout.
#include "jobs/Reportbynumbers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device/Convertcodepagesk.h"
#include "device/Drukarka.h"
#include "device/Helpers.h"
#include "jobs/Fiscalbiblio.h"
#include "journal/Convertcodepagesk.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "platform/WorkDir.h"
#include "report/Buildperiodreport.h"

std::uint8_t PeriodReportFormat = 1;
std::uint8_t PrinterSourceFlag = 0;
char FirstReportDateText[11];
char LastReportDateText[11];

namespace {

const journal::ConvertCodePage_SK kTools;

// The capture of the printer's report, open while it arrives.
std::FILE* captureFile = nullptr;

std::string Work(const char* name) { return platform::WorkFile(name).string(); }

const char* const kNotGenerated = "\nRaport okrsowy nie mo\xBF" "e zosta\xE6 wygenerowany.";
const char* const kCaptionLink = "B\xA3" "AD KOMUNIKACJI";
const char* const kCaptionData = "B\xA3" "AD DANYCH";

void Tell(const std::string& text, const char* caption) {
  platform::CloseWaitWindow();
  platform::Prompt().Message(text, caption, platform::MessageKind::Error);
}

// The date of one daily report into the request dates from `at` and the
// date text; false (the user told why) on any other status than 0.
bool ReadDate(DrukarkaClass& printer, int number, int at, char (&text)[11], bool second) {
  const int status = printer.ReadDailyReportDate(number);
  switch (status) {
    case kReportOk:
      ReportRequestDates[at] = ReportDateYear;
      ReportRequestDates[at + 1] = ReportDateMonth;
      ReportRequestDates[at + 2] = ReportDateDay;
      std::memcpy(text, ReportDateText, 10);
      text[10] = '\0';
      return true;
    case kReportNotSent:
      Tell(std::string("B\xB3" "ad podczas komunikacji z urz\xB9" "dzeniem.") + kNotGenerated,
           kCaptionLink);
      return false;
    case kReportBadReply:
      Tell(std::string("B\xB3" "ad danych podczas komunikacji z urz\xB9" "dzeniem.") +
               kNotGenerated,
           kCaptionData);
      return false;
    case kReportShortReply:
      Tell(std::string(second ? "B\xB3\xEA" "dny zakes raport\xF3w."
                              : "B\xB3\xEA" "dny zakres raport\xF3w.") +
               kNotGenerated,
           kCaptionData);
      return false;
    default:
      Tell(std::string("B\xB3\xB9" "d odczytu danych z urz\xB9" "dzenia") + kNotGenerated,
           kCaptionData);
      return false;
  }
}

class ListSink : public ReportLineSink {
 public:
  explicit ListSink(platform::UiWindow* owner) : owner_(owner) {}
  void AddReportLine(std::string_view line) override {
    if (owner_ != nullptr) owner_->ListAddRow("ListBox", Cp1250TextToUnicode(line));
  }

 private:
  platform::UiWindow* owner_;
};

void ChainFailed() {
  platform::CloseWaitWindow();
  kTools.DeleteWorkFiles();
  platform::Prompt().Message(
      "B\xB3\xB9" "d Generatora raportu.\nRaport nie mo\xBF" "e zosta\xE6 wygenerowany.",
      "B\xA3\xA5" "D DANYCH", platform::MessageKind::Error);
}

// The first requested report that the prepared daily reports lack, or 0.
int MissingReport(const std::string& reports) {
  for (int n = ReportNumberFirst; n <= ReportNumberLast; ++n) {
    if (!kTools.FindDailyReport(reports, n)) return n;
  }
  return 0;
}

std::string TodayText() {
  const platform::LocalTime t = platform::Clock::Now();
  char text[20] = {};
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return std::string(text, sizeof text);
}

// Runs the preparation; false when it failed (the user has been told).
bool PeriodReportChain(PrinterRDORepType& job) {
  platform::UiWindow* owner = job.owner;
  if (owner != nullptr) owner->ListClear("ListBox");
  const std::string capture = Work("C:\\RO_PRINER.txt");
  const auto show = [owner](std::string_view line) {
    if (owner != nullptr) owner->ListAddRow("ListBox", Cp1250TextToUnicode(line));
  };
  if (kTools.MatchesReportRange(capture, ReportNumberFirst, ReportNumberLast)) {
    kTools.ShowReportInListBox(capture, show);
    platform::CloseWaitWindow();
    return true;
  }
  if (kTools.IsReadOnlyCopy(capture)) {
    journal::CopyClosed = 1;
    if (!kTools.ExtractReadOnlyData(capture)) return false;
  } else {
    journal::CopyClosed = 0;
    if (!kTools.IsFiscalHeader(capture)) return false;
  }
  const bool passed =
      kTools.MakeRoFile1(capture) && kTools.MakeRoFile2(Work("C:\\RO_File_1.txt")) &&
      kTools.MakeRoFile3(Work("C:\\RO_File_2.txt")) &&
      kTools.MakeRoFile4(Work("C:\\RO_File_3.txt")) &&
      kTools.MakeRoFile5(Work("C:\\RO_File_4.txt"), job.uniqueNumber) &&
      kTools.MakeRoFile6(Work("C:\\RO_File_5.txt")) &&
      kTools.MakeRoFile7(Work("C:\\RO_File_6.txt"), ChainPortName, ChainPortSpeed) &&
      kTools.MakeRoFile8(Work("C:\\RO_File_7.txt")) &&
      kTools.MakeRoFile9(Work("C:\\RO_File_8.txt")) &&
      kTools.MakeRoFile10(Work("C:\\RO_File_9.txt")) &&
      kTools.MakeCopyDecodeFile(Work("C:\\RO_File_10.txt"), ReportNumberFirst, ReportNumberLast) &&
      kTools.MakeLastHeaderFile2(Work("C:\\LastHeaderFile.txt")) &&
      kTools.MakeLastHeaderFile3(Work("C:\\LastHeaderFile_2.txt"));
  if (!passed) return false;

  // Every requested daily report must be there: a report rendered without
  // one of them would pass for complete.
  const std::string reports = Work("C:\\CopyDecodeFile.txt");
  const int count = kTools.ScanDailyReportRange(reports);
  const long long expected = static_cast<long long>(ReportNumberLast) - ReportNumberFirst + 1;
  if (expected <= 0 || count != expected) {
    const int missing = count < expected ? MissingReport(reports) : 0;
    if (missing > 0) {
      platform::CloseWaitWindow();
      kTools.DeleteWorkFiles();
      platform::Prompt().Message(
          "Brak raportu dobowego nr " + std::to_string(missing) +
              " w wydruku drukarki.\nRaport nie mo\xBF" "e zosta\xE6 wygenerowany.",
          "B\xA3\xA5" "D DANYCH", platform::MessageKind::Error);
      return true;  // told already
    }
    return false;
  }

  kTools.ExtractNipHeader(Work("C:\\LastHeaderFile_3.txt"));
  const int resetLimit = kTools.IsResetLimitExceeded(capture);
  const int layout = kTools.GetReportLayout(reports);
  PeriodReportContext context;
  context.copyClosed = journal::CopyClosed != 0;
  context.printerSource = true;
  context.reportNumberFirst = ReportNumberFirst;
  context.reportNumberLast = ReportNumberLast;
  std::memcpy(context.closing.readOnlyDateTime.data(), journal::CopyClosingDateTime, 20);
  std::memcpy(context.closing.closingSignature.data(), journal::CopyClosingSignature, 40);
  std::memcpy(context.closing.copyNumber.data(), journal::CopyOpeningNumber, 6);
  std::memcpy(context.closing.openingDate.data(), journal::CopyOpeningDate, 10);
  std::memcpy(context.closing.openingTime.data(), journal::CopyOpeningTime, 5);
  ListSink sink(owner);
  PrinterSourceFlag = 1;
  kTools.BuildPeriodReport(
      reports, Work("C:\\PeriodReportFile.txt"), count, std::to_string(ReportNumberFirst),
      std::to_string(ReportNumberLast), std::string_view(FirstReportDateText, 10),
      std::string_view(LastReportDateText, 10), TodayText(), 1, count,
      std::string_view(journal::PeriodHeaderText, strnlen(journal::PeriodHeaderText, 300)),
      std::string_view(journal::PeriodNipLine, strnlen(journal::PeriodNipLine, 50)),
      static_cast<unsigned>(resetLimit), 1, layout, 1, PeriodReportFormat, context, sink);
  PrinterSourceFlag = 0;
  platform::CloseWaitWindow();
  return true;
}

}  // namespace

bool ReportByNumbersBegin(PrinterRDORepType&, DrukarkaClass& printer) {
  PeriodReportFormat = 1;
  if (!platform::WaitWindowShowing()) platform::ShowWaitWindow();
  if (!ReadDate(printer, ReportNumberFirst, 0, FirstReportDateText, false)) return false;
  if (!ReadDate(printer, ReportNumberLast, 3, LastReportDateText, true)) return false;
  if (!printer.RequestReportByStoredDates(2)) {
    Tell(std::string("B\xB3\xB9" "d odczytu raportu.") + kNotGenerated, kCaptionLink);
    return false;
  }
  // A file an earlier run left behind is never read as this run's.
  kTools.DeleteWorkFiles();
  captureFile = std::fopen(Work("C:\\RO_PRINER.txt").c_str(), "wb");
  if (captureFile == nullptr) {
    Tell(std::string("B\xB3\xB9" "d podczas generacji raportu.") + kNotGenerated,
         "B\xA3\xA5" "D GENERATORA");
    return false;
  }
  return true;
}

void ReportByNumbersLine(std::string_view line) {
  if (captureFile == nullptr) return;
  // Each printed line ends with CR CR LF: the passes count on it.
  std::fwrite(line.data(), 1, line.size(), captureFile);
  std::fwrite("\r\r\n", 1, 3, captureFile);
  // What has arrived is on disk however the job ends.
  std::fflush(captureFile);
}

void ReportByNumbersEnd(PrinterRDORepType& job) {
  if (captureFile == nullptr) return;
  std::fclose(captureFile);
  captureFile = nullptr;
  // An aborted capture holds part of the report: nothing is built from it.
  if (job.abort) {
    kTools.DeleteWorkFiles();
    platform::CloseWaitWindow();
    return;
  }
  if (!PeriodReportChain(job)) ChainFailed();
  kTools.DeleteWorkFiles();
}
