// Files that hold the user's data are replaced whole: the new content goes to
// a temporary file in the same folder, is flushed to the disk and renamed
// over the final name. A crash leaves either the old file or the new one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes bytes as the file at path. False when any step fails (reason, when
// given, receives the system's text); the file at path is then as before and
// no temporary file is left.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::string* reason = nullptr);

// The temporary name ReplaceFileContents and SafeFile write before the rename.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& path);

// The same for a file written piece by piece.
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
