// The archive window's conversions of a whole archive directory: every file
// as 40-column text, and every day's data in the byte form the device signs
// ("dane_dobowe/RD_<number>.txt"). They run on a worker: what they need of
// the window is copied in, and they report through callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/Documentlines.h"

class WorkFilesType;

// The placing of column fields is the rendering's (journal/Documentlines.h).
using journal::PlaceColumnFields;

// Lays device print text out as 40-column lines, each ended by CR LF.
std::string LayoutArchiveText(std::string_view printText);

// The journal text of an archive file: its compressed stream decoded, or,
// when the decoder finds no compressed stream (the copy's closing
// printout), the bytes as read from Mazovia to Windows-1250 (*raw set).
// False when the file cannot be read.
bool ReadArchiveJournal(const std::string& path, std::string& text, bool* raw = nullptr);

// One archive file as the conversions take it.
struct ArchiveFileRef {
  std::string fileName;  // as on disk (UTF-8)
  int index = 0;         // its index in the window's list
};

// "Konwertuj na tekst": every file to textFolder/<name without extension>.txt.
// onFile(index, textSize) follows each file (textSize -1: not written).
// Returns the total size of the text written; *failures counts the files
// that could not be read or written.
std::uint64_t ConvertArchiveToText(const std::string& directory,
                                   const std::vector<ArchiveFileRef>& files,
                                   const std::string& textFolder,
                                   const std::function<void(int index, std::int64_t textSize)>& onFile,
                                   const std::atomic<bool>* abort, int* failures);

// The archive's journal files as "Konwertuj dane dobowe" takes them: names
// that start with neither "." nor "?." and hold ".ej", sorted.
std::vector<std::string> ArchiveJournalFileNames(const std::string& directory);

// The paper count's journal text of an archive: the file at path made anew
// with one byte 's', then the journal text of every journal file appended;
// progress(done, total) after each. A file that cannot be read or decoded
// adds what was decoded. False, with the system's reason, when the output
// cannot be written.
bool GatherArchiveJournal(const std::string& directory, const std::string& path,
                          const std::function<void(int done, int total)>& progress,
                          const std::atomic<bool>* abort, std::string* reason);

// Outcome of "Konwertuj dane dobowe".
struct DailyDataOutcome {
  int written = 0;   // RD files written
  int existing = 0;  // RD files already there, left as they were
  int failed = 0;    // files that could not be read, decoded or written
};

// "Konwertuj dane dobowe": every "*.ej" file of the directory is decoded
// into its folder "doc", and the last document of each day that is a signed
// daily report goes, in the signed byte form, to "dane_dobowe/RD_<number>.txt".
// line receives the list lines (Windows-1250); progress(done, total) follows
// each file. The work files are those of workFiles; the caller holds the
// job record for them.
DailyDataOutcome ConvertDailyData(const std::string& directory, const WorkFilesType& workFiles,
                                  const std::function<void(const std::string& line)>& line,
                                  const std::function<void(int done, int total)>& progress,
                                  const std::atomic<bool>* abort);
