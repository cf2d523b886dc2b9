// Replays every kept input of the journal fuzz targets through their bodies,
// so a fault found by fuzzing stays fixed in the plain test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/FuzzReplay.h"

#define LLVMFuzzerTestOneInput FuzzPeriodReportOneInput
#include "fuzz/fuzz_period_report.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzJournalToolsOneInput
#include "fuzz/fuzz_journal_tools.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

int Replay(const char* target, int (*body)(const std::uint8_t*, std::size_t)) {
  SCOPED_TRACE(target);
  return fuzz::ReplayCorpus(fs::path(ODCZYT_TEST_DATA) / ".." / ".." / "fuzz" / "corpus", target,
                            body);
}

TEST(JournalFuzzReplay, KeptInputsPass) {
  EXPECT_GT(Replay("fuzz_period_report", FuzzPeriodReportOneInput), 0);
  EXPECT_GT(Replay("fuzz_journal_tools", FuzzJournalToolsOneInput), 0);
  platform::SetWorkDirectoryOverride({});
}

}  // namespace
