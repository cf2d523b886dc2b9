// The archive window's part in an archiving run: the completion callback it
// sets, and the start of an unattended run once the window shows.
#include "app/Forms.h"
#include "app/Inputparam.h"
#include "app/Programstart.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "archive/Archdoingclass.h"
#include "jobs/Jobrecord.h"

namespace {

// Runs on the archiving thread when the run has ended, before `busy` clears,
// so the watchdog never sees the end before the outcome.
void ArchivingEnded(PrinterRDORepType* job) {
  if (UnattendedMode) {
    const ArchRunOutcome outcome = LastArchivingOutcome();
    // What the run kept although it differs from what was printed, also
    // after a success.
    for (const std::string& note : outcome.notes) app::NoteLine(note);
    const bool succeeded = job->result == ArchDoingClass::kSucceeded;
    ReportUnattendedResult(succeeded);
    // The run's last line, here as in its log: why it failed, or who
    // stopped it. Stopped by a signal, it is the program's end line too.
    if (job->result == ArchDoingClass::kAborted && job->stopCause == StopCause::Signal) {
      app::NoteEndLine("archiwizacja: " + outcome.reason);
    } else if (job->result == ArchDoingClass::kAborted) {
      app::NoteLine("archiwizacja: " + outcome.reason);
    } else if (!succeeded) {
      app::NoteLine("archiwizacja nieudana: " + outcome.reason);
    }
  }
  if (ArchiveDirectoryLoader) ArchiveDirectoryLoader(job);
}

}  // namespace

void TTakroForm::ArchiveWindowShown() {
  job_->onFinished = &ArchivingEnded;
  // (Not once the program has been asked to end: that request stands.)
  if (UnattendedMode && !RunAborted()) Button1Click();
}
