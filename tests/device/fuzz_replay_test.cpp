// Replays every kept fuzz input (seeds and any input that once failed) through
// the fuzz targets' own bodies, so a fault found by fuzzing stays fixed in the
// plain test run. A failing input aborts the test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#define LLVMFuzzerTestOneInput FuzzDlzOneInput
#include "fuzz/fuzz_dlz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzIbufferFieldsOneInput
#include "fuzz/fuzz_ibuffer_fields.cpp"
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

TEST(FuzzReplay, KeptInputsPass) {
  EXPECT_GT(Replay("fuzz_dlz", FuzzDlzOneInput), 0);
  EXPECT_GT(Replay("fuzz_ibuffer_fields", FuzzIbufferFieldsOneInput), 0);
}

}  // namespace
