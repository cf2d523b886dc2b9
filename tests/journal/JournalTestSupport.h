// Small helpers of the journal tests: a temporary work directory with files
// written into it, and whole-file reads.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/PtyHarness.h"

namespace journaltest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A test with its own work directory (also the program's, while it runs).
class FileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    fixtures::WriteFile(Path(name), bytes);
    return Path(name);
  }

  sim::TempWorkDir dir_;
};

}  // namespace journaltest
