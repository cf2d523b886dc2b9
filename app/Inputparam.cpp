/*
 * Turns the command-line words into a port, an archive directory and a time limit for an
 * unattended run. SetProcessArguments stores the words, and an InputParamClass built afterwards
 * parses them. It asks the port scan for electronic-copy and printer interfaces through
 * ChoosePort, then settles which port to use and how to reach the copy. ApplyCommandLine copies
 * the outcome into the process-wide values, or clears them.
 */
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

// A function-local static, so it exists before main() stores into it. The default InputParamClass
// constructor reads it, so SetProcessArguments must run first; otherwise the run counts as having
// no parameters.
std::vector<std::string>& ProcessArguments() {
  static std::vector<std::string> args;
  return args;
}

// Empty text is no number. "007" passes, but "+5" and "-5" do not, so Parse treats them as
// subdirectory words.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The separator a directory text uses: '/' for the host's paths, '\' for a
// text written the Windows way.
char SeparatorOf(const std::string& dir) {
  if (dir.find('/') != std::string::npos) return '/';
  // A colon alone also marks the Windows way, so "D:" becomes "D:\".
  if (dir.find('\\') != std::string::npos || dir.find(':') != std::string::npos) return '\\';
  return '/';
}

std::string WithSeparator(std::string dir) {
  // An empty directory stays empty, so Parse can still see that a current-directory lookup failed.
  if (dir.empty()) return dir;
  const char last = dir.back();
  if (last != '/' && last != '\\') dir += SeparatorOf(dir);
  return dir;
}

std::string ComText(int number) { return "com" + std::to_string(number); }

// A parameter as it may stand in a one-line reason: control characters
// become '?', and a long word is cut.
std::string Printable(const std::string& word) {
  // Example: a 70-character word shows as its first 60 characters followed by "...".
  constexpr std::size_t kShown = 60;
  std::string out = word.size() > kShown ? word.substr(0, kShown) : word;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (word.size() > kShown) out += "...";
  return out;
}

std::string CurrentDirectory() {
  std::error_code ec;
  const auto dir = std::filesystem::current_path(ec);
  return ec ? std::string() : dir.string();
}

}  // namespace

const char* const kCommandLineUsage =
    "U\xBFycie:\n"
    "  odczyt\n"
    "      okna programu; program sam szuka urz\xB9" "dzenia na portach szeregowych\n"
    "      i USB (potrzebny ekran).\n"
    "  odczyt PORT [KATALOG] [MINUTY]\n"
    "      archiwizacja Kopii Elektronicznej bez obs\xB3ugi: brakuj\xB9" "ce pliki Z*.ej\n"
    "      urz\xB9" "dzenia na porcie PORT trafiaj\xB9 do katalogu KATALOG (bez niego: do\n"
    "      bie\xBF\xB9" "cego katalogu). Program nie pokazuje okien i o nic nie pyta; co\n"
    "      robi, pisze na stderr, po jednym wierszu. Ekran nie jest potrzebny.\n"
    "  odczyt [KATALOG] [MINUTY]   (co najmniej jedno z nich)\n"
    "      to samo na porcie Kopii Elektronicznej znalezionym w\x9Cr\xF3" "d port\xF3w.\n"
    "  odczyt --help   (albo -h)\n"
    "      ten opis; program ko\xF1" "czy prac\xEA, nie otwieraj\xB9" "c \xBF" "adnego portu.\n"
    "\n"
    "Parametry, w dowolnej kolejno\x9C" "ci:\n"
    "  PORT     COMn (wielko\x9C\xE6 liter dowolna) albo \x9C" "cie\xBFka /dev/..., np.\n"
    "           /dev/ttyUSB0. COMn to \xB3\xB9" "cze ports/comn w katalogu roboczym\n"
    "           programu ($ODCZYT_HOME, inaczej ~/.local/share/odczyt), gdy\n"
    "           istnieje; inaczej COM1-COM32 to /dev/ttyS0-/dev/ttyS31, a od\n"
    "           COM33 kolejne porty USB (ttyACM*, ttyUSB*).\n"
    "  KATALOG  s\xB3owo zawieraj\xB9" "ce \"/\" (albo \"\\\" lub \":\"); ka\xBF" "de inne s\xB3owo\n"
    "           dopisuje si\xEA do katalogu jako podkatalog.\n"
    "  MINUTY   liczba: limit czasu archiwizacji w minutach (bez niej albo 0:\n"
    "           bez limitu).\n"
    "\n"
    "Kod wyj\x9C" "cia archiwizacji: 0 gdy si\xEA uda\xB3" "a, 1 gdy nie, 2 gdy parametry nie\n"
    "wskazuj\xB9 u\xBFytecznego portu, 128 + numer sygna\xB3u po SIGINT, SIGTERM lub\n"
    "SIGHUP.\n";

bool HelpRequested(const std::vector<std::string>& params) {
  for (const std::string& p : params) {
    // Stops at the first empty word, as Parse does, so words after it are never looked at.
    if (p.empty()) break;
    if (p == "--help" || p == "-h") return true;
  }
  return false;
}

