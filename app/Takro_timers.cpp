// The refresh timer and the unattended watchdog.
#include <QLineEdit>
#include <QTimer>

#include "app/Takro_main.h"

void TTakroForm::Timer1Timer() {
  const auto chars = static_cast<std::uint32_t>(Job().charCount.load());
  Bajty->setText(QString::number(chars >> 10));
  MeasurePrint();
}

void TTakroForm::Timer2Timer() {
  if (!UnattendedMode) Timer2->stop();
}
