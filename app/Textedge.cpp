#include "app/Textedge.h"

#include <cstdio>

#include "device/Polish.h"

namespace app {

QString Qs(const std::string& cp1250) { return Qs(Cp1250ToUtf16(cp1250)); }

QString Qs(const char* cp1250) { return Qs(std::string(cp1250 ? cp1250 : "")); }

QString Qs(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Cp(const QString& text) { return Utf16ToCp1250Display(U16(text)); }

std::u16string U16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

void NoteLine(const QString& text) {
  QString t = text;
  t.replace(QChar('\r'), QChar(' '));
  t.replace(QChar('\n'), QChar(' '));
  t = t.simplified();
  if (t.size() > kNoteLineMax) t = t.left(kNoteLineMax - 3) + QStringLiteral("...");
  const QByteArray line = "odczyt: " + t.toUtf8() + "\n";
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

void NoteLine(const std::string& cp1250) { NoteLine(Qs(cp1250)); }

void NoteLine(const char* cp1250) { NoteLine(Qs(cp1250)); }

}  // namespace app
