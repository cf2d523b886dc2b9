/*
 * Maps COM numbers and port names to device nodes under a PortRoots pair. A comN link in the work
 * directory's ports folder wins, then ttyS(n-1) for 1..32, then the USB nodes sorted by prefix and
 * number from 33 on. ListSerialNodes builds the same mapping as a list, one entry per device by
 * canonical path. ParsePortName reads a name into a number and path through ResolveComNumber, or
 * for a /dev/ path finds its number by device equivalence in that list. The rest probe nodes by
 * opening them non-blocking and word failures for the user.
 */
#include "platform/Ports.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "platform/WorkDir.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path WorkRoot(const PortRoots& roots) {
  return roots.work.empty() ? WorkDirectory() : roots.work;
}

// Byte-wise case-insensitive prefix test; a string shorter than the prefix fails.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= s.size()) return false;
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Reads the decimal digits at s[pos...]; -1 when there are none. Stops at a
// value that no port could have.
int LeadingNumber(const std::string& s, size_t pos) {
  // Starting at -1 tells "no digits" apart from 0. Example: "COM1234567" passes 999999 and yields
  // -1, which ParsePortName clamps to 0.
  int n = -1;
  for (; pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])); ++pos) {
    n = (n < 0 ? 0 : n) * 10 + (s[pos] - '0');
    if (n > 999999) return -1;
  }
  return n;
}

// "ttyUSB12" -> ("ttyUSB", 12) for a name of the prefix and digits only.
bool SplitNode(const std::string& name, const std::string& prefix, int& number) {
  // The name must be longer than the prefix and all digits after it, so "ttyUSB" and
  // "ttyUSB0.lock" fail; leading zeros pass ("com05" gives 5), which ListSerialNodes checks again.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  number = LeadingNumber(name, prefix.size());
  return number >= 0;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  // symlink_status makes a dangling link count as existing; a status error counts as absent.
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path LinkOf(int number, const PortRoots& roots) {
  return WorkRoot(roots) / "ports" / ("com" + std::to_string(number));
}

// The same device node reached two ways compares equal.
std::string Identity(const fs::path& p) {
  std::error_code ec;
  const fs::path c = fs::canonical(p, ec);
  return ec ? p.lexically_normal().string() : c.string();
}

}  // namespace

std::vector<fs::path> UsbSerialNodes(const PortRoots& roots) {
  struct Entry {
    std::string prefix;
    int number;
    fs::path path;
  };
  std::vector<Entry> found;
  std::error_code ec;
  // An unreadable directory, or an error while iterating, ends the scan with what was found.
  for (fs::directory_iterator it(roots.dev, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const char* prefix : {"ttyACM", "ttyUSB"}) {
      int n = 0;
      if (SplitNode(name, prefix, n)) found.push_back({prefix, n, it->path()});
    }
  }
  // ttyACM sorts before ttyUSB; numbers compare as integers. Example: ttyUSB10, ttyACM0, ttyUSB2
  // become COM33 ttyACM0, COM34 ttyUSB2, COM35 ttyUSB10.
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix : a.number < b.number;
  });
  std::vector<fs::path> out;
  for (auto& e : found) out.push_back(std::move(e.path));
  return out;
}

fs::path ResolveComNumber(int number, const PortRoots& roots) {
  if (number < 1) return {};
  const fs::path link = LinkOf(number, roots);
  // A link wins even for a number in the built-in range.
  if (Exists(link)) return link;
  // The ttyS path is returned without checking that it exists.
  if (number <= kLastBuiltinComNumber) return roots.dev / ("ttyS" + std::to_string(number - 1));
  const auto usb = UsbSerialNodes(roots);
  // Example: COM40 with three USB nodes gives index 7 and an empty path. USB numbers rescan the
  // device root on each call.
  const size_t index = static_cast<size_t>(number - kFirstUsbComNumber);
  return index < usb.size() ? usb[index] : fs::path();
}

PortName ParsePortName(const std::string& name, const PortRoots& roots) {
  PortName out;
  // The /dev/ test is case-sensitive; comNumber stays 0 when the node is missing or no listed port
  // is the same device.
  if (name.rfind("/dev/", 0) == 0) {
    out.portForm = true;
    out.path = name;
    std::error_code ec;
    if (fs::exists(out.path, ec)) {
      for (const auto& node : ListSerialNodes(roots)) {
        std::error_code same;
        if (fs::equivalent(node.path, out.path, same) && !same) {
          out.comNumber = node.comNumber;
          break;
        }
      }
    }
    return out;
  }
  // digits is the index where the number starts; names of any other form return with portForm
  // false, number 0 and an empty path.
  std::size_t digits = 0;
  if (StartsWithNoCase(name, "COM")) {
    out.portForm = true;
    digits = 3;
  } else if (!name.empty() && (name[0] == '\\' || name[0] == '.' || name[0] == '/')) {
    digits = 1;
  } else {
    return out;
  }
  // No digits gives 0, and ResolveComNumber(0) gives an empty path, so "COMPUTER" names no port.
  out.comNumber = std::max(0, LeadingNumber(name, digits));
  out.path = ResolveComNumber(out.comNumber, roots);
  return out;
}

