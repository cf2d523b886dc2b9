// Device identification and port search: which device (fiscal printer,
// electronic-journal module or cash register) answers on which port at which
// speed.
#pragma once

#include <cstdint>
#include <string>

#include "device/Fastcom.h"
#include "device/Usbclass.h"

// Results of IdentifyDevice (positive values are the device kinds).
inline constexpr int kDeviceFiscalPrinter = 1;
inline constexpr int kDeviceJournalModule = 2;
inline constexpr int kDeviceCashRegister = 3;
inline constexpr int kIdentifyNoAnswer = -1;        // port not opened, or no usable answer
inline constexpr int kIdentifyRecordNoAnswer = -2;  // the probe of the recorded type failed
inline constexpr int kIdentifyStreaming = -3;       // the line never went quiet

// The main window's controls that the port search reads and writes.
class DeviceSearchWindow {
 public:
  virtual ~DeviceSearchWindow() = default;
  // The check box KEviaDr: the module is reached through a fiscal printer in
  // journal pass-through.
  virtual bool ThroughPrinter() const = 0;
  // The combo box ComboCom and the label ActualCom show the port found.
  virtual void ShowFoundPort(const std::string& comboText, const std::string& portName) = 0;
};

// Probes one port at one speed (below 9600 counts as 9600). With a port
// record (and not through the printer) the record's device type chooses the
// probe and the record's COM number the port; otherwise the general sequence
// runs on the named port. The port is opened for probing and closed before
// returning.
int IdentifyDevice(FastCom& port, const char* portName, int speed, const KolvarPortsType* record,
                   bool throughPrinter);

// Finds the device: on the named port (its record from the port list first,
// then at 9600, 19200 and 38400 baud), or, for an empty name, on every port
// of the maker's vendor id in the list. On success the name receives the
// record's port name (when there is one), speed the speed that answered, and
// the window shows the port. Returns the device kind, or the last failure.
// An empty name becomes "com1".
int FindDevicePort(DeviceSearchWindow* window, std::string& portName, std::uint32_t& speed,
                   UsbClass& ports);
// The same over the process's port list.
int FindDevicePort(DeviceSearchWindow* window, std::string& portName, std::uint32_t& speed);
