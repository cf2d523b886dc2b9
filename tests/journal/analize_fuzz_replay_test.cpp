// Replays the kept inputs of the period-report fuzz target through its body,
// so a fault found by fuzzing stays fixed in the plain test run.
#include <gtest/gtest.h>

#include "tests/support/Fuzzreplay.h"

#define LLVMFuzzerTestOneInput FuzzAnalizeOneInput
#include "fuzz/fuzz_analize.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

TEST(AnalizeFuzzReplay, KeptInputsPass) {
  EXPECT_GT(fuzz_replay::Replay("fuzz_analize", FuzzAnalizeOneInput), 0);
}

}  // namespace
