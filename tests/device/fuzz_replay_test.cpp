// Replays every kept fuzz input (seeds and any input that once failed) through
// the fuzz targets' own bodies, so a fault found by fuzzing stays fixed in the
// plain test run. A failing input aborts the test program.
#include <gtest/gtest.h>

#include "fuzz/FuzzReplay.h"

#define LLVMFuzzerTestOneInput FuzzDlzOneInput
#include "fuzz/fuzz_dlz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzIbufferFieldsOneInput
#include "fuzz/fuzz_ibuffer_fields.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

using fuzz::ReplayKept;

TEST(FuzzReplay, KeptInputsPass) {
  EXPECT_GT(ReplayKept("fuzz_dlz", FuzzDlzOneInput), 0);
  EXPECT_GT(ReplayKept("fuzz_ibuffer_fields", FuzzIbufferFieldsOneInput), 0);
}

}  // namespace
