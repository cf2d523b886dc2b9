#include "platform/WorkDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace platform {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

std::filesystem::path EnvironmentChoice() {
  if (const char* home = std::getenv("ODCZYT_HOME"); home && *home) return home;
  const char* user = std::getenv("HOME");
  std::filesystem::path base = (user && *user) ? user : "/tmp";
  return base / ".local" / "share" / "odczyt";
}

void EnsureDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return;
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
}

}  // namespace

std::filesystem::path WorkDirectory() {
  std::filesystem::path dir;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    dir = g_override.empty() ? EnvironmentChoice() : g_override;
  }
  EnsureDirectory(dir);
  return dir;
}

void SetWorkDirectoryOverride(const std::filesystem::path& dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = dir;
}

std::filesystem::path WorkFile(const std::string& windowsName) {
  std::string rest = windowsName;
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
  std::filesystem::path out = WorkDirectory();
  std::string part;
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

bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace platform
