/*
 * Resolves the work directory from a test override or the environment, creating it with mode 0700
 * when missing, and maps Windows-style fixed-file names below it; one mutex guards the override
 * and the user-files folder. ReplaceFileWith streams a replacement through a sink into an
 * exclusively created temporary file beside the target. It copies the target's mode, syncs,
 * renames and syncs the folder, and ReplaceFile hands it all bytes at once.
 */
#include "platform/WorkDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>

#include "platform/Ports.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;
std::filesystem::path g_userFiles;

std::filesystem::path EnvironmentChoice() {
  if (const char* home = std::getenv("ODCZYT_HOME"); home && *home) return home;
  const char* user = std::getenv("HOME");
  std::filesystem::path base = (user && *user) ? user : "/tmp";
  return base / ".local" / "share" / "odczyt";
}

void EnsureDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return;
  // Errors are swallowed here; WorkDirectoryProblem reports a directory that could not be made.
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
}

}  // namespace

std::filesystem::path WorkDirectory() {
  std::filesystem::path dir;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only the choice is made under the lock; the directory is created after it is released.
    dir = g_override.empty() ? EnvironmentChoice() : g_override;
  }
  EnsureDirectory(dir);
  return dir;
}

std::string WorkDirectoryProblem() {
  const std::filesystem::path dir = WorkDirectory();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    // A path that exists but is not a directory reports ENOTDIR, an absent one ENOENT.
    return ErrnoText(std::filesystem::exists(dir, ec) ? ENOTDIR : ENOENT);
  }
  std::string probe = (dir / ".odczyt-write-XXXXXX").string();
  // mkstemp replaces the six X's with a unique name, so the probe never touches an existing file.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return ErrnoText(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

void SetWorkDirectoryOverride(const std::filesystem::path& dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = dir;
}

std::filesystem::path UserFilesDirectory() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_userFiles.empty()) return g_userFiles;
  }
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return WorkDirectory();
}

void SetUserFilesDirectory(const std::filesystem::path& dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_userFiles = dir;
}

std::filesystem::path WorkFile(const std::string& windowsName) {
  return WorkFileUnder(WorkDirectory(), windowsName);
}

std::filesystem::path WorkFileUnder(const std::filesystem::path& root,
                                    const std::string& windowsName) {
  std::string rest = windowsName;
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
  std::filesystem::path out = root;
  std::string part;
  // Backslash and slash both separate, and empty parts from doubled or leading separators are
  // skipped: "C:\a\\b.txt" gives root/a/b.txt.
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) out /= part;
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out /= part;
  return out;
}

std::filesystem::path WorkSubdirectory(const std::string& name) {
  std::filesystem::path dir = WorkDirectory() / name;
  EnsureDirectory(dir);
  return dir;
}

namespace {

std::mutex g_faultMutex;
std::function<int(const std::filesystem::path&)> g_fault;

int InjectedFault(const std::filesystem::path& path) {
  std::lock_guard lock(g_faultMutex);
  // The hook runs under its mutex, so SetReplaceFileFault cannot swap it during a call.
  return g_fault ? g_fault(path) : 0;
}

}  // namespace

void SetReplaceFileFault(std::function<int(const std::filesystem::path& path)> fault) {
  std::lock_guard lock(g_faultMutex);
  g_fault = std::move(fault);
}

bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* reason,
                 int* error) {
  return ReplaceFileWith(
      path,
      [bytes](const ByteSink& sink) {
        sink(bytes);
        return 0;
      },
      reason, error);
}

bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<int(const ByteSink& sink)>& fill, std::string* reason,
                     int* error) {
  auto fail = [reason, error](int err) {
    if (reason) *reason = std::error_code(err, std::generic_category()).message();
    if (error) *error = err;
    return false;
  };
  // A new name beside the target, created with the permissions the user's
  // umask gives (those of the target when it exists).
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  std::string temp;
  int fd = -1;
  // Up to 100 names are tried; only EEXIST moves on to another name, and any other open error ends
  // at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = path.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++) +
           "_" + std::to_string(random() % 100000);
    // O_EXCL refuses an existing name; mode 0666 is reduced by the umask.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);

  int err = 0;
  const int fault = InjectedFault(path);
  const ByteSink sink = [fd, fault, &err](std::string_view bytes) {
    // A non-zero fault fails every piece before anything is written, and once err is set later
    // pieces write nothing.
    if (fault != 0) err = fault;
    std::size_t done = 0;
    while (err == 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno != EINTR) err = errno;
        continue;
      }
      // A write of zero bytes is taken as a full disk.
      if (n == 0) err = ENOSPC;
      done += static_cast<std::size_t>(n);
    }
    return err == 0;
  };
  int fillErr = 0;
  try {
    // If the filler throws, the temporary file is closed and removed and the exception passes on
    // unchanged.
    fillErr = fill(sink);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  // The first failure wins: the sink's error, then the filler's, then the fault, so a fault fails
  // the call even when the filler never used the sink.
  if (err == 0) err = fillErr;
  if (err == 0) err = fault;
  struct stat old {};
  // When the target exists, its permission bits, including setuid, setgid and sticky, are copied
  // onto the new file.
  if (err == 0 && ::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    err = errno;
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // close runs whatever err holds, so the descriptor is never left open.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  // The rename itself reaches the disk with the folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // Syncing the folder is best effort; a failure there does not change the result.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace platform
