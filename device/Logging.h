// Exchange logging: time-stamped lines appended to log/<name>_log.txt in the
// work directory. Every trace of the device link is behind a switch, and all
// switches are off unless a build turns them on; logging never fails its
// caller.
#pragma once

#include <filesystem>
#include <string>

// Constructing a FileLog appends one line; the object keeps nothing.
class FileLog {
 public:
  // To the log "error".
  explicit FileLog(const std::string& text);
  // To the log of that name.
  FileLog(const std::string& text, const std::string& name);
  // To the log of that name in that directory.
  FileLog(const std::string& text, const std::string& name, const std::filesystem::path& directory);

  // "YYYY.MM.DD hh:mm:ss.mmm> text" CR LF appended to <directory>/<name>_log.txt;
  // the directory is created when missing. A line that cannot be written is
  // dropped.
  static void WriteLine(const std::string& text, const std::filesystem::path& directory,
                        const std::string& name);
  // The default directory: log/ in the work directory.
  static std::filesystem::path DefaultDirectory();
};

// The printer driver's logger: prefixes the device identity and hands the
// line to FileLog (and to standard output when echo is on).
class LoggingClass {
 public:
  LoggingClass() = default;
  ~LoggingClass() = default;

  void Write(const std::string& text);

  std::string logName;
  std::string firstIdentity;
  std::string secondIdentity;
  bool echo = false;
  bool toFile = true;
  int counters[3] = {0, 0, 0};
};
