// Replays the kept inputs of the period-report fuzz target through its body,
// so a fault found by fuzzing stays fixed in the plain test run.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/FuzzReplay.h"

#define LLVMFuzzerTestOneInput FuzzAnalizeOneInput
#include "fuzz/fuzz_analize.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

TEST(AnalizeFuzzReplay, KeptInputsPass) {
  const auto corpus = std::filesystem::path(ODCZYT_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";
  EXPECT_GT(fuzz::ReplayCorpus(corpus, "fuzz_analize", FuzzAnalizeOneInput), 0);
}

}  // namespace
