// The paper-length counter "Licznik kilometrów wydruku": counts the journal
// of the electronic copy or of the open archive (through the main window's
// and the archive window's counting jobs, which fill it through its bridge)
// and turns the counts into kilometres of paper with a preset per printer
// type, kept in "KMParameter.txt".
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TKMCounterForm : public QWidget {
 public:
  explicit TKMCounterForm(QWidget* parent = nullptr);

  // What the program gives the window. The showing tests name the source;
  // the starters press the main window's hidden button for the copy's
  // count, or the archive window's two, and say whether the count started
  // (a refusal has told the user why); countRunning says whether it still
  // runs.
  std::function<std::string()> uniqueNumber;
  std::function<bool()> copyWindowShowing;
  std::function<bool()> archiveWindowShowing;
  std::function<bool()> startCopyCount;
  std::function<bool()> startArchiveCount;
  std::function<bool()> countRunning;

  // Published handlers.
  void FormShow();
  void ComboBox1Change();
  // Whether a preset edit keeps the typed character.
  static bool Edit18KeyPress(char16_t key);
  void Button1Click();
  void Button2Click();
  void Button3Click();

  // An edit by its name ("Edit1" ... "Edit33").
  QLineEdit* Edit(const std::string& name) const;
  // A count started here has not ended yet.
  bool Counting() const { return counting_; }

  QLabel* Label31;
  QLabel* Label12;
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox7;
  QGroupBox* GroupBox8;
  QComboBox* ComboBox1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void EnableButtons(bool on);
  void SetLabel31(const std::string& text, bool red);
  void Message(const std::string& text);
  void WatchCount();
  std::string Text(const std::string& edit) const;
  void SetText(const std::string& edit, const std::string& text);

  std::map<std::string, QLineEdit*> edits_;
  QTimer* watch_;
  bool counting_ = false;
};

extern TKMCounterForm* KMCounterWindow;
