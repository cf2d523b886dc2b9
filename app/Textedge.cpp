/*
 * Converts text between the program's Windows-1250 strings and Qt's QString, always passing
 * through std::u16string, and writes the run's note lines to stderr. The note functions share one
 * mutex and two flags: NoteLine writes only while notes are not stopped, StopNotes stops them, and
 * NoteEndLine stops them too and writes its own text at most once.
 */
#include "app/Textedge.h"

#include <cstdio>
#include <mutex>

#include "device/Polish.h"

namespace app {

// Windows-1250 bytes become UTF-16 first, and the QString overload below wraps them.
QString Qs(const std::string& cp1250) { return Qs(Cp1250ToUtf16(cp1250)); }

// A null pointer converts as an empty string.
QString Qs(const char* cp1250) { return Qs(std::string(cp1250 ? cp1250 : "")); }

QString Qs(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Cp(const QString& text) { return Utf16ToCp1250Display(U16(text)); }

std::u16string U16(const QString& text) {
  // Copies size() UTF-16 code units, so characters after an embedded NUL are kept.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

namespace {

// Notes come from the user-interface thread and from the workers: whether a
// line may still be written and its writing are one step.
std::mutex g_notes;
// Set by StopNotes or NoteEndLine and never cleared; from then on NoteLine writes nothing.
bool g_notesStopped = false;
// Lets only the first NoteEndLine write, even when several threads end the run.
bool g_endLineWritten = false;

void WriteNote(const QString& text) {
  QString t = text;
  t.replace(QChar('\r'), QChar(' '));
  t.replace(QChar('\n'), QChar(' '));
  // simplified() also trims the ends and turns each run of blanks, including the former line
  // breaks, into one space.
  t = t.simplified();
  // Example: a 450-character note keeps its first 397 characters and gets "...", 400 in all.
  if (t.size() > kNoteLineMax) t = t.left(kNoteLineMax - 3) + QStringLiteral("...");
  const QByteArray line = "odczyt: " + t.toUtf8() + "\n";
  // Flushed at once so the line reaches the caller even if the program ends right after.
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

}  // namespace

void NoteLine(const QString& text) {
  const std::lock_guard<std::mutex> lock(g_notes);
  if (!g_notesStopped) WriteNote(text);
}

void NoteLine(const std::string& cp1250) { NoteLine(Qs(cp1250)); }

void NoteLine(const char* cp1250) { NoteLine(Qs(cp1250)); }

void StopNotes() {
  const std::lock_guard<std::mutex> lock(g_notes);
  g_notesStopped = true;
}

void NoteEndLine(const QString& text) {
  const std::lock_guard<std::mutex> lock(g_notes);
  // The stop comes before the once-only check, so a repeated end line still silences later notes.
  g_notesStopped = true;
  if (g_endLineWritten) return;
  g_endLineWritten = true;
  WriteNote(text);
}

void NoteEndLine(const std::string& cp1250) { NoteEndLine(Qs(cp1250)); }

}  // namespace app
