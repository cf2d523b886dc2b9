// The refresh timer and the unattended watchdog.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Userfolders.h"
#include "journal/Analize.h"

void TTakroForm::Timer1Timer() {
  // The print layout's page and column estimate.
  MeasurePrint();

  // An electronic-copy reading without a file name gets one in the user's
  // files folder, named by the unique number.
  if (copyDevice_ && DoPliku->text().isEmpty() && !ENumerPF->text().isEmpty()) {
    DoPliku->setText(app::UserFilesFolder() + ENumerPF->text() + ".txt");
  }

  const std::int64_t chars = Job().charCount.load();
  Bajty->setText(QString::number(chars >> 10));

  // The RAM resets come from the daily records that the last reading of the
  // copy loaded into the program's analyser; with fewer than three records
  // (none before a report has run) the field stays empty. A running job may
  // be loading them: the field waits for its end.
  if (copyDevice_ && !job_->busy) {
    const AnalizeClass& analyser = GlobalAnalize();
    if (analyser.RecordCount() < 3) {
      EIloscZerowan->clear();
    } else {
      EIloscZerowan->setText(QString::number(analyser.RamResetTotal()));
    }
  }

  // The first tick after a job has ended stages what the job wrote: its
  // output file when it wrote one, otherwise the list.
  if (!CD->isChecked()) {
    cdStagingPending_ = false;
  } else if (!job_->busy && cdStagingPending_) {
    cdStagingPending_ = false;
    if (job_->toFile) {
      if (stageFileForCd) stageFileForCd(JobOutputFile(*job_), job_->outputPath);
    } else if (stageListForCd) {
      stageListForCd();
    }
  }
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
    RequestStop(Job(), StopCause::TimeLimit);
    return;
  }
  Timer2->stop();
  close();
  if (step == UnattendedWatchdog::Step::Terminate) QCoreApplication::quit();
}
