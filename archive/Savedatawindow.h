// Saving the lines of a data window (the main window's result list) into a
// folder: the CD staging folder above all. The results are the save and CD
// codes: 1 success, -812 to -800 a failure with its Polish text.
#pragma once

#include <string>
#include <vector>

namespace platform {
class UiWindow;
}

inline constexpr int kSaveOk = 1;
inline constexpr int kSaveNothingToSave = -812;
inline constexpr int kSaveDeclined = -811;
inline constexpr int kSaveNoRecorder = -810;
inline constexpr int kSaveBurnFailed = -809;
inline constexpr int kSaveNoDriveLetter = -808;
inline constexpr int kSaveNoWriter = -807;
inline constexpr int kSaveNoDrive = -806;
inline constexpr int kSaveNoFolder = -805;
inline constexpr int kSaveFileFailed = -804;
inline constexpr int kSaveNoDataWindow = -803;

// The caption under which the main window shows these texts.
inline constexpr const char* kCdCaption = "Obs\xB3uga zapisu na CD.";

// The text of a code (Windows-1250); "Nieokreślony błąd." for any other
// value. The text stays valid for the program's life.
const char* SaveErrorText(int code);

// Writes the lines (Windows-1250), each ended by CR LF, as the file at path
// (UTF-8), replacing it whole. False when it could not be written, with the
// system's reason in *reason when given; an existing file then stays.
bool SaveLinesToFile(const std::vector<std::string>& lines, const std::string& path,
                     std::string* reason = nullptr);

// The lines of the window's list "ListBox" (Windows-1250); false when the
// window has no such list.
bool DataWindowLines(platform::UiWindow* owner, std::vector<std::string>& lines);

// A file name from the user's or a job's text made safe below a folder:
// '\' and '/' separate sub-folders, every part loses what a file name may
// not hold, and empty, "." and ".." parts are dropped. UTF-8, '/'-separated;
// empty when nothing is left.
std::string SafeRelativeName(const std::string& name);

// Asks whether a staged file may be replaced (shownName: Windows-1250, as the
// question names it); true for Yes.
bool ConfirmReplaceStaged(const std::string& shownName);

// Saves the owner window's list as folder/fileName. driveFolder, when not
// empty, is where the recorder's disc shows its files: a file of the same
// name there is asked about too, since writing the disc again destroys it.
// Asks before replacing an existing file; creates the folder when missing.
int SaveDataWindowToFile(platform::UiWindow* owner, const std::string& folder,
                         const std::string& fileName, const std::string& driveFolder);

// Saves the lines (at least 5) as folder/fileName; the name may hold a
// sub-folder ("ABC1234567890\raport.txt"), created with its parents.
int SaveDataWindowToBurnArea(const std::vector<std::string>& lines, const std::string& folder,
                             const std::string& fileName, const std::string& driveFolder);
