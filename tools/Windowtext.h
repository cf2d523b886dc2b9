// The tool windows' edge between their Windows-1250 texts and Qt's strings.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

#include "device/Polish.h"

namespace toolwindow {

inline QString Q(const std::string& cp1250) {
  return QString::fromStdU16String(Cp1250ToUtf16(cp1250));
}
inline std::string Cp(const QString& text) { return Utf16ToCp1250Display(text.toStdU16String()); }

// A new child widget of the given kind under its object name.
template <class T>
T* Named(QWidget* parent, const char* name) {
  auto* w = new T(parent);
  w->setObjectName(name);
  return w;
}

// A label named name, sized to its Windows-1250 caption.
inline QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
  auto* l = Named<QLabel>(parent, name);
  l->setText(Q(caption != nullptr ? caption : ""));
  l->adjustSize();
  return l;
}

}  // namespace toolwindow
