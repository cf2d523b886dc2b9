// The tool windows' edge between their Windows-1250 texts and Qt's strings.
#pragma once

#include <QString>
#include <string>

#include "device/Polish.h"

namespace toolwindow {

inline QString Q(const std::string& cp1250) {
  return QString::fromStdU16String(Cp1250ToUtf16(cp1250));
}
inline std::string Cp(const QString& text) { return Utf16ToCp1250Display(text.toStdU16String()); }

}  // namespace toolwindow
