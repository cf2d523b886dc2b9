/*
 * Carries each job row to its destinations. AddRow decodes raw bytes through the coding flags into
 * row_, while AddLine takes text that is already in display form or in Windows-1250. Both then add
 * the row to the bound list, step the progress bar through a row counter, and, when a file name is
 * set, write it out. AddRow appends the raw bytes; AddLine writes a timestamped log line through
 * WriteRow. BindForm finds the list and bar that the window steps use; with no window bound those
 * steps do nothing, while file output still works.
 */
#include "jobs/Saverowclass.h"

#include <cstdio>

#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "device/Polish.h"
#include "platform/UiBridge.h"

namespace {

// Control name of the progress bar. The destructor, Step and ClearWindow touch it only when
// BindForm found it.
constexpr const char* kProgress = "Postep";

// Writes bytes at the end of the file; a file that cannot be opened is
// skipped (the row is still shown).
void AppendBytes(const std::string& path, std::string_view bytes) {
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

// BindForm reads clearOnBind_, so the flag is set in the initialiser list before the call.
SaveRowClass::SaveRowClass(platform::UiWindow* window, bool clear) : clearOnBind_(clear) {
  row_.reserve(1024);
  BindForm(window);
}

SaveRowClass::SaveRowClass() { row_.reserve(1024); }

SaveRowClass::~SaveRowClass() {
  // Only when a bar was found at bind time. A sink that was never bound does nothing here.
  if (window_ != nullptr && hasProgress_) window_->ProgressReset(kProgress);
}

bool SaveRowClass::BindForm(platform::UiWindow* window) {
  window_ = window;
  listName_.clear();
  hasProgress_ = false;
  // A null window leaves listName_ empty and hasProgress_ false, so Show, Step and ClearWindow
  // stay silent.
  if (window == nullptr) return true;
  if (window->HasControl("ListBox")) {
    listName_ = "ListBox";
  } else if (window->HasControl("ListBox1")) {
    listName_ = "ListBox1";
  }
  if (!listName_.empty() && clearOnBind_) window->ListClear(listName_);
  hasProgress_ = window->HasControl(kProgress);
  if (hasProgress_) window->ProgressReset(kProgress);
  // True means no list control was found, so rows given to this sink will not appear in any list.
  return listName_.empty();
}

void SaveRowClass::Convert(std::string_view row) {
  row_.clear();  // keeps the capacity of the longest row seen
  for (char c : row) {
    // Stops at the first NUL, so bytes after it are neither shown nor counted in RowLength.
    if (c == '\0') break;
    char16_t u;
    // The flags are tested in this order. With fromMazovia left at its default of true, the other
    // three have no effect until it is cleared.
    if (fromMazovia) {
      u = MazoviaToUnicode(c);
    } else if (fromCp1250) {
      u = Cp1250ToUnicode(c);
    } else if (fromCp852) {
      u = Cp852ToUnicode(c);
    } else if (cp852AsIso) {
      // This branch widens the ISO-8859-2 byte value as it is. Going through unsigned char keeps
      // bytes above 0x7F from turning negative.
      u = static_cast<unsigned char>(Cp852ToIso88592(c));
    } else {
      u = static_cast<unsigned char>(c);
    }
    row_.push_back(u);
  }
}

void SaveRowClass::Show() {
  if (window_ != nullptr && !listName_.empty()) window_->ListAddRow(listName_, row_);
}

void SaveRowClass::ClearWindow() {
  if (window_ == nullptr) return;
  if (!listName_.empty()) window_->ListClear(listName_);
  if (hasProgress_) window_->ProgressReset(kProgress);
  rowCounter_ = 0;
}

void SaveRowClass::Step() {
  if (window_ == nullptr || !hasProgress_) return;
  // Pre-increment before the test: with rowsPerStep 50 the bar moves on the 51st row, and the
  // counter then restarts at 0.
  if (++rowCounter_ > rowsPerStep) {
    window_->ProgressStep(kProgress, 1);
    rowCounter_ = 0;
  }
}

int SaveRowClass::AddRow(std::string_view row, bool show) {
  // Cuts at the first NUL, so the file receives the same bytes that were converted.
  const std::size_t nul = row.find('\0');
  if (nul != std::string_view::npos) row = row.substr(0, nul);
  Convert(row);
  if (show) Show();
  Step();
  if (!fileName_.empty()) {
    std::string bytes(row);
    // The file gets the bytes as received, not the converted row. CR LF is added only when
    // crlfAfterRow is set.
    if (crlfAfterRow) bytes += "\r\n";
    AppendBytes(fileName_, bytes);
  }
  // Length in UTF-16 units of the converted row, which can differ from the byte count written.
  return RowLength();
}

int SaveRowClass::AddRow(const char* row, bool show) {
  return AddRow(std::string_view(row ? row : ""), show);
}

int SaveRowClass::AddLine(std::u16string_view line) {
  // Stored as display text without conversion; it is converted back to Windows-1250 only for the
  // log file.
  row_.assign(line);
  Show();
  Step();
  if (!fileName_.empty()) WriteRow(UnicodeTextToCp1250(line));
  return static_cast<int>(line.size());
}

int SaveRowClass::AddLine(std::string_view line) {
  row_ = Cp1250TextToUnicode(line);
  Show();
  Step();
  if (!fileName_.empty()) WriteRow(line);
  return static_cast<int>(line.size());
}

void SaveRowClass::WriteRow(std::string_view text) {
  if (fileName_.empty()) return;
  iBuffer entry;
  entry.AppendTimestamp();
  entry.Append("> ");
  entry.Append(text);
  entry.Append("\r\n");
  entry.AppendToFile(fileName_);
}

void SaveRowClass::SetFileName(const std::string& path) {
  fileName_ = path;
  const std::size_t slash = path.find_last_of("\\/");
  // slash > 0 skips a name whose only separator is its first character. The directory passed keeps
  // its trailing separator: "logs\a.txt" creates "logs\".
  if (slash != std::string::npos && slash > 0) CreateDirectoryTree(path.substr(0, slash + 1));
}

void SaveRowClass::SetFileName(std::u16string_view path) {
  std::string utf8;
  // Each UTF-16 unit is encoded on its own, so the narrow overload receives a UTF-8 name.
  for (char16_t c : path) AppendUtf8(utf8, c);
  SetFileName(utf8);
}
