// The window edge of the program's text: Windows-1250 bytes inside, Qt's
// UTF-16 strings in the windows, converted through the program's own letter
// table. File names cross as UTF-8.
#pragma once

#include <QString>
#include <string>

namespace app {

QString Qs(const std::string& cp1250);
QString Qs(const char* cp1250);
QString Qs(const std::u16string& text);
std::string Cp(const QString& text);
std::u16string U16(const QString& text);

// The one line a run writes on stderr for the person or script running it:
// "odczyt: " and the text, line breaks made blanks, runs of blanks made one,
// cut to kNoteLineMax characters.
inline constexpr int kNoteLineMax = 400;
void NoteLine(const QString& text);
// The same for Windows-1250 text.
void NoteLine(const std::string& cp1250);
void NoteLine(const char* cp1250);

// Once an unattended run has been asked to stop (a signal), stderr takes one
// more line only: the end line, saying who stopped the work. What the work
// cut short would still say (a search that found nothing because it was
// stopped, a read that got no answer, the watchdog seeing the run end) is
// not true of the device. From StopNotes() on, NoteLine writes nothing.
void StopNotes();
// The end line: written once, also after StopNotes(), which it implies; a
// later end line is not written.
void NoteEndLine(const QString& text);
void NoteEndLine(const std::string& cp1250);

}  // namespace app
