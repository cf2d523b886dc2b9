// The reading jobs: the row sink through which every job shows its lines,
// the cash register's line callback, and the workers that run one operation
// against a connected device. Each worker takes the job record, reports
// through it (result, counts, names) and polls its `abort`.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "device/Ibuffer.h"
#include "jobs/Copyworker.h"
#include "jobs/Jobrecord.h"
#include "jobs/Saverowclass.h"

// --- Values shared by the dispatcher and the workers -----------------------

// The numbers typed in the report-number dialog.
extern std::int32_t ReportNumberFirst;
extern std::int32_t ReportNumberLast;
// The job being started is a report by daily-report numbers.
extern std::atomic<std::uint8_t> ReportByNumbers;
// A settlement report is asked for instead of a period report; the worker
// that uses it clears it.
extern std::atomic<std::uint8_t> SettlementRequested;
// Set once a settlement report has been produced or printed; never cleared.
extern std::atomic<std::uint8_t> SettlementPrintSeen;
// The printer port of the last printer job, for the report preparation that
// asks the printer for its VAT rates.
extern char ChainPortName[128];
extern std::int32_t ChainPortSpeed;

// --- The cash register's line callback ---------------------------------------

// The text the cash-register job collects, each line followed by CR LF.
extern iBuffer DeviceTextStream;
// Where OnDeviceLine delivers while a cash-register job runs (null: nowhere).
extern SaveRowClass* CurrentRowSink;
extern PrinterRDORepType* CurrentLineJob;
// Shows the line through CurrentRowSink, counts it in CurrentLineJob and
// collects it with CR LF in DeviceTextStream.
void OnDeviceLine(const char* line);

// --- Workers -------------------------------------------------------------------

// Fiscal printer: operations 0-3, 7, 8 (and 9, the report by daily-report
// numbers, through ReportByNumbersRoad).
void PrinterWorker(PrinterRDORepType* job);
// Cash register: operations 101 (period report) and 102 (journal buffer).
void CashRegisterWorker(PrinterRDORepType* job);
// File reception: operations 4, 5, 6 at the job's speed.
void ReceiveFileWorker(PrinterRDORepType* job);
// Electronic copy: CopyWorker and its frame are in jobs/Copyworker.h.

// The job's output file (JobOutputFile): created empty with its directory
// when the job starts (false when it cannot be), replaced whole by the text
// at the end (false when that fails: the empty file stays), and removed after
// an abort.
bool CreateJobOutput(const PrinterRDORepType& job);
bool WriteJobOutput(const PrinterRDORepType& job, std::string_view text);
void RemoveJobOutput(const PrinterRDORepType& job);

// What a report job leaves in the user's file: the rows the window's list
// ("ListBox", else "ListBox1") shows, in Windows-1250, each ended by CR LF.
// No window, or one without a list: empty.
std::string ShownRowsText(platform::UiWindow* owner);
std::string JoinedRows(const std::vector<std::string>& rows);

// Turns the lines of a period report into a settlement report's: every
// "RAPORT OKRESOWY" line becomes the settlement title, and as many of the
// fiscal headings, total headings and lines with the unique number as printed
// (number; empty: those stay) are relabelled after it.
void RelabelSettlementRows(std::vector<std::string>& rows, const std::string& number);

// The local date and time as YYYYMMDD_hhmmss, for output names.
std::string JobTimeStamp();

// --- Result codes ----------------------------------------------------------------

inline constexpr std::int32_t kJobDone = 1;
inline constexpr std::int32_t kJobPortNotOpened = -202;
inline constexpr std::int32_t kJobBadNumber = -203;
inline constexpr std::int32_t kJobRequestNotSent = -204;
inline constexpr std::int32_t kJobFileNotOpened = -205;
inline constexpr std::int32_t kJobAborted = -512;
// The period report from printed daily reports could not be built.
inline constexpr std::int32_t kJobReportNotBuilt = -303;
