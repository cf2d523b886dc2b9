// Replays every kept input of the journal fuzz targets through their bodies,
// so a fault found by fuzzing stays fixed in the plain test run.
#include <gtest/gtest.h>

#include "tests/support/Fuzzreplay.h"

#define LLVMFuzzerTestOneInput FuzzReportScannerOneInput
#include "fuzz/fuzz_report_scanner.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzJournalToolsOneInput
#include "fuzz/fuzz_journal_tools.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

using fuzz_replay::Replay;

TEST(JournalFuzzReplay, KeptInputsPass) {
  EXPECT_GT(Replay("fuzz_report_scanner", FuzzReportScannerOneInput), 0);
  EXPECT_GT(Replay("fuzz_journal_tools", FuzzJournalToolsOneInput), 0);
  platform::SetWorkDirectoryOverride({});
}

}  // namespace
