// The row sink: every job shows its lines through one of these. A row is
// converted from its coding to display text, added to the window's list
// ("ListBox", else "ListBox1"), the progress bar ("Postep") is stepped now and
// then, and, when a file name is set, the row is also written to that file.
//
// The sink never owns the window; it reaches it only through
// platform::UiWindow, so it may be used on a worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class UiWindow;
}

class SaveRowClass {
 public:
  // Binds the window (may be null); clear empties the list it finds.
  explicit SaveRowClass(platform::UiWindow* window, bool clear = true);
  // Nothing bound yet; BindForm later empties the list.
  SaveRowClass();
  // Puts the progress bar back at its minimum.
  ~SaveRowClass();
  SaveRowClass(const SaveRowClass&) = delete;
  SaveRowClass& operator=(const SaveRowClass&) = delete;

  // Looks up the window's list and progress bar. No window: binds nothing and
  // returns true. Otherwise false when a list was found.
  bool BindForm(platform::UiWindow* window);

  // Converts the row by the coding flags and returns its length in
  // characters; adds it to the list when show is set; steps the bar in any
  // case; appends the row as received to the file when one is set.
  int AddRow(const char* row, bool show);
  int AddRow(std::string_view row, bool show);
  // A line already in display form: added to the list, the bar stepped, and
  // written (in Windows-1250) as a log line when a file is set.
  int AddLine(std::u16string_view line);
  // A Windows-1250 line: shown converted, written as it is.
  int AddLine(std::string_view line);
  int AddLine(const char* line) { return AddLine(std::string_view(line ? line : "")); }

  // Appends one log line to the file: the time stamp, "> ", the text, CR LF.
  // No file set: nothing.
  void WriteRow(std::string_view text);
  // The file of WriteRow/AddLine/AddRow (UTF-8 name; an empty name ends the
  // file output). Creates the directory the name ends in.
  void SetFileName(const std::string& path);
  void SetFileName(std::u16string_view path);
  const std::string& FileName() const { return fileName_; }

  // Steps the progress bar as a row would, without a row.
  void StepProgress() { Step(); }
  // Empties the bound list and puts the progress bar at its minimum.
  void ClearWindow();

  // The last converted row.
  const std::u16string& Row() const { return row_; }
  int RowLength() const { return static_cast<int>(row_.size()); }

  // The bar advances when this many rows have passed since the last step
  // (on the next one).
  int rowsPerStep = 50;
  // Coding of the rows given to AddRow; the first flag set decides, none set
  // takes each byte as its own character.
  bool fromMazovia = true;
  bool fromCp1250 = false;
  bool fromCp852 = false;
  bool cp852AsIso = false;  // CP852 text shown with ISO-8859-2 byte values
  // File output of AddRow ends each row with CR LF.
  bool crlfAfterRow = false;

 private:
  void Convert(std::string_view row);
  void Show();
  void Step();

  platform::UiWindow* window_ = nullptr;
  std::string listName_;  // empty: no list
  bool hasProgress_ = false;
  bool clearOnBind_ = true;
  int rowCounter_ = 0;
  std::u16string row_;
  std::string fileName_;
};