std::string ErrnoText(int error) {
  // strerrordesc_np is the GNU, locale-independent description; an unknown value yields null and
  // so "error N".
  const char* text = ::strerrordesc_np(error);
  return text != nullptr ? text : "error " + std::to_string(error);
}

std::string PortReasonText(int error) {
  std::string words;
  // The two program-specific kinds and refused permission return their whole text; the other cases
  // set words and share the bracketed system text below.
  switch (error) {
    case kPortNameUnknown:
      return "brak takiego portu";
    case kPortNotSerial:
      return "to nie jest port szeregowy";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      words = "brak takiego portu";
      break;
    case EACCES:
    case EPERM:
      return "brak uprawnie\xF1 do portu (" + ErrnoText(error) +
             ") - dodaj u\xBFytkownika do grupy dialout (sudo usermod -aG dialout $USER) i "
             "zaloguj si\xEA ponownie";
    case EBUSY:
      words = "port zaj\xEAty przez inny program";
      break;
    case EIO:
      words =
          "b\xB3\xB9"
          "d wej\x9C"
          "cia/wyj\x9C"
          "cia";
      break;
    default:
      words =
          "b\xB3\xB9"
          "d portu";
      break;
  }
  return words + " (" + ErrnoText(error) + ")";
}

std::string PortNodeProblem(const fs::path& node) {
  std::error_code ec;
  const fs::file_status st = fs::status(node, ec);
  if (!fs::exists(st)) return PortReasonText(ENOENT);
  if (!fs::is_character_file(st)) return PortReasonText(kPortNotSerial);
  // O_NONBLOCK keeps the open from waiting for carrier; O_NOCTTY keeps the line from becoming the
  // controlling terminal.
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A line another program holds for itself is a serial line all the same:
  // whoever opens it next says that it is busy.
  if (fd < 0) return errno == EBUSY ? std::string() : PortReasonText(errno);
  // Character devices that are not terminals, such as /dev/null, are refused here.
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal ? std::string() : PortReasonText(kPortNotSerial);
}

std::string PortFailureText(const std::string& portName, const std::string& devicePath,
                            const std::string& reason) {
  std::string text = portName;
  if (!devicePath.empty() && devicePath != portName) text += " (" + devicePath + ")";
  return text + ": " + reason;
}

std::vector<SerialNode> ListSerialNodes(const PortRoots& roots) {
  // Links fill byNumber first and record their device identities, so defaults can be checked
  // against both.
  std::map<int, SerialNode> byNumber;
  std::vector<std::string> linkedDevices;
  std::error_code ec;
  const fs::path ports = WorkRoot(roots) / "ports";
  for (fs::directory_iterator it(ports, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int n = 0;
    // Only the spelling that ResolveComNumber looks up counts ("com5", not
    // "COM5" or "com05").
    if (!SplitNode(name, "com", n) || n < 1 || name != "com" + std::to_string(n)) continue;
    byNumber[n] = {n, it->path(), SerialNode::Kind::Link};
    linkedDevices.push_back(Identity(it->path()));
  }
  // Example: com5 links to ttyUSB0; then ttyS4 is skipped for its number, and ttyUSB0's default
  // COM33 for its device.
  auto addDefault = [&](int n, const fs::path& p, SerialNode::Kind kind) {
    if (byNumber.count(n) != 0) return;
    const std::string id = Identity(p);
    if (std::find(linkedDevices.begin(), linkedDevices.end(), id) != linkedDevices.end()) return;
    byNumber[n] = {n, p, kind};
  };
  for (int n = 1; n <= kLastBuiltinComNumber; ++n) {
    const fs::path p = roots.dev / ("ttyS" + std::to_string(n - 1));
    if (Exists(p)) addDefault(n, p, SerialNode::Kind::Builtin);
  }
  int n = kFirstUsbComNumber;
  // Every USB node takes the next number even when skipped, so numbers match ResolveComNumber's
  // index.
  for (const auto& p : UsbSerialNodes(roots)) addDefault(n++, p, SerialNode::Kind::Usb);

  std::vector<SerialNode> out;
  // std::map iteration yields ascending COM numbers.
  for (auto& [number, node] : byNumber) out.push_back(std::move(node));
  return out;
}

bool HasUartHardware(const fs::path& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  // A failing ioctl, or a kernel type of PORT_UNKNOWN, counts as no UART.
  const bool ok = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return ok;
}

}  // namespace platform
