// What the internal electronic-copy operations hand their stored lines to:
// the period report built from the stored daily reports (only parsed when
// the job asks for no report). After the report from the copy (operation 15)
// it is added to the list after that report.
#include "device/Charbuf.h"
#include "jobs/Analizejob.h"
#include "jobs/Copyworker.h"
#include "journal/Analize.h"

namespace {

// A row sink that leaves the list's earlier rows in place.
class AddingReportSink : public SaveRowReportSink {
 public:
  using SaveRowReportSink::SaveRowReportSink;
  void ClearWindow() override {}
};

}  // namespace

int AnalyseStoredLines(PrinterRDORepType& job, CharBufClass& store, SaveRowClass& sink) {
  journal::ReportJob report = ReportJobOf(job);
  SaveRowReportSink clearing(sink);
  AddingReportSink adding(sink);
  SaveRowReportSink& rows = job.operation == 15 ? adding : clearing;
  AnalizeClass& analize = GlobalAnalize();
  analize.SetSource(nullptr, &store, &report, &rows);
  const int result = analize.BuildPeriodReport();
  TakeReportResults(job, report);
  return result;
}
