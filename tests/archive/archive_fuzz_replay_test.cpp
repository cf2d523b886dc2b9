// Replays the kept inputs of the archive reader's fuzz target.
#include "tests/support/Fuzzreplay.h"

#define LLVMFuzzerTestOneInput FuzzArchiveReaderOneInput
#include "fuzz/fuzz_archive_reader.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

TEST(FuzzReplay, KeptArchiveReaderInputsPass) {
  EXPECT_GT(fuzz_replay::Replay("fuzz_archive_reader", FuzzArchiveReaderOneInput), 0);
}

}  // namespace
