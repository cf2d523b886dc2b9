// What the internal electronic-copy operations hand their stored lines to.
// The period report built from stored daily reports is not part of the
// program yet: nothing is taken, and such a job ends as not built.
#include "jobs/Copyworker.h"

int AnalyseStoredLines(PrinterRDORepType&, CharBufClass&, SaveRowClass&) { return 0; }
