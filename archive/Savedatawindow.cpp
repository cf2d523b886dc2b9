/*
 * Saves a list of text lines into a target folder and returns the save codes whose texts
 * SaveErrorText gives. It first makes the requested name safe, then creates the parent folders. It
 * asks before replacing a staged file or a file of the same name on the recorder's disc.
 * SaveDataWindowToFile reads the lines from the window's list itself, while
 * SaveDataWindowToBurnArea takes them from the caller. Both go through SafeRelativeName,
 * PrepareTarget and SaveLinesToFile in that order.
 */
#include "archive/Savedatawindow.h"

#include <filesystem>
#include <system_error>

#include "archive/Archivereport.h"
#include "device/Helpers.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "platform/WorkDir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOverwriteCaption = "Ostrze\xBF" "enie o nadpisaniu pliku.";
// The questions are Windows-1250 text; the name or path is appended to their end.
constexpr const char* kOverwriteStaged =
    "W buforze jest ju\xBF taki plik. Czy jeste\x9C pewny zapisu?\nKontunuacja i zniszczy star\xB9 zawarto\x9C\xE6 pliku.\n";
// The disc question of a plain save (its misspelt word as the program always
// showed it) and of a save into a staging sub-folder.
constexpr const char* kOverwriteDiscPlain =
    "Czy jeste\x9C pewny zapisu?\nKontunuacja i realizacja zapisu w nowej sesji zniszczy zawarto\x9C\xE6 pliku i\\lub CD.\nMo\xBF" "e r\xF3wnie\xBF zdestabilizowa\xE6 prac\xEA systemu poprzez wy\xB3\xB9" "czenie programu Explorer.\nW tym ostatnim przypadku radzimy nacisn\xB9\xE6 <ctrl><alt><del>, przej\x9C\xE6 do\nManagera Zada\xF1, p\xF3\xBFniej nacisn\xB9\xE6 Nowe Zadanie i wpisa\xE6 s\xB3owo eksplorer.\nSpowoduje to ponowne uruchomienie programu obs\xB3uguj\xB9" "cego okna.\n\nplik:";
constexpr const char* kOverwriteDiscFolder =
    "Czy jeste\x9C pewny zapisu?\nKontunuacja i realizacja zapisu w nowej sesji zniszczy zawarto\x9C\xE6 pliku i\\lub CD.\nMo\xBF" "e r\xF3wnie\xBF zdestabilizowa\xE6 prac\xEA systemu poprzez wy\xB3\xB9" "czenie programu Explorer.\nW tym ostatnim przypadku radzimy nacisn\xB9\xE6 <ctrl><alt><del>, przej\x9C\xE6 do\nManagera Zada\xF1, p\xF3\xBFniej nacisn\xB9\xE6 Nowe Zadanie i wpisa\xE6 s\xB3owo eksplorer.\nSpowoduje to ponowne uruchomienie programu obs\xB3uguj\xB9" "cego okna.\n\nplik:";

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Every overwrite question is shown under the same caption; the result is true for Yes.
bool Ask(const std::string& text) {
  return platform::Prompt().Question(text, kOverwriteCaption);
}

// The two questions before a save, the folder made; kSaveOk when the save
// may go ahead.
int PrepareTarget(const fs::path& target, const std::string& shownName,
                  const std::string& driveFolder, const std::string& relative,
                  const char* discQuestion) {
  // The folder is made before any question, so a declined save can still leave the new folder
  // behind.
  if (!CreateDirectoryTree(target.parent_path().string())) return kSaveNoFolder;
  // The staged copy is asked about first; the disc is checked only when that passes.
  if (Exists(target) && !ConfirmReplaceStaged(shownName)) return kSaveDeclined;
  if (!driveFolder.empty()) {
    const fs::path onDisc = fs::path(driveFolder) / relative;
    // The disc path is converted to Windows-1250 so it matches the question's encoding.
    if (Exists(onDisc) && !Ask(discQuestion + Utf8TextToCp1250(onDisc.string())))
      return kSaveDeclined;
  }
  return kSaveOk;
}

}  // namespace

bool ConfirmReplaceStaged(const std::string& shownName) {
  return Ask(kOverwriteStaged + shownName);
}

