// Replays the kept inputs of the device-layer fuzz targets.
#include "tests/support/Fuzzreplay.h"

#define LLVMFuzzerTestOneInput FuzzDlzOneInput
#include "fuzz/fuzz_dlz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzIbufferFieldsOneInput
#include "fuzz/fuzz_ibuffer_fields.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

using fuzz_replay::Replay;

TEST(FuzzReplay, KeptInputsPass) {
  EXPECT_GT(Replay("fuzz_dlz", FuzzDlzOneInput), 0);
  EXPECT_GT(Replay("fuzz_ibuffer_fields", FuzzIbufferFieldsOneInput), 0);
}

}  // namespace
