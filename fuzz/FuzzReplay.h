// Replays the kept inputs of one fuzz target (fuzz/corpus/<target>/) through
// its body in the plain test run; returns how many it replayed. A failing
// input aborts the test program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz {

inline int ReplayCorpus(const std::filesystem::path& corpus, const char* target,
                        int (*body)(const std::uint8_t*, std::size_t)) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus / target)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++count;
  }
  return count;
}

#ifdef ODCZYT_TEST_DATA
// The corpus of the source tree the tests were built from.
inline int ReplayKept(const char* target, int (*body)(const std::uint8_t*, std::size_t)) {
  return ReplayCorpus(std::filesystem::path(ODCZYT_TEST_DATA) / ".." / ".." / "fuzz" / "corpus",
                      target, body);
}
#endif

}  // namespace fuzz
