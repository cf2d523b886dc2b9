// The electronic-copy window: the module's journal files, memory and state
// beside the main window. Each show reads the module off the user-interface
// thread (tools/Copyshow.h) under the job record's busy flag, with the
// welcome window as the busy notice; clicks in the list pick the range of
// the main window's copy operations.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tools/Copyshow.h"

class QLabel;
class QLineEdit;
class QListWidget;
struct PrinterRDORepType;

class TKopiaElektronicznaForm : public QWidget {
 public:
  explicit TKopiaElektronicznaForm(QWidget* parent = nullptr);
  ~TKopiaElektronicznaForm() override;

  // What the program gives the window: the job record, the speed of the
  // main window's printer port, the emptying of the main window's device
  // fields (run on the user-interface thread before the module is asked).
  PrinterRDORepType* job = nullptr;
  std::function<int()> printerSpeed;
  std::function<void()> clearDeviceFields;
  // The main window's device search runs: the show waits for its end (the
  // search sets the port the module answered on).
  std::function<bool()> deviceSearchRunning;

  // Published handlers.
  void FormShow();
  void FormResize();
  void ListBoxClick();
  void ListBoxDblClick();
  // Key released in the list: Up or Down with a modifier picks the selected
  // run; a release without modifier ends range picking.
  void ListBoxKeyUp(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
  void SelectLine();

  // A show is running (its thread has not handed back yet).
  bool ShowRunning() const { return running_ || pending_; }
  // Ends a running show and waits for it.
  void EndShow();

  QLineEdit* EFlashCapacity = nullptr;
  QLineEdit* EInvalidBlocks = nullptr;
  QLineEdit* EFreeSpace = nullptr;
  QLineEdit* EOcupancy = nullptr;
  QLabel* Label5 = nullptr;
  QListWidget* ListBox = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::string LineAt(int row) const;
  void ShowEnded();
  // Widens the window so that its longest line shows whole.
  void FitWidth();

  int figuresWidth_ = 0;  // the captions and figures above the list
  DirInterpreter parser_;
  bool rangeKey_ = false;
  bool running_ = false;
  // The show waits for the device search to end.
  bool pending_ = false;
  std::atomic<bool> abort_{false};
  std::atomic<bool> holdsBusy_{false};
  std::thread thread_;
};

extern TKopiaElektronicznaForm* KopiaElektronicznaWindow;

// Where a window of this frame size stands at the top right corner of the
// available screen area (never left of it).
QPoint TopRightPlace(const QRect& available, const QSize& frame);
