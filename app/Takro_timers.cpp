// The refresh timer and the unattended watchdog.
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include "app/Takro_main.h"
#include "app/Textedge.h"

void TTakroForm::Timer1Timer() {
  const auto chars = static_cast<std::uint32_t>(Job().charCount.load());
  Bajty->setText(QString::number(chars >> 10));
  MeasurePrint();
}

void TTakroForm::Timer2Timer() {
  if (!UnattendedMode) {
    Timer2->stop();
    return;
  }
  const UnattendedWatchdog::Step step = watchdog_.Tick(Job().busy, archivingStarts_);
  if (step == UnattendedWatchdog::Step::Wait) return;
  app::NoteLine(watchdog_.Reason());
  if (step == UnattendedWatchdog::Step::Abort) {
    Job().abort = true;
    return;
  }
  Timer2->stop();
  close();
  if (step == UnattendedWatchdog::Step::Terminate) QCoreApplication::quit();
}
