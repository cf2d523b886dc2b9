// The signature window: the SHA-1 signature of one day's data recomputed
// and shown beside the signature printed on that day's daily report,
// compared with a typed one, and the day's data saved in the signed byte
// form. The day is the last daily report of a journal file, read from the
// module (the copy window's file, through the main window's daily-data job)
// or from the archive file selected in the archive window.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
struct PrinterRDORepType;

class TSignature_form : public QWidget {
 public:
  explicit TSignature_form(QWidget* parent = nullptr);
  ~TSignature_form() override;

  // What the program gives the window.
  PrinterRDORepType* job = nullptr;
  // The copy window and the archive window are showing.
  std::function<bool()> copyWindowShowing;
  std::function<bool()> archiveWindowShowing;
  // The path of the archive file selected in the archive window now (empty:
  // none).
  std::function<std::string()> selectedArchiveFile;
  // Starts the daily-data job of the file in `Edit1` (the main window's
  // hidden button); false when it did not start.
  std::function<bool()> startDailyDataJob;

  void FormShow();
  void Button5Click();
  void Button3Click();

  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button3 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Run(bool verify, bool save);
  void ArchiveRoad(bool verify, bool save);
  void Message(const std::string& text, const std::string& caption = {});

  bool running_ = false;
};

extern TSignature_form* SignatureWindow;
