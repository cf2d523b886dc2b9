/*
 * Writes go to path plus ".part". Commit flushes, syncs and closes it, then renames it over path,
 * and removes the temporary file when any step failed; Discard and the destructor close and remove
 * an uncommitted one.
 */
#include "platform/Safefile.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

SafeFile::~SafeFile() { Discard(); }

bool SafeFile::Create(const std::string& path) {
  Discard();
  path_ = path;
  temp_ = path + ".part";
  failed_ = false;
  file_ = std::fopen(temp_.c_str(), "wb");
  return file_ != nullptr;
}

bool SafeFile::Write(std::string_view bytes) {
  if (file_ == nullptr || failed_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    failed_ = true;
  return !failed_;
}

bool SafeFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  // fclose runs even after an earlier failure, so the FILE is always released.
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(temp_.c_str());
  return ok;
}

void SafeFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temp_.c_str());
}

}  // namespace platform
