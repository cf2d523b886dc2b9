// The cash-register worker: reads the register's period report or journal
// buffer through the main window's driver; every line goes to the list
// through the line callback and is collected for the output file.
#include "device/Ecrclass.h"
#include "device/Helpers.h"
#include "jobs/Fiscalbiblio.h"
#include "jobs/Kinds.h"
#include "platform/Clock.h"

namespace {

// Publishes the sink and the job to the line callback for the life of the
// job, and takes them back on every way out.
class LineCallbackScope {
 public:
  LineCallbackScope(SaveRowClass* sink, PrinterRDORepType* job) {
    CurrentRowSink = sink;
    CurrentLineJob = job;
  }
  ~LineCallbackScope() {
    CurrentRowSink = nullptr;
    CurrentLineJob = nullptr;
  }
  LineCallbackScope(const LineCallbackScope&) = delete;
  LineCallbackScope& operator=(const LineCallbackScope&) = delete;
};

// Closes the driver and forgets the job's abort flag on every way out.
class DriverScope {
 public:
  DriverScope(ECRClass& ecr, const std::atomic<bool>* stop) : ecr_(ecr) { ecr_.SetStopFlag(stop); }
  ~DriverScope() {
    ecr_.Close();
    ecr_.SetStopFlag(nullptr);
  }
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;

 private:
  ECRClass& ecr_;
};

}  // namespace

void CashRegisterWorker(PrinterRDORepType* job) {
  job->lineCount = 0;
  job->workerKind = kWorkerCashRegister;
  job->widestLine = 41;
  job->result = 0;
  DeviceTextStream.Clear();
  ECRClass* ecr = job->cashRegister;
  SaveRowClass sink(job->owner, true);
  sink.rowsPerStep = 10;
  LineCallbackScope published(&sink, job);
  if (ecr == nullptr) {
    job->result = kJobPortNotOpened;
    return;
  }

  DriverScope driver(*ecr, &job->abort);
  ecr->SetPort(job->portName.c_str(), job->speed, &OnDeviceLine);
  ecr->Open();
  if (!ecr->IsOpen()) {
    job->result = kJobPortNotOpened;
    return;
  }

  if (job->toFile) {
    if (!CreateJobOutput(*job)) {
      job->result = kJobFileNotOpened;
      return;
    }
  }

  platform::Clock::Sleep(100);
  if (job->owner != nullptr && job->owner->HasControl("WydrukL"))
    job->owner->SetText("WydrukL", "Pami\xEA\xE6 fiskalna: " + job->uniqueNumber + " ");
  job->charCount = 0;
  const std::string stamp = JobTimeStamp();
  switch (job->operation) {
    case 101:
      job->outputPath = "DRAVON_" + stamp + "_" + job->uniqueNumber + "_Raport_Okresowy.txt";
      ecr->ReadPeriodReport();
      break;
    case 102:
      job->outputPath = "DRAVON_" + stamp + "_Bufor_dziennika.txt";
      ecr->ReadJournalBuffer();
      break;
    default:
      sink.AddLine("Niezdefiniowany rozkaz.");
      break;
  }
  ecr->Close();

  if (job->abort) {
    job->result = kJobAborted;
    return;  // the output file stays as it was made, empty
  }
  if (job->toFile) {
    DeviceTextStream.MazoviaToCp1250();
    if (!WriteJobOutput(*job, DeviceTextStream.View())) {
      job->result = kJobFileNotOpened;
      return;
    }
  }
  if (job->owner != nullptr) job->owner->ProgressReset("Postep");
  if (job->lineCount == 0) sink.AddRow("Brak danych.", true);
  job->result = kJobDone;
}
