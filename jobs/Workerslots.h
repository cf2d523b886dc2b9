// The six workers the main window starts, as replaceable slots: each slot
// holds a stand-in that reports the job as not run until the real worker is
// put in its place.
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
