/*
 * Builds the program's list of serial ports from sysfs and the named port nodes. Scan clears the
 * list and walks the nodes from platform::ListSerialNodes, then the tty class entries. It turns
 * each one into a Properties set shaped like a device's hardware ID, instance ID and description.
 * The KolvarPortsType parsers then derive the COM number, vendor, revision, system and device
 * numbers and a type code from that set. Insert keeps the records ordered by COM number, which the
 * lookups and Report read. GlobalPortList holds one shared instance.
 */
#include "device/Usbclass.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

#include "device/Fastcom.h"
#include "platform/Ports.h"

namespace fs = std::filesystem;

namespace {

// Used so that ID and description matching ignores case.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The hexadecimal number at the start of a text (0 when none).
std::uint64_t LeadingHex(const std::string& s, std::size_t pos = 0) {
  // Stops at the first character that is not a hex digit. With more than 16 digits only the last
  // 16 remain, because the shift drops the high ones.
  std::uint64_t v = 0;
  for (; pos < s.size() && std::isxdigit(static_cast<unsigned char>(s[pos])); ++pos) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[pos])));
    v = (v << 4) | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return v;
}

// Reads decimal digits from pos. Any value above 0x7FFFFFFF gives 0: "2147483648" gives 0, while
// "2147483647" is kept.
std::int64_t LeadingDecimal(const std::string& s, std::size_t pos = 0) {
  std::int64_t v = 0;
  for (; pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])); ++pos) {
    v = v * 10 + (s[pos] - '0');
    if (v > 0x7FFFFFFF) return 0;
  }
  return v;
}

