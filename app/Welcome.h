// The welcome window: a borderless picture on top of the others while the
// program starts. It waits until the program holds the user's attention and
// its windows exist, then, once, either warns about running under a Windows
// compatibility layer or runs the update check, and shows the main window
// (whose first show closes it). When the windows do not come up in time the
// program ends.
#pragma once

#include <QWidget>
#include <functional>

#include "app/Autoupgrade.h"

class QLabel;
class QTimer;

class TPowitalneGlbForm : public QWidget {
 public:
  // What the start-up calls out to; tests replace them.
  struct Calls {
    std::function<bool()> allFormsCreated;
    // The update check; done gets its outcome.
    std::function<void(std::function<void(UpgradeResult)> done)> upgrade;
    std::function<void()> showMain;
    // Asks the program to end.
    std::function<void()> terminate;
  };

  explicit TPowitalneGlbForm(QWidget* parent = nullptr);
  // compatibilityLayer: what the environment test said.
  TPowitalneGlbForm(bool compatibilityLayer, QWidget* parent);

  void FormShow();
  void Timer1Timer();
  void FormMouseDown(Qt::MouseButton button, int x, int y);
  void FormMouseMove(int x, int y);
  void FormMouseUp();
  void FormClose();

  bool StepPending() const { return stepPending_; }
  bool Dragging() const { return dragging_; }
  int Countdown() const { return countdown_; }

  Calls calls;

  QLabel* Image1;
  QLabel* Label1;
  QTimer* Timer1;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend void StartAfterSplash(TPowitalneGlbForm* form);
  void AfterCheck(UpgradeResult result);

  bool dragging_ = false;
  int dragX_ = 0;
  int dragY_ = 0;
  bool stepPending_ = true;
  int compatibilityLayer_ = 0;
  int countdown_ = 20;
};

// The once-only start-up step.
void StartAfterSplash(TPowitalneGlbForm* form);
