// The printer worker's road for a period or settlement report by daily-report
// numbers (operation 9): before the capture it turns the two numbers into
// dates and asks the printer for its report over them; each captured line
// goes to the capture work file instead of the list; after the capture the
// report is prepared from that file.
#pragma once

#include <cstdint>
#include <string_view>

#include "jobs/Jobrecord.h"

class DrukarkaClass;

// 1: the full period report (this road always asks for it), 0: the sales
// summary.
extern std::uint8_t PeriodReportFormat;
// 1 while the renderer runs for this road.
extern std::uint8_t PrinterSourceFlag;
// The dates of the first and the last requested report, "YYYY-MM-DD".
extern char FirstReportDateText[11];
extern char LastReportDateText[11];

// False when the job ends here (the user has been told why; `result` stays
// 0).
bool ReportByNumbersBegin(PrinterRDORepType& job, DrukarkaClass& printer);
void ReportByNumbersLine(std::string_view line);
void ReportByNumbersEnd(PrinterRDORepType& job);
