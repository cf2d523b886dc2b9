// Replays every kept input of the journal fuzz targets through their bodies,
// so a fault found by fuzzing stays fixed in the plain test run.
#include <gtest/gtest.h>

#include "fuzz/FuzzReplay.h"

#define LLVMFuzzerTestOneInput FuzzPeriodReportOneInput
#include "fuzz/fuzz_period_report.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzJournalToolsOneInput
#include "fuzz/fuzz_journal_tools.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

using fuzz::ReplayKept;

TEST(JournalFuzzReplay, KeptInputsPass) {
  EXPECT_GT(ReplayKept("fuzz_period_report", FuzzPeriodReportOneInput), 0);
  EXPECT_GT(ReplayKept("fuzz_journal_tools", FuzzJournalToolsOneInput), 0);
  platform::SetWorkDirectoryOverride({});
}

}  // namespace
