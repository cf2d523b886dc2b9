// What the internal electronic-copy operations hand their stored lines to:
// the period report built from the stored daily reports (only parsed when
// the job asks for no report).
#include "device/Charbuf.h"
#include "jobs/Analizejob.h"
#include "jobs/Copyworker.h"
#include "journal/Analize.h"

int AnalyseStoredLines(PrinterRDORepType& job, CharBufClass& store, SaveRowClass& sink) {
  journal::ReportJob report = ReportJobOf(job);
  SaveRowReportSink rows(sink);
  AnalizeClass& analize = GlobalAnalize();
  analize.SetSource(nullptr, &store, &report, &rows);
  const int result = analize.BuildPeriodReport();
  TakeReportResults(job, report);
  return result;
}
