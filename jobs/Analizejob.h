// The period report from printed daily reports (journal/Analize.h) run for a
// job: the job record's fields go into the report's job before the run and
// its results come back after it, and the job's row sink serves as the
// report's sink.
#pragma once

#include "jobs/Jobrecord.h"
#include "jobs/Saverowclass.h"
#include "journal/Analize.h"

// The report's view of a row sink.
class SaveRowReportSink : public journal::ReportRowSink {
 public:
  explicit SaveRowReportSink(SaveRowClass& sink) : sink_(sink) {}
  void UseCp1250() override;
  void AddRow(const char* row, bool show) override { sink_.AddRow(row, show); }
  void StepProgress() override { sink_.StepProgress(); }
  void ClearWindow() override { sink_.ClearWindow(); }

 private:
  SaveRowClass& sink_;
};

// What the report reads of the job record.
journal::ReportJob ReportJobOf(const PrinterRDORepType& job);
// What the report wrote back: the copy number, the closing data, the kind
// and title of the daily reports, the characters output and the widest line.
void TakeReportResults(PrinterRDORepType& job, const journal::ReportJob& report);
