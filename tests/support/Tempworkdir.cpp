#include "tests/support/Tempworkdir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/WorkDir.h"

namespace testsupport {
namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "odczyt-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = buf.data();
  platform::SetWorkDirectoryOverride(path_);
  // The user's own files get a folder apart from the work files (made by
  // whatever writes there first).
  platform::SetUserFilesDirectory(path_ / "Dokumenty");
}

TempWorkDir::~TempWorkDir() {
  platform::SetWorkDirectoryOverride({});
  platform::SetUserFilesDirectory({});
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace testsupport
