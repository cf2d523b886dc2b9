/*
 * Appends time-stamped lines to named log files. LoggingClass prefixes the device identities to
 * each line, echoes it to standard output when echo is set and hands it to FileLog. Each line
 * opens the file, appends and closes it again, so no handle is kept between lines.
 */
#include "device/Logging.h"

#include <cstdio>
#include <system_error>

#include "platform/Clock.h"
#include "platform/WorkDir.h"

FileLog::FileLog(const std::string& text) { WriteLine(text, DefaultDirectory(), "error"); }

FileLog::FileLog(const std::string& text, const std::string& name) {
  WriteLine(text, DefaultDirectory(), name);
}

FileLog::FileLog(const std::string& text, const std::string& name,
                 const std::filesystem::path& directory) {
  WriteLine(text, directory, name);
}

std::filesystem::path FileLog::DefaultDirectory() { return platform::WorkDirectory() / "log"; }

void FileLog::WriteLine(const std::string& text, const std::filesystem::path& directory,
                        const std::string& name) {
  // The stamp uses local time to the millisecond.
  const platform::LocalTime t = platform::Clock::Now();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  std::string line = stamp;
  line += "> ";
  line += text;
  line += "\r\n";

  const std::filesystem::path path = directory / (name + "_log.txt");
  std::FILE* f = std::fopen(path.c_str(), "ab");
  // A failed open is taken as a missing directory: the directories are created and the open is
  // tried once more. A second failure drops the line without an error.
  if (f == nullptr) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    f = std::fopen(path.c_str(), "ab");
  }
  if (f == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void LoggingClass::Write(const std::string& text) {
  if (echo) {
    // firstIdentity is shown only with at least two characters; any non-empty secondIdentity is
    // shown.
    const bool first = firstIdentity.size() >= 2;
    const bool second = !secondIdentity.empty();
    std::string out;
    if (first && second) {
      out = "<" + firstIdentity + "," + secondIdentity + "> " + text;
    } else if (first) {
      out = "<" + firstIdentity + "> " + text;
    } else if (second) {
      out = "<" + secondIdentity + "> " + text;
    } else {
      out = text;
    }
    out += "\r\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  // The file line carries only secondIdentity, and only when it has at least two characters.
  const std::string fileLine =
      secondIdentity.size() < 2 ? text : "<" + secondIdentity + "> " + text;
  if (toFile) FileLog::WriteLine(fileLine, FileLog::DefaultDirectory(), logName);
}
