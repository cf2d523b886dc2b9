// Named numbers the window and the jobs share. (The device kinds that the
// identification returns are in device/Identify.h.)
#pragma once

#include <cstdint>

// The main window's layouts.
enum WindowLayout : int {
  kLayoutNone = 0,
  kLayoutPrinter = 1,
  kLayoutCopy = 2,
  kLayoutArchive = 3,
  kLayoutCashRegister = 4,
};

// The job record's worker kind: which worker runs the job.
enum WorkerKind : std::int32_t {
  kWorkerNone = 0,
  kWorkerPrinter = 1,        // fiscal printer
  kWorkerCopy = 2,           // electronic copy
  kWorkerArchiveReport = 3,  // archive report engine
  kWorkerArchiving = 4,      // archiving run
  kWorkerReceiveFile = 5,    // file reception
  kWorkerCashRegister = 6,   // cash register
};
