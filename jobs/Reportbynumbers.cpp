// The report by daily-report numbers needs the report preparation, which the
// program does not have yet: the road ends before it asks the printer for
// anything, leaving the job's result at 0.
#include "jobs/Reportbynumbers.h"

bool ReportByNumbersBegin(PrinterRDORepType&, DrukarkaClass&) { return false; }

void ReportByNumbersLine(std::string_view) {}

void ReportByNumbersEnd(PrinterRDORepType&) {}
