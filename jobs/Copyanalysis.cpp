// What the internal electronic-copy operations hand their stored lines to:
// the period report from printed daily reports, which loads every daily
// report of the line store and, when the job asks for it, prints its report
// through the job's row sink after whatever the job has shown.
#include <memory>

#include "device/Charbuf.h"
#include "jobs/Analizejob.h"
#include "jobs/Copyworker.h"

namespace {

// After the report from the copy (operation 15) the list keeps that report:
// this one is added after it.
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
  // The report's tables are large: kept off the worker's stack.
  auto analize = std::make_unique<AnalizeClass>();
  analize->SetSource(nullptr, &store, &report, &rows);
  const int result = analize->BuildPeriodReport();
  TakeReportResults(job, report);
  return result;
}
