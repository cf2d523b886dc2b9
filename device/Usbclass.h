// Port discovery: the serial ports of the computer, real and USB-virtual,
// with what the system knows of each (COM number, description, hardware id
// with vendor id and revision, and a device type code taken from the
// description of the maker's own USB devices).
//
// On Linux the ports come from sysfs (class/tty): virtual terminals are
// skipped, legacy ttyS ports are kept only when a UART is fitted, and USB
// parents give vendor, product, revision and their strings. The hardware id
// is written in the "USB\VID_xxxx&PID_xxxx&REV_xxxx" form that the record's
// parsers read. COM numbers follow the program's port names (links in the
// work directory's ports/ first; see platform/Ports.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/Ibuffer.h"
#include "platform/Ports.h"

// One serial port found by the scan.
struct KolvarPortsType {
  std::int32_t sortKey = 0;    // a copy of the COM number, set on insertion
  std::int32_t revision = 0;   // the number after "REV_" in the hardware id
  std::int32_t typeCode = 0;   // 0-9, from the description
  std::int32_t vendorId = 0;   // the hex number after "VID_"
  std::int32_t comNumber = 0;  // the number after "(COM" in the friendly name
  std::uint64_t systemNumber = 0;
  std::uint32_t deviceNumber = 0;
  std::string productText;  // the second '&'-separated part of the hardware id
  std::string instanceId;
  std::string portName;    // "com<n>" or "Port szeregowy niezdefiniowany"
  std::string hardwareId;  // upper case
  std::string compatibleIds;
  std::string description;

  // The record's parsers, one per property.
  void ParseHardwareId(const std::string& text);
  void ParseFriendlyName(const std::string& text);
  void ParseInstanceId(const std::string& text);
  void ParseDescription(const std::string& text);
};

// The device type code of a description: 1, 2, 4 printers, 3, 5, 7 journal
// modules, 6 cash registers, 8 and 9 other interfaces, 0 anything else.
int DeviceTypeCode(const std::string& description);

// The maker's USB vendor id.
inline constexpr std::int32_t kMakerVendorId = 0x7E13;

class UsbClass {
 public:
  // Where the scan looks: sysfs, and the roots of the port names.
  struct Roots {
    std::filesystem::path sysfs = "/sys";
    platform::PortRoots ports;
  };

  UsbClass();
  explicit UsbClass(Roots roots);
  ~UsbClass();
  UsbClass(const UsbClass&) = delete;
  UsbClass& operator=(const UsbClass&) = delete;

  // Rebuilds the list with the options below; false (with the list empty or
  // partial) when the system cannot be asked.
  bool Scan();

  // The first record with that COM number, or null (always for a number
  // below 1).
  KolvarPortsType* FindByComNumber(int comNumber);
  // The same for ComPortNumber(name).
  KolvarPortsType* FindByComNumber(const char* portName);
  // The record at an index, or null when out of range.
  KolvarPortsType* At(int index);
  int Count() const { return static_cast<int>(ports_.size()); }

  // Takes a record into the list, sorted by COM number; equal numbers keep
  // the order in which they were inserted.
  void Insert(std::unique_ptr<KolvarPortsType> record);
  void Clear();

  // Appends the diagnostic text of all records to ReportText().
  void Report();
  iBuffer& ReportText() { return report_; }

  // Options, set by the caller before Scan: every port the system knows
  // (also ttyS ports without a UART), and ports with a COM number only.
  bool allDeviceClasses = false;
  bool comNumberOnly = false;

 private:
  Roots roots_;
  std::vector<std::unique_ptr<KolvarPortsType>> ports_;
  iBuffer report_;
};

// The process's own port list (built at start-up by the main window; read by
// the device search and the readers).
UsbClass& GlobalPortList();
