// Serial port names. The program names ports "COMn"; on this system a COM
// number is found, in order:
//   - as the link <work directory>/ports/comN when it exists (any serial
//     device or pseudo-terminal can be made COMN that way);
//   - else COM1..COM32 are /dev/ttyS0../dev/ttyS31;
//   - else COM33 upward are the USB serial devices (ttyACM*, ttyUSB*) in
//     name order (numbers compared as numbers: ttyUSB2 before ttyUSB10).
// A name beginning with "/dev/" is a device path and is used as it stands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Where names are looked up; tests point both at fake trees.
struct PortRoots {
  std::filesystem::path dev = "/dev";
  std::filesystem::path work;  // empty: the program's work directory
};

inline constexpr int kLastBuiltinComNumber = 32;
inline constexpr int kFirstUsbComNumber = 33;

// The device path of COM<number>; empty for a number below 1 or a USB number
// with no device behind it. The path need not exist (opening it then fails).
std::filesystem::path ResolveComNumber(int number, const PortRoots& roots = {});

// A port name as the program reads it. This is the one reading of port
// names: the command line, the port list, the device search and the serial
// port all go through it.
struct PortName {
  // The text has the form of a port name: "COM" (any case) at its start, or a
  // "/dev/" path. ("COMPUTER" has the form but names no port.)
  bool portForm = false;
  // The COM number: the digits after "COM", or after a leading '\', '.' or
  // '/' (so "/7" is 7, "\\.\COM12" is 0); for a "/dev/" path the number under
  // which the port list knows that device. 0 when there is none.
  int comNumber = 0;
  // The device node; empty when the name names no port. It need not exist.
  std::filesystem::path path;
};
PortName ParsePortName(const std::string& name, const PortRoots& roots = {});

// The system's text for an errno value, in English whatever the locale
// ("Permission denied").
std::string ErrnoText(int error);

// Port failures that have no errno value of their own (errno values are
// positive).
inline constexpr int kPortNameUnknown = -1;  // the name names no port ("COM0")
inline constexpr int kPortNotSerial = -2;    // the node is no serial line

// Why a port failed, as the user reads it (Windows-1250): the program's own
// words for the reasons a user meets, with the system's text beside them in
// brackets ("brak takiego portu (No such file or directory)"); a refused
// permission also says to join the group that owns serial lines. error is an
// errno value or one of the kinds above. Every port failure the user sees is
// worded here.
std::string PortReasonText(int error);

// Why the node of a port cannot serve as a serial port, as PortReasonText
// words it; empty when it opens as a terminal line or another program holds
// it for itself (busy). Opens the node without waiting for carrier and
// closes it again.
std::string PortNodeProblem(const std::filesystem::path& node);

// A failure of a port for the user, in one line (Windows-1250): the port, its
// node when that differs, and the reason as PortReasonText words it:
// "COM5 (/dev/ttyUSB0): brak takiego portu (No such file or directory)".
std::string PortFailureText(const std::string& portName, const std::string& devicePath,
                            const std::string& reason);

// The USB serial device nodes in COM order (COM33 first).
std::vector<std::filesystem::path> UsbSerialNodes(const PortRoots& roots = {});

struct SerialNode {
  enum class Kind { Link, Builtin, Usb };
  int comNumber = 0;
  std::filesystem::path path;  // what ResolveComNumber gives for the number
  Kind kind = Kind::Builtin;
};

// The candidate serial ports, sorted by COM number: every comN link of the
// work directory, every existing ttyS0..ttyS31 and every USB serial device.
// A link hides the default device of its own number, and a default entry
// whose device is also reached through a link is left out (one device, one
// entry). ttyS nodes are listed whether or not a UART is fitted; see
// HasUartHardware.
std::vector<SerialNode> ListSerialNodes(const PortRoots& roots = {});

// True when the built-in serial node has a UART behind it (Linux creates
// ttyS nodes for ports that are not fitted). Opens the node without waiting
// for carrier; false when it cannot be opened or asked.
bool HasUartHardware(const std::filesystem::path& node);

}  // namespace platform