// Keeps empty fields and always returns at least one part: "a&&b" gives a, an empty part and b,
// and an empty text gives one empty part. ParseInstanceId relies on this to keep field positions.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// The first line of a sysfs attribute, without its line end; empty when it
// cannot be read.
std::string ReadAttribute(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  // Strips trailing line ends and spaces.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Resolves links so that node targets and sysfs paths can be compared. When resolving fails, for
// example on a missing path, the path is only normalised lexically.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// 32-bit FNV-1a with the standard offset basis and prime. It gives a stable number for a text.
std::uint32_t Fnv1a(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// printf-style formatting into 512 bytes; longer output is cut to 511 characters.
std::string Format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// What the system tells of one port, in the shape of the device properties
// that the record parses.
struct Properties {
  std::string hardwareId;
  std::string compatibleIds;
  std::string description;
  std::string instanceId;
};

// The properties of a tty from its sysfs class entry.
Properties FromSysfs(const fs::path& sysfs, const fs::path& classEntry) {
  Properties p;
  const fs::path device = Canonical(classEntry / "device");
  const fs::path root = Canonical(sysfs);
  fs::path iface;
  fs::path usb;
  // Walks up from the resolved device link toward the sysfs root. The first directory with
  // bInterfaceNumber is the USB interface, and the first with idVendor is the USB device, where
  // the walk stops.
  for (fs::path d = device; !d.empty() && d != root && d != d.root_path(); d = d.parent_path()) {
    if (iface.empty() && Exists(d / "bInterfaceNumber")) iface = d;
    if (Exists(d / "idVendor")) {
      usb = d;
      break;
    }
  }
  if (!usb.empty()) {
    const auto vid = static_cast<unsigned>(LeadingHex(ReadAttribute(usb / "idVendor")));
    const auto pid = static_cast<unsigned>(LeadingHex(ReadAttribute(usb / "idProduct")));
    const auto rev = static_cast<unsigned>(LeadingHex(ReadAttribute(usb / "bcdDevice")));
    // For example, idVendor 1a2b, idProduct 0003 and bcdDevice 0100 give
    // USB\VID_1A2B&PID_0003&REV_0100.
    p.hardwareId = Format("USB\\VID_%04X&PID_%04X&REV_%04X", vid, pid, rev);
    const std::string product = ReadAttribute(usb / "product");
    const std::string maker = ReadAttribute(usb / "manufacturer");
    std::string ifaceText;
    unsigned ifaceNumber = 0;
    if (!iface.empty()) {
      ifaceText = ReadAttribute(iface / "interface");
      ifaceNumber = static_cast<unsigned>(LeadingHex(ReadAttribute(iface / "bInterfaceNumber")));
      // Compatible IDs come only from the interface; without an interface they stay empty.
      p.compatibleIds =
          Format("USB\\Class_%02X&SubClass_%02X&Prot_%02X",
                 static_cast<unsigned>(LeadingHex(ReadAttribute(iface / "bInterfaceClass"))),
                 static_cast<unsigned>(LeadingHex(ReadAttribute(iface / "bInterfaceSubClass"))),
                 static_cast<unsigned>(LeadingHex(ReadAttribute(iface / "bInterfaceProtocol"))));
    }
    // The product name is used, or else the maker, with the interface name added when it differs.
    // The fixed text is used when all of them are empty.
    p.description = !product.empty() ? product : maker;
    if (!ifaceText.empty() && ifaceText != p.description) {
      p.description += p.description.empty() ? ifaceText : " " + ifaceText;
    }
    if (p.description.empty()) p.description = "Port szeregowy USB";
    // Bus, a number of the device's place on the bus (shared by all its
    // interfaces) and the interface, so that the record's system number
    // names the device and its device number the interface.
    const auto bus = static_cast<unsigned>(LeadingDecimal(ReadAttribute(usb / "busnum")));
    // For example, bus 3 and interface 1 give USB\VID_1A2B&PID_0003\3&hash&0&1. ParseInstanceId
    // reads this back as device number 1 and a system number of the hash shifted left by 8 with 3
    // in the low byte.
    p.instanceId = Format("USB\\VID_%04X&PID_%04X\\%X&%08X&0&%X", vid, pid, bus,
                          Fnv1a(usb.filename().string()), ifaceNumber);
  } else {
    // Other devices use the modalias as hardware ID. The instance ID is the entry's path relative
    // to sysfs devices, or the full path when no relative path can be formed.
    p.hardwareId = ReadAttribute(device / "modalias");
    p.description = "Port komunikacyjny";
    const fs::path self = Canonical(classEntry);
    const fs::path rel = self.lexically_relative(root / "devices");
    p.instanceId = rel.empty() ? self.string() : rel.string();
  }
  return p;
}

// True when the class entry is a virtual terminal (no device behind it).
bool IsVirtual(const fs::path& classEntry) {
  // symlink_status looks at the link itself, so a dangling device link still counts as a real
  // device. An error counts as virtual.
  std::error_code ec;
  return !fs::exists(fs::symlink_status(classEntry / "device", ec));
}

// Matches ttyS followed by one or more digits only: ttyS0 and ttyS12 match, while ttyS and ttySAC0
// do not.
bool IsLegacyUart(const std::string& ttyName) {
  return ttyName.size() > 4 && ttyName.compare(0, 4, "ttyS") == 0 &&
         std::all_of(ttyName.begin() + 4, ttyName.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A legacy port has a UART when its serial type is not 0 (unknown); without
// the attribute the node itself is asked.
bool UartFitted(const fs::path& classEntry, const fs::path& node) {
  // A type of 0, or a text that does not start with digits, counts as no UART.
  const std::string type = ReadAttribute(classEntry / "type");
  if (!type.empty()) return LeadingDecimal(type) != 0;
  return platform::HasUartHardware(node);
}

}  // namespace

// --- KolvarPortsType ------------------------------------------------------

void KolvarPortsType::ParseHardwareId(const std::string& text) {
  // Stored upper-cased. productText is the second &-field, for example PID_0003 in
  // USB\VID_1A2B&PID_0003&REV_0100.
  hardwareId = Upper(text);
  const auto parts = Split(hardwareId, '&');
  productText = parts.size() > 1 ? parts[1] : std::string();
  const auto rev = hardwareId.find("REV_");
  // The digits after REV_ are read as decimal: REV_0100 gives 100, which Report prints as 1.00. A
  // missing REV_ gives 0.
  revision =
      rev == std::string::npos ? 0 : static_cast<std::int32_t>(LeadingDecimal(hardwareId, rev + 4));
  const auto vid = hardwareId.find("VID_");
  // The vendor is the hex after VID_, limited to 31 bits so it fits the signed field.
  vendorId = vid == std::string::npos
                 ? 0
                 : static_cast<std::int32_t>(LeadingHex(hardwareId, vid + 4) & 0x7FFFFFFF);
}

void KolvarPortsType::ParseFriendlyName(const std::string& text) {
  // The COM number is parsed from the text after the "(", so only a name containing "(COM" gets
  // one. Any other name gets comNumber 0 and the undefined-port name.
  const auto at = text.find("(COM");
  comNumber = at == std::string::npos ? 0 : platform::ParsePortName(text.substr(at + 1)).comNumber;
  portName = at == std::string::npos ? "Port szeregowy niezdefiniowany"
                                     : "com" + std::to_string(comNumber);
  // Re-parses the stored instanceId, so that field must be set before this call, as the add step
  // in Scan does.
  ParseInstanceId(instanceId);
}

void KolvarPortsType::ParseInstanceId(const std::string& text) {
  instanceId = text;
  systemNumber = 0;
  deviceNumber = 0;
  const auto parts = Split(text, '&');
  // Only fields 1..10 count. The last non-empty one gives the device number, and the field two
  // before it gives the system number.
  int last = -1;
  for (int i = 1; i <= 10 && i < static_cast<int>(parts.size()); ++i) {
    if (!parts[static_cast<std::size_t>(i)].empty()) last = i;
  }
  if (last < 0) return;
  deviceNumber = static_cast<std::uint32_t>(LeadingHex(parts[static_cast<std::size_t>(last)]));
  if (last - 2 < 0) return;
  systemNumber = LeadingHex(parts[static_cast<std::size_t>(last - 2)]);
  if (last - 3 < 0) return;
  // The field three before the last adds the hex after its backslash as the low byte. For example,
  // PID_0003\3 adds 3.
  const std::string& before = parts[static_cast<std::size_t>(last - 3)];
  const auto slash = before.find('\\');
  if (slash != std::string::npos) {
    systemNumber = (systemNumber << 8) | LeadingHex(before, slash + 1);
  }
}

void KolvarPortsType::ParseDescription(const std::string& text) {
  description = text;
  // The type code is recomputed each time the description is set.
  typeCode = DeviceTypeCode(text);
}

int DeviceTypeCode(const std::string& description) {
  // Case-insensitive substring tests tried in order; the first match wins, and 0 means nothing
  // matched.
  const std::string d = Upper(description);
  auto has = [&d](const char* s) { return d.find(s) != std::string::npos; };
  if (has("BORVEL USB")) return 1;
  if (has("MARLOK USB")) return 2;
  if (has("KOPIA ELEKTR")) return 3;
  if (has("QM-7") && has("COM0")) return 4;
  if (has("QM-7") && has("COM1")) return 5;
  if (has("RK560") && has("COM0")) return 8;
  if (has("RK560") && has("COM1")) return 9;
  // The EJ search starts at position 1, so EJ at the very start of the description does not count.
  if (!has("DRAVON") && has("COM1,") && d.find("EJ", 1) != std::string::npos) return 5;
  if (has("DRAVON") && has("COM0")) return 6;
  if (has("DRAVON") && has("COM1")) return 7;
  return 0;
}

// --- UsbClass -------------------------------------------------------------

UsbClass::UsbClass() = default;
// Uses the given roots for sysfs and the port nodes instead of default-constructed ones.
UsbClass::UsbClass(Roots roots) : roots_(std::move(roots)) {}
UsbClass::~UsbClass() = default;

void UsbClass::Clear() { ports_.clear(); }

// Null records are ignored. One insertion step keeps the list ordered by COM number: keys 0, 2, 5
// plus a new 3 end as 0, 2, 3, 5. Records with equal keys keep their arrival order.
void UsbClass::Insert(std::unique_ptr<KolvarPortsType> record) {
  if (!record) return;
  record->sortKey = record->comNumber;
  ports_.push_back(std::move(record));
  // Move it towards the front past every record with a greater key.
  for (std::size_t i = ports_.size() - 1; i > 0 && ports_[i - 1]->sortKey > ports_[i]->sortKey;
       --i) {
    std::swap(ports_[i - 1], ports_[i]);
  }
}

bool UsbClass::Scan() {
  // The list is emptied first. An exception ends the scan with false and keeps the records added
  // before it.
  Clear();
  try {
    // The tty class entries by name, in name order.
    std::map<std::string, fs::path> ttys;
    std::error_code ec;
    const fs::path classDir = roots_.sysfs / "class" / "tty";
    // A directory error just ends the listing early. The map orders by name text, so ttyS10 comes
    // before ttyS2.
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
      ttys[it->path().filename().string()] = it->path();
    }
    const fs::path devRoot = Canonical(roots_.ports.dev);
    std::vector<std::string> used;

    // Sets instanceId before ParseFriendlyName, which re-parses it. With comNumberOnly, a record
    // without a COM number is dropped.
    auto add = [this](const Properties& p, int comNumber) {
      auto record = std::make_unique<KolvarPortsType>();
      record->instanceId = p.instanceId;
      record->ParseHardwareId(p.hardwareId);
      record->compatibleIds = p.compatibleIds;
      std::string friendly = p.description;
      // The friendly name carries the COM number as "(COMn)", which ParseFriendlyName reads back.
      if (comNumber > 0) friendly += " (COM" + std::to_string(comNumber) + ")";
      record->ParseFriendlyName(friendly);
      record->ParseDescription(p.description);
      if (comNumberOnly && record->comNumber == 0) return;
      Insert(std::move(record));
    };

    // Ports with a program name (COM number), links first by number.
    for (const auto& node : platform::ListSerialNodes(roots_.ports)) {
      const fs::path target = Canonical(node.path);
      // A node counts as a tty only when its resolved target lies directly in the device
      // directory. Its file name is then the class entry's name.
      const std::string ttyName =
          target.parent_path() == devRoot ? target.filename().string() : std::string();
      const auto entry = ttyName.empty() ? ttys.end() : ttys.find(ttyName);
      // Built-in nodes without a fitted UART are skipped unless allDeviceClasses is set. Marking
      // them used keeps the second pass from listing them.
      if (node.kind == platform::SerialNode::Kind::Builtin && !allDeviceClasses &&
          entry != ttys.end() && !UartFitted(entry->second, target)) {
        used.push_back(ttyName);
        continue;
      }
      // Several names that resolve to the same tty each add their own record.
      if (entry != ttys.end() && !IsVirtual(entry->second)) {
        used.push_back(ttyName);
        add(FromSysfs(roots_.sysfs, entry->second), node.comNumber);
      } else if (node.kind == platform::SerialNode::Kind::Builtin && !allDeviceClasses &&
                 !platform::HasUartHardware(target)) {
        // A built-in node with no class entry is still skipped when the node itself reports no
        // UART.
        continue;
      } else {
        // Any other node is listed under its resolved path.
        Properties p;
        p.description = target.string();
        p.instanceId = target.string();
        add(p, node.comNumber);
      }
    }
    // Serial devices the names do not reach: listed without a COM number.
    for (const auto& [name, entry] : ttys) {
      // Second pass, in name order: real tty devices no name reached, with legacy ports filtered
      // as in the first pass.
      if (std::find(used.begin(), used.end(), name) != used.end() || IsVirtual(entry)) continue;
      if (IsLegacyUart(name) && !allDeviceClasses && !UartFitted(entry, devRoot / name)) continue;
      add(FromSysfs(roots_.sysfs, entry), 0);
    }
  } catch (...) {
    return false;
  }
  return true;
}

KolvarPortsType* UsbClass::FindByComNumber(int comNumber) {
  // No port is numbered 0: a name without a number must not find a port
  // that has no COM name.
  if (comNumber < 1) return nullptr;
  for (auto& p : ports_) {
    if (p->comNumber == comNumber) return p.get();
  }
  return nullptr;
}

KolvarPortsType* UsbClass::FindByComNumber(const char* portName) {
  // The number comes from ComPortNumber, so a name it numbers below 1 finds nothing.
  return FindByComNumber(ComPortNumber(portName));
}

KolvarPortsType* UsbClass::At(int index) {
  // An index outside the list gives null.
  if (index < 0 || index >= Count()) return nullptr;
  return ports_[static_cast<std::size_t>(index)].get();
}

// Builds one block per record, each field on its own CRLF-ended line, and hands the whole text to
// report_ in a single call.
void UsbClass::Report() {
  std::string text;
  for (const auto& p : ports_) {
    text += p->portName + "\r\n";
    text += "HardwareId:         " + p->hardwareId + "\r\n";
    // Revision in hundredths, written without the locale.
    text += Format("Version:            %d.%02d\r\n", p->revision / 100, p->revision % 100);
    text += "SystemID:           " + p->instanceId + "\r\n";
    // The 64-bit system number in hex: for example, hash 1A2B3C4D with bus 3 prints 1A2B3C4D03.
    text += Format("Numer systemowy:    %" PRIX64 "\r\n", p->systemNumber);
    text += Format("Numer urzadzenia:   %X\r\n", static_cast<unsigned>(p->deviceNumber));
    text += "Identyfikator:      " + p->compatibleIds + "\r\n";
    text += "Nazwa urzadzenia:   " + p->description + "\r\n";
    text += Format("Kod urzadzenia:     %X\r\n", static_cast<unsigned>(p->typeCode));
    text += Format("Vendor odczytany:   0x%X\r\n", static_cast<unsigned>(p->vendorId));
    text += "PID konfiguracyjny: " + p->productText + "\r\n";
    text += "\r\n";
  }
  report_.Append(text.c_str());
}

UsbClass& GlobalPortList() {
  // Created on first use. The language makes that creation happen once even when several threads
  // make the first call together.
  static UsbClass list;
  return list;
}
