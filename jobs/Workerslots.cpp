/*
 * Fills the worker slot table on the first call to Workers(), with the printer, copy,
 * file-reception and cash-register workers and two placeholders. ArchivingSlot calls whatever the
 * archiving slot holds at call time, so a replacement put in later is the one run.
 */
#include "jobs/Workerslots.h"

#include "jobs/Copyworker.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Kinds.h"

namespace {

template <WorkerKind Kind>
void StandInWorker(PrinterRDORepType* job) {
  // Marks the job with its kind and a failed result without doing any work.
  job->workerKind = Kind;
  job->result = kJobFailed;
}

// The archiving run's own start and end duties, without the run.
void StandInArchiving(PrinterRDORepType* job) {
  // busy is raised first and lowered last, with the finish callback run in between and abort set
  // before the flag drops.
  job->busy = true;
  job->workerKind = kWorkerArchiving;
  job->result = 0;
  job->showCollectedLines = false;
  if (job->onFinished) job->onFinished(job);
  job->abort = true;
  job->busy = false;
}

}  // namespace

WorkerSlots& Workers() {
  static WorkerSlots slots{&PrinterWorker,
                           &CopyWorker,
                           &StandInWorker<kWorkerArchiveReport>,
                           &StandInArchiving,
                           &ReceiveFileWorker,
                           &CashRegisterWorker};
  return slots;
}

void ArchivingSlot::Doing(PrinterRDORepType* job) { Workers().archiving(job); }
