#include "platform/WorkDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/Ports.h"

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

std::string WorkDirectoryProblem() {
  const std::filesystem::path dir = WorkDirectory();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    return ErrnoText(std::filesystem::exists(dir, ec) ? ENOTDIR : ENOENT);
  }
  std::string probe = (dir / ".odczyt-write-XXXXXX").string();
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

}  // namespace platform
