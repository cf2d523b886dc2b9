// The six workers the main window starts, as replaceable slots (tests put
// their own workers in). The archive report engine and the archiving run
// live in a library above this one: their slots hold placeholders that
// report the job as not run, and the main window puts the real ones in when
// it is built.
#pragma once

#include "jobs/Jobrecord.h"

struct WorkerSlots {
  WorkerFunction printer;        // fiscal printer (kind 1)
  WorkerFunction copy;           // electronic copy (kind 2)
  WorkerFunction archiveReport;  // archive report engine on a thread (kind 3)
  WorkerFunction archiving;      // archiving run (kind 4); sets and clears `busy` itself
  WorkerFunction receiveFile;    // file reception (kind 5)
  WorkerFunction cashRegister;   // cash register (kind 6)
};

WorkerSlots& Workers();

// Runs the archiving slot for UniversalThreadClass.
class ArchivingSlot {
 public:
  void Doing(PrinterRDORepType* job);
};
