// A window for the tests of the code below the windows: it has the controls
// it is given, keeps the rows of its lists and the texts of its controls, and
// counts progress steps. Thread-safe, so workers may fill it.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/UiBridge.h"

// Keeps every list, text and progress value in memory behind one mutex, so worker threads and the
// test can read back what was shown.
class RecordingWindow : public platform::UiWindow {
 public:
  // HasControl reports only the controls named in this set as present.
  explicit RecordingWindow(std::set<std::string> controls = {"ListBox", "Postep", "WydrukL"})
      : controls_(std::move(controls)) {}

  std::string Name() const override { return "TakroForm"; }
  bool HasControl(const std::string& control) override {
    std::lock_guard lock(mutex_);
    return controls_.count(control) != 0;
  }
  void ListClear(const std::string& list) override {
    std::lock_guard lock(mutex_);
    lists_[list].clear();
    ++clears_;
  }
  void ListAddRow(const std::string& list, const std::u16string& row) override {
    std::lock_guard lock(mutex_);
    lists_[list].push_back(row);
  }
  void ListAddText(const std::string& list, const std::string& row) override {
    std::lock_guard lock(mutex_);
    // Each byte becomes one UTF-16 unit, so rows are copied faithfully only while they are ASCII;
    // multi-byte UTF-8 arrives split into its bytes.
    lists_[list].push_back(std::u16string(row.begin(), row.end()));
  }
  // operator[] adds an empty list for an unknown name, so reading one never fails and gives 0 or
  // no rows.
  int ListCount(const std::string& list) override {
    std::lock_guard lock(mutex_);
    return static_cast<int>(lists_[list].size());
  }
  std::vector<std::u16string> ListRows(const std::string& list) override {
    std::lock_guard lock(mutex_);
    return lists_[list];
  }
  void ListSetRows(const std::string& list, const std::vector<std::u16string>& rows) override {
    std::lock_guard lock(mutex_);
    lists_[list] = rows;
  }
  void ProgressReset(const std::string&) override {
    std::lock_guard lock(mutex_);
    position_ = 0;
    ++resets_;
  }
  void ProgressStep(const std::string&, int n) override {
    std::lock_guard lock(mutex_);
    ++steps_;
    // Steps add n until the position has reached kMax, and the next step then wraps to 0 instead
    // of adding: from 98, a step of 5 gives 103, and the step after that gives 0.
    position_ = position_ >= kMax ? 0 : position_ + n;
  }
  void ProgressSet(const std::string&, int position) override {
    std::lock_guard lock(mutex_);
    position_ = position;
  }
  void SetText(const std::string& control, const std::string& text) override {
    std::lock_guard lock(mutex_);
    texts_[control] = text;
  }
  std::string Text(const std::string& control) override {
    std::lock_guard lock(mutex_);
    // A control that was never set reads as an empty string and gets an entry.
    return texts_[control];
  }
  bool Checked(const std::string&) override { return false; }
  void Show() override {}
  void Close() override {}
  bool IsShowing() override { return true; }
  bool RunFileDialog(const std::string&, std::string&) override { return false; }

  // Goes through ListRows, so it takes the lock there and returns a copy.
  std::vector<std::u16string> Rows(const std::string& list = "ListBox") { return ListRows(list); }
  int Steps() {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  int Position() {
    std::lock_guard lock(mutex_);
    return position_;
  }
  int Clears() {
    std::lock_guard lock(mutex_);
    return clears_;
  }

  static constexpr int kMax = 100;

 private:
  // Guards every map and counter below; each locking method holds it for its whole body and calls
  // no other locking method meanwhile.
  std::mutex mutex_;
  std::set<std::string> controls_;
  std::map<std::string, std::vector<std::u16string>> lists_;
  std::map<std::string, std::string> texts_;
  int steps_ = 0;
  int resets_ = 0;
  int position_ = 0;
  int clears_ = 0;
};
