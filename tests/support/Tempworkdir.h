// A temporary work directory for one test: made on construction, installed
// as the program's work directory (its folder "Dokumenty" as the user's files
// folder), removed with everything in it on destruction.
#pragma once

#include <filesystem>

namespace testsupport {

class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path UserFiles() const { return path_ / "Dokumenty"; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
