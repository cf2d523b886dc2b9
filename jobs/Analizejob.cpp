/*
 * Copies a job record's report fields into the journal report's job before a run, and copies the
 * results back after it. UseCp1250 sets the flags of the wrapped row sink to read Windows-1250
 * text in place of Mazovia.
 */
#include "jobs/Analizejob.h"

void SaveRowReportSink::UseCp1250() {
  // After this call only the Windows-1250 flag is set.
  sink_.fromMazovia = false;
  sink_.fromCp1250 = true;
}

journal::ReportJob ReportJobOf(const PrinterRDORepType& job) {
  journal::ReportJob r;
  r.toFile = job.toFile;
  r.outputDirectory = job.outputDirectory;
  r.outputName = job.outputName;
  r.buildPeriodReport = job.buildPeriodReport;
  r.periodFrom = job.periodFrom;
  r.periodTo = job.periodTo;
  r.owner = job.owner;
  r.copyNumber = job.copyNumber;
  r.closingDateTime = job.closingDateTime;
  r.closingSignature = job.closingSignature;
  r.lastDailyReportKind = job.lastDailyReportKind;
  r.dailyReportTitle = job.dailyReportTitle;
  r.charCount = job.charCount;
  r.widestLine = job.widestLine;
  return r;
}

void TakeReportResults(PrinterRDORepType& job, const journal::ReportJob& report) {
  // Only the report's outputs come back; input-only fields such as the period range, output place
  // and owner stay as they were.
  job.copyNumber = report.copyNumber;
  job.closingDateTime = report.closingDateTime;
  job.closingSignature = report.closingSignature;
  job.lastDailyReportKind = report.lastDailyReportKind;
  job.dailyReportTitle = report.dailyReportTitle;
  // The cast narrows the report's count to the record's 32-bit field.
  job.charCount = static_cast<std::int32_t>(report.charCount);
  job.widestLine = report.widestLine;
}
