// The command line: which port and directory an unattended archiving run
// uses, and the four process-wide values that decide between an interactive
// and an unattended run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Archive directory from the command line, always ending in a separator;
// empty when the run is not unattended.
extern std::string CommandLineDirectory;
// Port from the command line ("com" and its number, or a /dev/... path);
// empty when the run is not unattended.
extern std::string CommandLinePort;
// Last all-digit parameter as written (time limit in minutes); empty when
// absent or when the run is not unattended.
extern std::string CommandLineMinutes;
// Set once, before any window is shown; never changes afterwards.
extern bool UnattendedMode;
// How an unattended run reaches the electronic copy on CommandLinePort:
// 1 through the fiscal printer's journal pass-through, 0 directly, -1 the
// port scan knows nothing of the port, so the device identification decides
// (a module found directly is read directly, a printer through itself).
extern int CommandLineViaPrinter;

// One port as the port scan sees it; the port choice needs no more.
struct CommandLinePortRecord {
  int comNumber = 0;
  // Device type code of the scan: 3 stand-alone electronic-copy module,
  // 4 first interface of a two-port printer, 5 its electronic-copy interface.
  int kind = 0;
  // Shared by the two interfaces of one device.
  std::uint64_t deviceId = 0;
};

using CommandLinePortScan = std::function<std::vector<CommandLinePortRecord>()>;
// Why a port's device node cannot serve (empty: it can).
using PortNodeCheck = std::function<std::string(const std::string& devicePath)>;

class InputParamClass {
 public:
  // Parses the process's parameters (SetProcessArguments) against the current
  // directory and the computer's serial ports.
  InputParamClass();
  // The same for given parameters (without the program name), a current
  // directory, a port scan and a check of the port's node (none: every node
  // passes).
  InputParamClass(const std::vector<std::string>& params, const std::string& currentDirectory,
                  const CommandLinePortScan& scan, const PortNodeCheck& nodeCheck = {});
  ~InputParamClass() = default;

  std::string portText;  // "com" + number, or the /dev/... path as given
  int portNumber = -1;
  std::string portPath;  // the port's device node
  std::string printerPortText;
  int printerPortNumber = -1;
  std::string copyPortText;
  int copyPortNumber = -1;
  std::string workDirectory;
  std::string minutesText;
  bool parametersGiven = false;
  bool portFound = false;
  // The chosen port is no known electronic-copy interface: the copy is read
  // through a fiscal printer's journal pass-through.
  bool copyViaPrinter = false;
  // The scan holds no record of a known kind for the given port; the device
  // identification decides the way to the copy.
  bool viaPrinterUndecided = false;
  // When parameters were given but no usable port came of them: one line
  // saying why (Windows-1250).
  std::string reason;

 private:
  void Parse(const std::vector<std::string>& params, const std::string& currentDirectory,
             const CommandLinePortScan& scan, const PortNodeCheck& nodeCheck);
  void ChoosePort(const std::vector<CommandLinePortRecord>& records);
};

// The forms the command line takes and what each does (Windows-1250), shown
// for --help.
extern const char* const kCommandLineUsage;
// Whether the parameters (without the program's name) ask for that text:
// "--help" or "-h" among those read (up to the first empty one).
bool HelpRequested(const std::vector<std::string>& params);

// Keeps the process's parameters for InputParamClass (main() calls it).
void SetProcessArguments(int argc, char** argv);

// The serial ports as the port discovery lists them (ports with a COM number
// only, present now).
std::vector<CommandLinePortRecord> ScanPortsForCommandLine();

// Puts the outcome of a parse into the process-wide values. Returns false
// when parameters were given and none of them led to a usable port: the
// program must then end before any window shows.
bool ApplyCommandLine(const InputParamClass& params);
