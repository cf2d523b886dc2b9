// Replays every kept fuzz input (seeds and any input that once failed) through
// the fuzz targets' own bodies, so a fault found by fuzzing stays fixed in the
// plain test run. A failing input aborts the test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/FuzzReplay.h"

#define LLVMFuzzerTestOneInput FuzzDlzOneInput
#include "fuzz/fuzz_dlz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzIbufferFieldsOneInput
#include "fuzz/fuzz_ibuffer_fields.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

int Replay(const char* target, int (*body)(const std::uint8_t*, std::size_t)) {
  SCOPED_TRACE(target);
  return fuzz::ReplayCorpus(fs::path(ODCZYT_TEST_DATA) / ".." / ".." / "fuzz" / "corpus", target,
                            body);
}

TEST(FuzzReplay, KeptInputsPass) {
  EXPECT_GT(Replay("fuzz_dlz", FuzzDlzOneInput), 0);
  EXPECT_GT(Replay("fuzz_ibuffer_fields", FuzzIbufferFieldsOneInput), 0);
}

}  // namespace