const char* SaveErrorText(int code) {
  switch (code) {
    case -812: return "Okno z danymi nie zawiera nic do zapisania.";
    case -811: return "Zapis zosta\xB3 zaniechany.";
    case -810: return "Zapis niemo\xBFliwy. Brak nap\xEA" "du lub p\xB3ytki.";
    case -809: return "Nie mo\xBFna wypali\xE6 p\xB3ytki.";
    case -808:
      return "Przyczyn\xB9 mo\xBF" "e by\xE6:\n1. Niew\xB3\xB9" "czona opcja zapisu dla danego CD we w\xB3" "a\x9C" "ciwo\x9C" "ciach nap\xEA" "du\n2. Przej\xEA" "cie nagrywarki przez inny program w komputerze.\n3. Brak nap\xEA" "du CDRW.";
    case -807:
      return "Nie mo\xBFna uzyska\xE6 od systemu parametr\xF3w dzia\xB3" "ania.\nPrzyczyn\xB9  mo\xBF" "e byc brak nap\xEA" "du, p\xB3yty CD lub drajwer zaj\xEAty przez inny program.";
    case -806: return "Brak nap\xEA" "du CDRW w systemie.";
    case -805:
      return "Brak mozliwo\x9C" "ci otrzymania \x9C" "cie\xBFki roboczej.\nPrzyczyn\xB9 jest brak us\xB3ugi w systemie.\nZapis nie b\xEA" "dzie dzia\xB3" "a\xB3 w Windows 2000, 98, 95, ME i NT.\n\xAF" "aden wcze\x9Cniejszy System od Windows XP (SP 2) nie obs\xB3uguje zapisu na CD.";
    case -804: return "Nie mo\xBFna otworzy\xE6 pliku.";
    case -803: return "Brak komponentu RichEdit.";
    case -802: return "Brak komponentu z numerem fiskalnym.";
    case -801: return "Brak komponentu z ko\xF1" "cem zakresu.";
    case -800: return "Brak komponentu z pocz\xB9tkiem zakresu.";
    // Any code outside -812 to -800 gets this general text.
    default: return "Nieokre\x9Clony b\xB3\xB9" "d.";
  }
}

bool SaveLinesToFile(const std::vector<std::string>& lines, const std::string& path,
                     std::string* reason) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    // Every line ends in CR LF, the last one included; an empty list writes an empty file.
    bytes += "\r\n";
  }
  return platform::ReplaceFile(path, bytes, reason);
}

bool DataWindowLines(platform::UiWindow* owner, std::vector<std::string>& lines) {
  // Cleared first, so a false result leaves the vector empty.
  lines.clear();
  if (owner == nullptr || !owner->HasControl("ListBox")) return false;
  for (const std::u16string& row : owner->ListRows("ListBox"))
    lines.push_back(UnicodeTextToCp1250(row));
  return true;
}

std::string SafeRelativeName(const std::string& name) {
  std::string out;
  std::size_t start = 0;
  // Using <= also handles the part after the last separator, or the whole name when there is none.
  // For "\dir\\f" the parts are "", "dir", "" and "f": the empty parts are dropped and the others
  // are joined with single '/'.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = FileNameSafe(name.substr(start, end - start));
    if (!part.empty() && part != "." && part != "..") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

int SaveDataWindowToFile(platform::UiWindow* owner, const std::string& folder,
                         const std::string& fileName, const std::string& driveFolder) {
  std::vector<std::string> lines;
  // A window without the list fails before the empty check, so the two cases get different codes.
  if (!DataWindowLines(owner, lines)) return kSaveNoDataWindow;
  if (lines.empty()) return kSaveNothingToSave;
  const std::string relative = SafeRelativeName(fileName);
  // A name that reduces to nothing counts as a file failure.
  if (relative.empty()) return kSaveFileFailed;
  const fs::path target = fs::path(folder) / relative;
  // The staged question shows the relative name after a backslash.
  const int ready = PrepareTarget(target, "\\" + Utf8TextToCp1250(relative), driveFolder,
                                  relative, kOverwriteDiscPlain);
  if (ready != kSaveOk) return ready;
  return SaveLinesToFile(lines, target.string()) ? kSaveOk : kSaveFileFailed;
}

int SaveDataWindowToBurnArea(const std::vector<std::string>& lines, const std::string& folder,
                             const std::string& fileName, const std::string& driveFolder) {
  // Fewer than five lines count as nothing to save; for example, four lines give -812.
  if (lines.size() < 5) return kSaveNothingToSave;
  const std::string relative = SafeRelativeName(fileName);
  if (relative.empty()) return kSaveFileFailed;
  const fs::path target = fs::path(folder) / relative;
  // Here the staged question shows the full target path.
  const int ready = PrepareTarget(target, Utf8TextToCp1250(target.string()), driveFolder,
                                  relative, kOverwriteDiscFolder);
  if (ready != kSaveOk) return ready;
  return SaveLinesToFile(lines, target.string()) ? kSaveOk : kSaveFileFailed;
}
