// A window for tests of the code below the windows: a set of named controls
// whose texts, check marks and list rows are kept in maps. Not thread-safe;
// a test reads it once the code under test has ended.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/UiBridge.h"

namespace testsupport {

class RecordingWindow : public platform::UiWindow {
 public:
  explicit RecordingWindow(std::set<std::string> controls, std::string name = "TakroForm")
      : controls_(std::move(controls)), name_(std::move(name)) {}

  std::string Name() const override { return name_; }
  bool HasControl(const std::string& control) override { return controls_.count(control) > 0; }
  void ListClear(const std::string& list) override { lists[list].clear(); }
  void ListAddRow(const std::string& list, const std::u16string& row) override {
    lists[list].push_back(row);
  }
  void ListAddText(const std::string& list, const std::string& row) override {
    lists[list].push_back(std::u16string(row.begin(), row.end()));
  }
  int ListCount(const std::string& list) override { return static_cast<int>(lists[list].size()); }
  std::vector<std::u16string> ListRows(const std::string& list) override { return lists[list]; }
  void ListSetRows(const std::string& list, const std::vector<std::u16string>& rows) override {
    lists[list] = rows;
  }
  void ProgressReset(const std::string& bar) override { progress[bar] = 0; }
  void ProgressStep(const std::string& bar, int n) override { progress[bar] += n; }
  void ProgressSet(const std::string& bar, int position) override { progress[bar] = position; }
  // Texts of controls the window does not have are dropped, as a window does.
  void SetText(const std::string& control, const std::string& text) override {
    if (HasControl(control)) {
      texts[control] = text;
      ++writes;
    }
  }
  std::string Text(const std::string& control) override {
    const auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
  }
  bool Checked(const std::string& control) override {
    const auto it = checked.find(control);
    return it != checked.end() && it->second;
  }
  void Show() override { showing = true; }
  void Close() override { showing = false; }
  bool IsShowing() override { return showing; }
  bool RunFileDialog(const std::string&, std::string&) override { return false; }

  std::map<std::string, std::string> texts;
  std::map<std::string, bool> checked;
  std::map<std::string, std::vector<std::u16string>> lists;
  std::map<std::string, int> progress;
  int writes = 0;
  bool showing = false;

 private:
  std::set<std::string> controls_;
  std::string name_;
};

}  // namespace testsupport