void SetProcessArguments(int argc, char** argv) {
  auto& args = ProcessArguments();
  // Clearing makes a repeated call replace the list. argv[0] is left out, and a null entry becomes
  // an empty word, which ends parsing there.
  args.clear();
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

InputParamClass::InputParamClass() {
  Parse(ProcessArguments(), CurrentDirectory(), ScanPortsForCommandLine,
        &platform::PortNodeProblem);
}

InputParamClass::InputParamClass(const std::vector<std::string>& params,
                                 const std::string& currentDirectory,
                                 const CommandLinePortScan& scan, const PortNodeCheck& nodeCheck) {
  Parse(params, currentDirectory, scan, nodeCheck);
}

void InputParamClass::Parse(const std::vector<std::string>& params,
                            const std::string& currentDirectory, const CommandLinePortScan& scan,
                            const PortNodeCheck& nodeCheck) {
  // Plain words append to this, while a word with a separator replaces it. Example: current
  // directory /home/u and the words "arch 5" give /home/u/arch/ with minutes "5".
  workDirectory = WithSeparator(currentDirectory);
  bool portIsPath = false;
  std::string portWord;
  for (const std::string& p : params) {
    if (p.empty()) break;
    parametersGiven = true;
    const platform::PortName port = platform::ParsePortName(p);
    if (port.portForm) {
      // A device path names the port itself; it is opened as it stands.
      portIsPath = p.rfind("/dev/", 0) == 0;
      portWord = p;
      portNumber = port.comNumber;
      portText = portIsPath ? p : ComText(portNumber);
      portPath = port.path.string();
    } else if (p.find_first_of("\\:/") != std::string::npos) {
      workDirectory = WithSeparator(p);
    } else if (AllDigits(p)) {
      // Each all-digit word overwrites the one before, so the last one sets the limit.
      minutesText = p;
    } else {
      workDirectory = WithSeparator(workDirectory + p);
    }
  }
  // Without parameters no scan runs and portFound stays false, so ApplyCommandLine reports an
  // interactive run.
  if (!parametersGiven) return;

  // Reached only when the given current directory was empty and no word followed. The process's
  // current directory is asked for once more.
  if (workDirectory.empty()) workDirectory = WithSeparator(CurrentDirectory());

  std::vector<CommandLinePortRecord> records;
  // Without a scan function ChoosePort sees no records, so a port has to be given for the parse to
  // succeed.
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
          "w parametrach nie podano portu, a nie znaleziono portu Kopii "
          "Elektronicznej.";
    }
  } else if (portIsPath) {
    std::error_code ec;
    // A length of 5 or less refuses "/dev/" itself and anything shorter.
    if (portText.size() <= 5 || !std::filesystem::exists(portText, ec)) {
      portFound = false;
      reason = "port " + Printable(portWord) + " nie istnieje.";
    }
  } else if (portNumber < 1) {
    // "COM" without a number (or a word such as COMPUTER) names no port.
    portFound = false;
    reason =
        "parametr \"" + Printable(portWord) + "\" nie wskazuje portu szeregowego (brak numeru).";
  }
  // A port whose node cannot be a serial line is refused now, saying why
  // (missing, a plain file, a link to nothing, no permission).
  if (portFound && portGiven && nodeCheck) {
    const std::string problem = nodeCheck(portPath);
    if (!problem.empty()) {
      portFound = false;
      reason = "port " + platform::PortFailureText(Printable(portWord), portPath, problem);
    }
  }
  // Giving the first interface of a two-port printer leads on to its electronic-copy interface,
  // which ChoosePort recorded as copyPort; the port switches to that one.
  if (portFound && printerPortNumber >= 1 && portNumber == printerPortNumber) {
    if (copyPortNumber >= 1) {
      portNumber = copyPortNumber;
      portText = copyPortText;
    } else {
      portFound = false;
    }
  }
  if (!portFound) {
    if (reason.empty()) reason = "podany port nie prowadzi do Kopii Elektronicznej.";
    return;
  }
  // Here a port was given but no copy interface was found for it. A record of a known kind for
  // that port can then only be a kind 4 that ChoosePort left without a kind 5 partner, and the
  // copy is read through that printer. Example: COM3 is given and the scan lists COM3 as kind 4
  // with no kind 5 of the same device, so copyViaPrinter is set.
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
  // Searches all records, not only those of the given port, for the other interface of the same
  // device.
  auto partner = [&](const CommandLinePortRecord& r, int kind) -> const CommandLinePortRecord* {
    for (const auto& other : records)
      if (other.kind == kind && other.deviceId == r.deviceId) return &other;
    return nullptr;
  };
  for (const auto& r : records) {
    // With a port given, only that port's records count. A port without a number matches none of
    // them.
    if (portGiven && (portNumber < 1 || r.comNumber != portNumber)) continue;
    if (r.kind == 4) {
      printerPortNumber = r.comNumber;
      printerPortText = ComText(r.comNumber);
      if (const auto* second = partner(r, 5)) {
        copyPortNumber = second->comNumber;
        copyPortText = ComText(second->comNumber);
        // Without a given port, the first complete printer pair ends the search. A kind 5 found
        // first does not end it, so a later record may still replace it.
        if (!portGiven) break;
      } else {
        // A kind 4 without its kind 5 partner is forgotten again.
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
    // Undecided comes first and gives -1; otherwise 1 means through the printer and 0 means
    // directly.
    CommandLineViaPrinter = params.viaPrinterUndecided ? -1 : (params.copyViaPrinter ? 1 : 0);
    return true;
  }
  CommandLinePort.clear();
  CommandLineDirectory.clear();
  CommandLineMinutes.clear();
  UnattendedMode = false;
  CommandLineViaPrinter = 0;
  // True without parameters, which means an interactive run. False when parameters were given but
  // led to no port.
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
    // Entries without a COM number are skipped. typeCode becomes the kind, and systemNumber
    // becomes the device id.
    if (r == nullptr || r->comNumber == 0) continue;
    records.push_back({r->comNumber, r->typeCode, r->systemNumber});
  }
  return records;
}
