// The archive window "Obsługa plików archiwalnych.": the archive files of a
// directory, the range picked from them for the archive operations of the
// main window, the text and daily-data conversions (on a worker, the window
// kept alive) and the copy of the archive into the CD staging folder.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QFileDialog;

namespace app {
struct Gate;
}

class TArchiwizacjaForm : public QWidget {
 public:
  explicit TArchiwizacjaForm(QWidget* parent = nullptr);
  ~TArchiwizacjaForm() override;

  void FormShow();
  void FormResize();
  void FormClose();
  // "Odśwież katalog".
  void BitBtn1Click();
  // Asks for the archive directory with SaveDialog2 (the user names any
  // file in the wanted folder), starting at the folder chosen last, else at
  // the job's archive directory, else in the user's files folder; the
  // folder (UTF-8, with its closing separator), empty when cancelled.
  // The archive window and the start of an archiving run ask with it.
  std::string AskArchiveDirectory();
  // Reloads the archive directory of the job record (user-interface thread).
  void LoadArchiveDirectory();
  // The same from any thread: run on the user-interface thread, waited for.
  void LoadArchiveDirectoryFromRun();
  void ListBox1MouseDown(int index);
  void ListBox1DblClick();
  void ListBox1KeyUp(int key, Qt::KeyboardModifiers modifiers);
  // "Konwertuj na tekst", "Konwertuj dane dobowe", "Do bufora CD".
  void BitBtn2Click();
  void Button1Click();
  void BitBtn3Click();
  // The paper count over the whole archive for the counter window, pressed
  // in this order; Button2Click says whether the count started (it runs on
  // the window's worker and holds the job record until it ends).
  void Button3Click();
  bool Button2Click();

  // A conversion runs.
  bool Busy() const { return busy_; }
  // Waits (handling window events) up to ms for a conversion to end.
  bool WaitConversion(int ms);
  const std::string& TextFolder() const { return textFolder_; }
  const std::string& UniqueNumber() const { return uniqueNumber_; }
  int LastFileNumber() const { return lastFileNumber_; }

  QLineEdit* Capacity;
  QLineEdit* Rozmiar;
  QLineEdit* Ilosc;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* BitBtn2;
  QPushButton* Button1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn3;
  QPushButton* Button2;
  QPushButton* Button3;
  QListWidget* ListBox1;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Message(const char* text);
  // The common refusals of the conversions; true when one may start.
  bool MayConvert(const char* busyText);
  // Asks for a folder with the named save dialog; UTF-8, empty when cancelled.
  std::string AskFolder(const char* dialogName, const char* filter, const std::string& start);
  void SetRange(bool begin, int index);
  // As wide as the buttons, the figures with their captions and the list's
  // longest line need, and no wider, so the window fits beside the main one.
  void FitWidth();
  void StartWorker(std::function<void()> work);
  void JoinWorker();

  std::string textFolder_;
  // The archive folder the user chose last (UTF-8), for the next question.
  std::string lastArchiveFolder_;
  std::string uniqueNumber_;
  int currentRecord_ = -1;
  std::atomic<bool> busy_{false};
  std::atomic<bool> abort_{false};
  int lastFileNumber_ = 0;
  std::thread worker_;
  std::shared_ptr<app::Gate> gate_;
};

// The archive window when it is one (null for a stand-in or none).
TArchiwizacjaForm* ArchiveWindow();
