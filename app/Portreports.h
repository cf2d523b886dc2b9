// The Tools menu's reports on the computer's serial ports, and the list of
// the process environment.
#pragma once

#include <string>

#include "device/Usbclass.h"

class QListWidget;
class iBuffer;
namespace app {
class ResultList;
}

// Every port the system knows, or the ports installed and present now, as
// the port scan describes them; the list is cleared first.
void ShowAllPortsReport(QListWidget* lines, const UsbClass::Roots& roots = {});
void ShowInstalledPortsReport(QListWidget* lines, const UsbClass::Roots& roots = {});
void ShowAllPortsReport(app::ResultList* lines, const UsbClass::Roots& roots = {});
void ShowInstalledPortsReport(app::ResultList* lines, const UsbClass::Roots& roots = {});

// Adds the text to the list line by line: CR, LF, CR LF and LF CR each end a
// line; the code page found at the first Polish letter holds for the rest.
void WritePortReport(const iBuffer& text, QListWidget* lines);
void WritePortReport(const iBuffer& text, app::ResultList* lines);

// The environment strings joined by CR LF; each is also added to the list
// when one is given.
std::string ReadEnvironmentList(QListWidget* lines);
std::string ReadEnvironmentList(app::ResultList* lines);
