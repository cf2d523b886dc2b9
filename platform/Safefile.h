// A file of the user's data written so that a crash or a failed write never
// leaves half of it: the bytes go to a temporary name beside the file, and
// only a complete, flushed file is renamed over the final name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class SafeFile {
 public:
  SafeFile() = default;
  // Discards what was not committed.
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Creates the temporary file for path (UTF-8); false when it cannot be
  // created (the reason is in errno).
  bool Create(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends bytes; false once any write has failed.
  bool Write(std::string_view bytes);
  // Flushes, syncs and renames the file over its final name; false (and
  // nothing renamed) when any step or an earlier write failed.
  bool Commit();
  // Closes and removes the temporary file; the final name is untouched.
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temp_;
  bool failed_ = false;
};

}  // namespace platform
