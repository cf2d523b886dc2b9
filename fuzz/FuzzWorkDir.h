// A work directory of its own for fuzz targets whose tools write work files:
// made once per process, pointed at before every input, removed at exit.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/WorkDir.h"

namespace fuzz {

class FuzzWorkDir {
 public:
  FuzzWorkDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "odczyt-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~FuzzWorkDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // Points the program's work directory here; returns the path of a file in it.
  std::string Use(const char* name) const {
    platform::SetWorkDirectoryOverride(path_);
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

inline const FuzzWorkDir& WorkDir() {
  static const FuzzWorkDir dir;
  return dir;
}

inline void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace fuzz
