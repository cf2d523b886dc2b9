/*
 * Reads one archive file whole into a string or an iBuffer, under a size bound kept in an atomic
 * so another thread may change it. Both overloads go through ReadBounded, which checks the size
 * with fstat before reading and counts the bytes again while reading. Each overload clears its
 * output on any failure.
 */
#include "archive/Archivefile.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "device/Ibuffer.h"

namespace {

std::atomic<std::int64_t> g_limit{kArchiveFileLimitDefault};

// Reads at most the bound and one byte more into out (appending).
template <class Append>
bool ReadBounded(const std::string& path, Append append) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const std::int64_t limit = ArchiveFileLimit();
  struct stat st {};
  // A directory, device or other non-regular file, or one over the bound, fails before a byte is
  // read.
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
  std::int64_t total = 0;
  char chunk[65536];
  try {
    while (ok) {
      const std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
      total += static_cast<std::int64_t>(got);
      // A file that grew past the bound after fstat fails once the count passes it; the chunk that
      // crosses the bound is not appended.
      if (total > limit) ok = false;
      if (ok && got > 0) append(chunk, got);
      if (got < sizeof chunk) {
        if (std::ferror(f)) ok = false;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  std::fclose(f);
  return ok;
}

}  // namespace

std::int64_t ArchiveFileLimit() { return g_limit.load(); }

void SetArchiveFileLimit(std::int64_t bytes) {
  // Zero or negative restores the 64 MiB default.
  g_limit = bytes > 0 ? bytes : kArchiveFileLimitDefault;
}

bool ReadArchiveFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const bool ok = ReadBounded(path, [&](const char* data, std::size_t n) { bytes.append(data, n); });
  // Swapping with an empty string frees the memory of a partial read.
  if (!ok) std::string().swap(bytes);
  return ok;
}

bool ReadArchiveFile(const std::string& path, iBuffer& bytes) {
  bytes.Clear();
  const bool ok = ReadBounded(
      path, [&](const char* data, std::size_t n) { bytes.Append(std::string_view(data, n)); });
  if (!ok) bytes.Clear();
  // Unlike the string form, an empty file counts as a failure here.
  return ok && bytes.Length() != 0;
}
