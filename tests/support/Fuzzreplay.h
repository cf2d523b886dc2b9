// Replays every kept input of a fuzz target (seeds and any input that once
// failed) through the target's own body, so a fault found by fuzzing stays
// fixed in the plain test run. A failing input aborts the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz_replay {

// The number of inputs replayed from fuzz/corpus/<target>.
inline int Replay(const char* target, int (*body)(const std::uint8_t*, std::size_t)) {
  namespace fs = std::filesystem;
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

}  // namespace fuzz_replay
