// What the electronic-copy window does below its widgets: the reading of the
// module's status and Directory at each show, the state of the copy, the
// closing data of a closed copy and the rates of its last day, and the range
// picking by clicks in its list. The window's and the main window's controls
// are reached through platform::UiWindow, so the show runs off the
// user-interface thread and its field writes arrive there in order.
//
// Texts are Windows-1250.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/Jobrecord.h"
#include "tools/Dirinterpreter.h"

namespace platform {
class UiWindow;
}

namespace copyform {

inline constexpr char kCaption[] =
    "Prezentacja zawarto\x9C"
    "ci Kopii Elektronicznej";
inline constexpr char kListBox[] = "ListBox";
inline constexpr char kEFlashCapacity[] = "EFlashCapacity";
inline constexpr char kEInvalidBlocks[] = "EInvalidBlocks";
inline constexpr char kEFreeSpace[] = "EFreeSpace";
inline constexpr char kEOcupancy[] = "EOcupancy";
inline constexpr char kLabel5[] = "Label5";

inline constexpr char kUninitialised[] = "Kopia niezainicjowana";
inline constexpr char kOpen[] = "Kopia otwarta";
inline constexpr char kClosed[] = "Kopia zamkni\xEAta";
inline constexpr char kClean[] = "Kopia czysta";

// What the show takes of the program when it starts.
struct ShowSetup {
  // The speed of the main window's printer port (the module is read through
  // the printer when the record's `viaPrinter` is set).
  int printerSpeed = 9600;
  // The USB revision of the record's port (0: none known).
  int usbRevision = 0;
};

// The copy window's text of the module's memory figures.
struct CapacityTexts {
  std::string flashCapacity, invalidBlocks, freeSpace, occupied, label5;
};
// The capacity figures as the window shows them; the program's own part
// never shows below 0.
CapacityTexts FormatCapacity(const DirInterpreterClass& figures);

// The reading sequence of one show. Runs with the record's busy flag held;
// every wait ends on the calling thread's abort. `lines` receives the lines
// left in the list.
void RunCopyShow(PrinterRDORepType& job, platform::UiWindow& mainWindow,
                 platform::UiWindow& copyWindow, DirInterpreter& parser, const ShowSetup& setup,
                 std::vector<std::string>& lines);

// The closing date, time and signature from job 51's lines (Windows-1250):
// the first with "ZAMKNIĘCIA" and the date and time, the second the
// signature. Nothing changes without that word.
void TakeClosingData(PrinterRDORepType& job, const std::vector<std::string>& rows);

// Range picking in the main window's range fields.
// A click on a line: parsed, it becomes one end of the range; false when it
// does not parse (nothing changes).
bool SelectLine(platform::UiWindow& mainWindow, DirInterpreter& parser, const std::string& line);
// A double click: the entry of the clicked line becomes both ends, and the
// signature window's report and file numbers; nothing for a line that did
// not parse.
bool PickBothEnds(platform::UiWindow& mainWindow, platform::UiWindow* signatureWindow,
                  DirInterpreter& parser, const std::string& line);
// A run of lines selected with the keys: its first line is the "from" end
// and its last the "to" end, each when it parses.
void PickRun(platform::UiWindow& mainWindow, const std::string& first, const std::string& last);

}  // namespace copyform
