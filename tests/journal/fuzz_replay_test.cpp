// Replays every kept input of the journal fuzz targets through their bodies,
// so a fault found by fuzzing stays fixed in the plain test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#define LLVMFuzzerTestOneInput FuzzPeriodReportOneInput
#include "fuzz/fuzz_period_report.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzJournalToolsOneInput
#include "fuzz/fuzz_journal_tools.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

int Replay(const char* target, int (*body)(const std::uint8_t*, std::size_t)) {
  const fs::path dir = fs::path(ODCZYT_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / target;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++count;
  }
  return count;
}

TEST(JournalFuzzReplay, KeptInputsPass) {
  EXPECT_GT(Replay("fuzz_period_report", FuzzPeriodReportOneInput), 0);
  EXPECT_GT(Replay("fuzz_journal_tools", FuzzJournalToolsOneInput), 0);
  platform::SetWorkDirectoryOverride({});
}

}  // namespace
