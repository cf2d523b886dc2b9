/*
 * Runs a serial-port scan and writes its report into either a Qt list widget or a ResultList, and
 * splits the process environment block into list lines. One template per task serves both list
 * types, which need only clear() and addItem(). The public overloads just choose the instantiation
 * and whether every device class is scanned.
 */
#include "app/Portreports.h"

#include <QListWidget>

#include "app/Resultlist.h"
#include "app/Textedge.h"
#include "device/Fastcom.h"
#include "device/Ibuffer.h"
#include "device/Polish.h"

namespace {

// The reports fill either kind of list: both take clear() and addItem().
template <class List>
void WriteReportLines(const iBuffer& text, List* lines);
template <class List>
std::string EnvironmentLines(List* lines);

template <class List>
void PortReport(List* lines, const UsbClass::Roots& roots, bool allDevices) {
  UsbClass usb(roots);
  usb.allDeviceClasses = allDevices;
  usb.comNumberOnly = true;
  usb.Scan();
  usb.Report();
  // The list is cleared only once the scan and report have run.
  lines->clear();
  WriteReportLines(usb.ReportText(), lines);
}

}  // namespace

void ShowAllPortsReport(QListWidget* lines, const UsbClass::Roots& roots) {
  PortReport(lines, roots, true);
}

void ShowInstalledPortsReport(QListWidget* lines, const UsbClass::Roots& roots) {
  PortReport(lines, roots, false);
}

void ShowAllPortsReport(app::ResultList* lines, const UsbClass::Roots& roots) {
  PortReport(lines, roots, true);
}

void ShowInstalledPortsReport(app::ResultList* lines, const UsbClass::Roots& roots) {
  PortReport(lines, roots, false);
}

void WritePortReport(const iBuffer& text, QListWidget* lines) { WriteReportLines(text, lines); }

void WritePortReport(const iBuffer& text, app::ResultList* lines) { WriteReportLines(text, lines); }

std::string ReadEnvironmentList(QListWidget* lines) { return EnvironmentLines(lines); }

std::string ReadEnvironmentList(app::ResultList* lines) { return EnvironmentLines(lines); }

namespace {

template <class List>
void WriteReportLines(const iBuffer& text, List* lines) {
  ConversionClass conversion;
  QString line;
  const int n = text.Length();
  for (int i = 0; i < n; ++i) {
    const char c = text.Data()[i];
    if (c == '\r' || c == '\n') {
      lines->addItem(line);
      line.clear();
      const char other = c == '\r' ? '\n' : '\r';
      // A CR LF or LF CR pair counts as one break, but a repeated CR or LF gives an empty line:
      // "a\n\nb" adds "a", "", "b".
      if (i + 1 < n && text.Data()[i + 1] == other) ++i;
      continue;
    }
    line += QChar(conversion.CharToWide(static_cast<unsigned char>(c), true));
  }
  // Text after the last break is still added, while a trailing break adds no empty line.
  if (!line.isEmpty()) lines->addItem(line);
}

template <class List>
std::string EnvironmentLines(List* lines) {
  const std::string text = ReadEnvironmentBlock();
  if (lines != nullptr) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines->addItem(app::Qs(text.substr(start, end - start)));
      // With no CR LF left, end is the text size and start passes it, ending the loop. Empty text
      // adds nothing, and a closing CR LF adds no empty line.
      start = end + 2;
    }
  }
  return text;
}

}  // namespace
