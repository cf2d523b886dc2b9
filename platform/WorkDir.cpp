#include "platform/WorkDir.h"

#include <sys/stat.h>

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
  return WorkFileUnder(WorkDirectory(), windowsName);
}

std::filesystem::path WorkFileUnder(const std::filesystem::path& root,
                                    const std::string& windowsName) {
  std::string rest = windowsName;
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
  std::filesystem::path out = root;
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
