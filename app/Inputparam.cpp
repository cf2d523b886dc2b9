#include "app/Inputparam.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "device/Usbclass.h"
#include "platform/Ports.h"

std::string CommandLineDirectory;
std::string CommandLinePort;
std::string CommandLineMinutes;
bool UnattendedMode = false;
int CommandLineViaPrinter = 0;

namespace {

std::vector<std::string>& ProcessArguments() {
  static std::vector<std::string> args;
  return args;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The number after "COM" (any case); 0 when no digit follows. Numbers too
// long to be a port give 0 as well.
int NumberAfterCom(const std::string& word) {
  long long n = 0;
  std::size_t i = 3;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    n = n * 10 + (word[i] - '0');
    if (n > 999999) return 0;
  }
  return static_cast<int>(n);
}

// The separator a directory text uses: '/' for the host's paths, '\' for a
// text written the Windows way.
char SeparatorOf(const std::string& dir) {
  if (dir.find('/') != std::string::npos) return '/';
  if (dir.find('\\') != std::string::npos || dir.find(':') != std::string::npos) return '\\';
  return '/';
}

std::string WithSeparator(std::string dir) {
  if (dir.empty()) return dir;
  const char last = dir.back();
  if (last != '/' && last != '\\') dir += SeparatorOf(dir);
  return dir;
}

std::string ComText(int number) { return "com" + std::to_string(number); }

// A parameter as it may stand in a one-line reason: control characters
// become '?'.
std::string Printable(const std::string& word) {
  std::string out = word;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// The COM number under which the port list knows a device path; 0 when it
// knows none (a pseudo-terminal, a device it does not list).
int ComNumberOfDevicePath(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return 0;
  for (const auto& node : platform::ListSerialNodes()) {
    std::error_code same;
    if (std::filesystem::equivalent(node.path, path, same) && !same) return node.comNumber;
  }
  return 0;
}

std::string CurrentDirectory() {
  std::error_code ec;
  const auto dir = std::filesystem::current_path(ec);
  return ec ? std::string() : dir.string();
}

}  // namespace

void SetProcessArguments(int argc, char** argv) {
  auto& args = ProcessArguments();
  args.clear();
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

InputParamClass::InputParamClass() {
  Parse(ProcessArguments(), CurrentDirectory(), ScanPortsForCommandLine);
}

InputParamClass::InputParamClass(const std::vector<std::string>& params,
                                 const std::string& currentDirectory,
                                 const CommandLinePortScan& scan) {
  Parse(params, currentDirectory, scan);
}

void InputParamClass::Parse(const std::vector<std::string>& params,
                            const std::string& currentDirectory, const CommandLinePortScan& scan) {
  workDirectory = WithSeparator(currentDirectory);
  bool portIsPath = false;
  std::string portWord;
  for (const std::string& p : params) {
    if (p.empty()) break;
    parametersGiven = true;
    if (p.rfind("/dev/", 0) == 0) {
      // A device path names the port itself; it is opened as it stands.
      portWord = p;
      portText = p;
      portNumber = ComNumberOfDevicePath(p);
      portIsPath = true;
    } else if (StartsWithNoCase(p, "COM")) {
      portWord = p;
      portNumber = NumberAfterCom(p);
      portText = ComText(portNumber);
      portIsPath = false;
    } else if (p.find_first_of("\\:/") != std::string::npos) {
      workDirectory = WithSeparator(p);
    } else if (AllDigits(p)) {
      minutesText = p;
    } else {
      workDirectory = WithSeparator(workDirectory + p);
    }
  }
  if (!parametersGiven) return;

  if (workDirectory.empty()) workDirectory = WithSeparator(CurrentDirectory());

  std::vector<CommandLinePortRecord> records;
  if (scan) records = scan();
  ChoosePort(records);

  const bool portGiven = !portText.empty();
  portFound = true;
  if (!portGiven) {
    if (copyPortNumber >= 1) {
      portNumber = copyPortNumber;
      portText = copyPortText;
    } else {
      portFound = false;
      reason =
          "odczyt: w parametrach nie podano portu, a nie znaleziono portu Kopii "
          "Elektronicznej.";
    }
  } else if (portIsPath) {
    std::error_code ec;
    if (portText.size() <= 5 || !std::filesystem::exists(portText, ec)) {
      portFound = false;
      reason = "odczyt: port " + Printable(portWord) + " nie istnieje.";
    }
  } else if (portNumber < 1) {
    // "COM" without a number (or a word such as COMPUTER) names no port.
    portFound = false;
    reason = "odczyt: parametr \"" + Printable(portWord) +
             "\" nie wskazuje portu szeregowego (brak numeru).";
  }
  if (portFound && printerPortNumber >= 1 && portNumber == printerPortNumber) {
    if (copyPortNumber >= 1) {
      portNumber = copyPortNumber;
      portText = copyPortText;
    } else {
      portFound = false;
    }
  }
  if (!portFound) {
    if (reason.empty()) reason = "odczyt: podany port nie prowadzi do Kopii Elektronicznej.";
    return;
  }
  if (portGiven && copyPortNumber < 1) {
    bool known = false;
    for (const auto& r : records)
      if (portNumber >= 1 && r.comNumber == portNumber && r.kind >= 3 && r.kind <= 5) known = true;
    if (known) {
      copyViaPrinter = true;
    } else {
      viaPrinterUndecided = true;
    }
  }
}

void InputParamClass::ChoosePort(const std::vector<CommandLinePortRecord>& records) {
  const bool portGiven = !portText.empty();
  auto partner = [&](const CommandLinePortRecord& r, int kind) -> const CommandLinePortRecord* {
    for (const auto& other : records)
      if (other.kind == kind && other.deviceId == r.deviceId) return &other;
    return nullptr;
  };
  for (const auto& r : records) {
    if (portGiven && (portNumber < 1 || r.comNumber != portNumber)) continue;
    if (r.kind == 4) {
      printerPortNumber = r.comNumber;
      printerPortText = ComText(r.comNumber);
      if (const auto* second = partner(r, 5)) {
        copyPortNumber = second->comNumber;
        copyPortText = ComText(second->comNumber);
        if (!portGiven) break;
      } else {
        printerPortNumber = -1;
        printerPortText.clear();
      }
    } else if (r.kind == 5) {
      copyPortNumber = r.comNumber;
      copyPortText = ComText(r.comNumber);
      if (const auto* first = partner(r, 4)) {
        printerPortNumber = first->comNumber;
        printerPortText = ComText(first->comNumber);
      }
    } else if (r.kind == 3) {
      copyPortNumber = r.comNumber;
      copyPortText = ComText(r.comNumber);
      break;
    }
  }
}

bool ApplyCommandLine(const InputParamClass& params) {
  if (params.portFound) {
    CommandLinePort = params.portText;
    CommandLineDirectory = params.workDirectory;
    CommandLineMinutes = params.minutesText;
    UnattendedMode = true;
    CommandLineViaPrinter = params.viaPrinterUndecided ? -1 : (params.copyViaPrinter ? 1 : 0);
    return true;
  }
  CommandLinePort.clear();
  CommandLineDirectory.clear();
  CommandLineMinutes.clear();
  UnattendedMode = false;
  CommandLineViaPrinter = 0;
  return !params.parametersGiven;
}

std::vector<CommandLinePortRecord> ScanPortsForCommandLine() {
  // A scan of its own: ports present now, with a COM number only. A scan
  // that fails leaves what it found, handled like a scan without matches.
  UsbClass scan;
  scan.allDeviceClasses = false;
  scan.comNumberOnly = true;
  scan.Scan();
  std::vector<CommandLinePortRecord> records;
  for (int i = 0; i < scan.Count(); ++i) {
    const KolvarPortsType* r = scan.At(i);
    if (r == nullptr || r->comNumber == 0) continue;
    records.push_back({r->comNumber, r->typeCode, r->systemNumber});
  }
  return records;
}
