/*
 * Builds what the archive window shows for a directory. LoadArchiveRecords fills the
 * number-ordered list, and records whose names lack a unique token, a ten-character date token or
 * a plausible date are dropped. Sizes are taken from disk and summed. When files remain, the
 * engine's closing-data pass (operation 50) runs on the calling thread, and the analyser's first
 * record gives the rates. The list lines are built from the final list.
 */
#include "archive/Archiveloader.h"

#include <cstdio>
#include <filesystem>

#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "device/Charbuf.h"
#include "device/Helpers.h"
#include "jobs/Jobrecord.h"
#include "journal/Analize.h"

namespace {

// The day may be up to 31 in any month; only the ranges are checked.
bool WellFormed(const FileDirType& r) {
  return !r.nameToken.empty() && r.secondToken.size() == 10 && r.year > 0 && r.month >= 1 &&
         r.month <= 12 && r.day >= 1 && r.day <= 31;
}

}  // namespace

std::string FormatFileSize(std::int64_t size) {
  char text[32];
  // Sizes under ten digits are padded to ten; longer ones are not cut.
  std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(size));
  return text;
}

std::string FileToken(const FileDirType& record) {
  // "Z0007.ABC1234567890_2015-03-12.ej" gives "Z0007"; a name with neither '.' nor '_' is returned
  // whole.
  return record.fileName.substr(0, record.fileName.find_first_of("._"));
}

namespace {

// A size column: ten places, and a blank before a size that fills them, so
// a size never runs into the text before it.
std::string SizeColumn(std::int64_t size) {
  std::string text = FormatFileSize(size);
  // A size of ten or more digits starts with a digit, so 1234567890 becomes " 1234567890".
  if (text.front() != ' ') text.insert(text.begin(), ' ');
  return text;
}

}  // namespace

std::string ArchiveListLine(const FileDirType& record) {
  return FileToken(record) + "   " + record.nameToken + SizeColumn(record.size);
}

std::string ArchiveTextListLine(const FileDirType& record, std::int64_t textSize) {
  return FileToken(record) + " " + record.nameToken + SizeColumn(record.size) +
         SizeColumn(textSize);
}

ArchiveDirectoryView LoadArchiveDirectoryView(PrinterRDORepType& job,
                                              DynamicPtrArrayClass<FileDirType>& list,
                                              const std::function<void()>& step) {
  ArchiveDirectoryView view;
  list.Clear();
  GlobalCharBuf().Reset();
  const std::string directory = job.archiveDirectory;
  if (!directory.empty()) LoadArchiveRecords(directory, list);
  // Names that only look like archive files (no unique number, no date)
  // are no archive files.
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (!WellFormed(*list.At(i))) RemovePointerAt(list, i);
  }
  for (int i = 0; i < list.Count(); ++i) {
    FileDirType* record = list.At(i);
    const std::int64_t size =
        FileSizeOf((std::filesystem::path(directory) / record->fileName).string());
    // FileSizeOf gives a negative value for a file it cannot measure, and that file counts as size
    // 0.
    record->size = size < 0 ? 0 : size;
    view.totalSize += static_cast<std::uint64_t>(record->size);
    if ((i + 1) % 5 == 0 && step) step();
  }
  view.count = list.Count();
  job.showInvoiceOperations = false;
  job.closingSignature.clear();
  if (view.count > 0) {
    view.uniqueNumber = list.At(0)->nameToken;
    // With one file, that file gives both dates.
    const FileDirType* first = list.At(view.count > 1 ? 1 : 0);
    const FileDirType* last = list.At(view.count - 1);
    view.firstDate = FormatFileDate(*first);
    view.lastDate = FormatFileDate(*last);
    view.lastNumber = last->number;

    job.operation = 50;
    // The closing-data pass starts its backward search at the newest file.
    job.firstFile = view.lastNumber;
    job.outputLimit = 20000000;
    job.abort = false;
    // The load writes no output file; the run's own choice stays.
    const bool toFile = job.toFile;
    job.toFile = false;
    job.uniqueNumber = view.uniqueNumber;
    RunArchiveJob(&job, false, list);
    job.toFile = toFile;
    if (job.result == 0) {
      view.closingLoaded = true;
      const AnalizeClass& analyser = GlobalAnalize();
      // Rates count only when the analyser holds a record with a non-zero report number.
      view.ratesKnown = analyser.RecordCount() > 0 && analyser.Record(0).reportNumber != 0;
      if (view.ratesKnown) {
        for (std::size_t r = 0; r < view.rates.size(); ++r) view.rates[r] = analyser.Record(0).rates[r];
      }
      if (job.showInvoiceOperations) view.softwareText = "FAKTURY";
      // Checked after the invoice test, so a kind-2 daily report overrides "FAKTURY".
      if (job.lastDailyReportKind == 2) view.softwareText = "Dravon";
    }
  }
  for (int i = 0; i < list.Count(); ++i) view.lines.push_back(ArchiveListLine(*list.At(i)));
  return view;
}
