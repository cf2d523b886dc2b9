// Device identification and port search: which device (fiscal printer,
// electronic-journal module or cash register) answers on which port at which
// speed.
#pragma once

#include <cstdint>
#include <string>

#include "device/Fastcom.h"
#include "device/Usbclass.h"

namespace platform {
class UiWindow;
}

// Results of IdentifyDevice (positive values are the device kinds).
inline constexpr int kDeviceFiscalPrinter = 1;
inline constexpr int kDeviceJournalModule = 2;
inline constexpr int kDeviceCashRegister = 3;
inline constexpr int kIdentifyNoAnswer = -1;        // port not opened, or no usable answer
inline constexpr int kIdentifyRecordNoAnswer = -2;  // the probe of the recorded type failed
inline constexpr int kIdentifyStreaming = -3;       // the line never went quiet

// Probes one port at one speed (below 9600 counts as 9600). With a port
// record (and not through the printer) the record's device type chooses the
// probe and the record's COM number the port; otherwise the general sequence
// runs on the named port. The port is opened for probing and closed before
// returning.
int IdentifyDevice(FastCom& port, const char* portName, int speed, const KolvarPortsType* record,
                   bool throughPrinter);

// Finds the device: on the named port (its record from the port list first,
// then at 9600, 19200 and 38400 baud), or, for an empty name, on every port
// of the maker's vendor id in the list. The module is probed through the
// printer's journal pass-through when the window's KEviaDr box is ticked. On
// success the name receives the record's port name (when there is one),
// speed the speed that answered, and the window shows the port in ComboCom
// and AktualnyCom. Returns the device kind, or the last failure. An empty
// name becomes "com1".
// When the port could not be opened at all, openFailure (when given)
// receives the reason (FastCom::LastError); otherwise it is emptied.
int FindDevicePort(platform::UiWindow* window, std::string& portName, std::uint32_t& speed,
                   UsbClass& ports, std::string* openFailure = nullptr);
// The same over the process's port list.
int FindDevicePort(platform::UiWindow* window, std::string& portName, std::uint32_t& speed,
                   std::string* openFailure = nullptr);
