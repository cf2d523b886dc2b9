/*
 * Defines the values shared by the dispatcher and the workers, plus the helpers around a job's
 * output. OnDeviceLine sends each cash-register line to the row sink, to the job's counters and to
 * DeviceTextStream. A job's output file is created empty at the start, replaced whole at the end,
 * or removed after an abort.
 */
#include "jobs/Fiscalbiblio.h"

#include <cstring>
#include <filesystem>

#include "device/Helpers.h"
#include "platform/UiBridge.h"
#include "platform/WorkDir.h"

std::int32_t ReportNumberFirst = 0;
std::int32_t ReportNumberLast = 0;
std::atomic<std::uint8_t> ReportByNumbers{0};
std::atomic<std::uint8_t> SettlementRequested{0};
std::atomic<std::uint8_t> SettlementPrintSeen{0};
char ChainPortName[128] = {};
std::int32_t ChainPortSpeed = 0;

iBuffer DeviceTextStream;
SaveRowClass* CurrentRowSink = nullptr;
PrinterRDORepType* CurrentLineJob = nullptr;

void OnDeviceLine(const char* line) {
  // A null line counts as an empty line: lineCount still grows by one and charCount by zero.
  if (line == nullptr) line = "";
  const auto length = static_cast<std::int32_t>(std::strlen(line));
  if (CurrentRowSink != nullptr) CurrentRowSink->AddRow(line, true);
  if (CurrentLineJob != nullptr) {
    CurrentLineJob->charCount += length;
    CurrentLineJob->lineCount += 1;
  }
  DeviceTextStream.AppendLine(line);
}

std::string JobTimeStamp() {
  iBuffer stamp;
  stamp.AppendDate();
  stamp.AppendChar('_');
  stamp.AppendTime();
  std::string out;
  // Dropping '.', ':' and blanks from the date and time text leaves the digits and the '_' that
  // joins them.
  for (char c : stamp.View()) {
    if (c != '.' && c != ':' && c != ' ') out.push_back(c);
  }
  return out;
}

bool CreateJobOutput(const PrinterRDORepType& job) {
  const std::filesystem::path path = JobOutputFile(job);
  // The directory tree is made first so the file can be created. Replacing the file with empty
  // text also empties an earlier output.
  if (path.has_parent_path()) CreateDirectoryTree(path.parent_path().string());
  return platform::ReplaceFile(path, {});
}

bool WriteJobOutput(const PrinterRDORepType& job, std::string_view text) {
  return platform::ReplaceFile(JobOutputFile(job), text);
}

std::string JoinedRows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += row;
    // Every row ends in CR LF, including the last one; no rows give an empty string.
    text += "\r\n";
  }
  return text;
}

std::string ShownRowsText(platform::UiWindow* owner) {
  if (owner == nullptr) return {};
  // "ListBox" is used when the window has it; "ListBox1" is used only when it does not.
  const char* list = owner->HasControl("ListBox")    ? "ListBox"
                     : owner->HasControl("ListBox1") ? "ListBox1"
                                                     : nullptr;
  if (list == nullptr) return {};
  std::string text;
  for (const std::u16string& row : owner->ListRows(list)) {
    text += UnicodeTextToCp1250(row);
    text += "\r\n";
  }
  return text;
}

void RemoveJobOutput(const PrinterRDORepType& job) {
  std::error_code ec;
  // The error_code overload never throws, so a missing file or a failed removal is ignored.
  std::filesystem::remove(JobOutputFile(job), ec);
}
