// The printer worker's road for a period or settlement report by daily-report
// numbers (operation 9): before the capture it turns the two numbers into
// dates and asks the printer for its report over them; each captured line
// goes to the capture work file instead of the list; after the capture the
// report is prepared from that file.
#pragma once

#include <string_view>

#include "jobs/Jobrecord.h"

class DrukarkaClass;

// False when the job ends here (the user has been told why; `result` stays
// 0).
bool ReportByNumbersBegin(PrinterRDORepType& job, DrukarkaClass& printer);
void ReportByNumbersLine(std::string_view line);
void ReportByNumbersEnd(PrinterRDORepType& job);
