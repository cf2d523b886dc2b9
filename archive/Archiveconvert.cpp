/*
 * Converts a whole archive directory on a worker thread. Each archive file is read through
 * ReadArchiveFile and decoded with dlz::Decode, and a file with no compressed stream is taken as
 * Mazovia print text recoded to Windows-1250. LayoutArchiveText then turns device print codes into
 * 40-column CR LF lines. ConvertArchiveToText writes one text file per archive file,
 * GatherArchiveJournal appends every journal after a leading 's' into one file, and
 * ConvertDailyData writes each day's text and its signed daily-report stream. Every loop checks
 * the abort flag before each file and reports only through optional callbacks.
 */
#include "archive/Archiveconvert.h"

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "archive/Archivefile.h"
#include "device/Dlz_decomp.h"
#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "device/Polish.h"
#include "jobs/Workfiles.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Documentlines.h"
#include "platform/WorkDir.h"

namespace fs = std::filesystem;

namespace {

// Length of the dashed rule that code 7 emits; text lines themselves are neither cut nor padded to
// it.
constexpr int kWidth = 40;
// Marks a field break inside a line that holds column fields; PlaceColumnFields splits the line on
// it when CR ends the line.
constexpr char kSeparator = '\x01';

constexpr const char* kSavedLine = "Zapisano plik:   ";
constexpr const char* kExistsLine = "Plik ju\xBF istnieje:   ";
constexpr const char* kFailedLine = "Nie zapisano pliku:   ";

// A zero or negative count adds nothing, so a position byte below 32 after code 8 gives no
// padding.
void Blanks(std::string& out, int n) {
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

}  // namespace

// Builds the current line in `line` until CR (13) appends it with CR LF. Bytes 0 to 6 and 12 are
// dropped. Code 7 appends a whole dashed rule at once, apart from `line`. Code 8 takes the next
// byte as a blank count (byte minus 32: '(' = 40 gives 8 blanks), but once a field code 9 to 11
// has been seen in the line it appends a separator instead. Text after the last CR is never
// appended to out.
std::string LayoutArchiveText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::string line;
  bool fields = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 6 || c == 12) continue;
    switch (c) {
      case 7:
        out.append(kWidth, '-');
        out += "\r\n";
        break;
      case 8:
        // An 8 that is the last byte has no argument and is dropped.
        if (i + 1 < text.size()) {
          ++i;
          if (fields) {
            line += kSeparator;
          } else {
            Blanks(line, static_cast<unsigned char>(text[i]) - 32);
          }
        }
        break;
      case 9:
      case 10:
      case 11:
        fields = true;
        break;
      case 13:
        // A line with fields is laid out by PlaceColumnFields, which appends it to out; `fields`
        // is reset so the next line starts plain.
        if (fields) {
          PlaceColumnFields(line, kSeparator, out);
        } else {
          out += line;
        }
        out += "\r\n";
        line.clear();
        fields = false;
        break;
      default:
        // Other bytes below 32 are device letters: RowOf finds their row in the Polish letter
        // table and the Windows-1250 column is appended; a byte with no row is dropped.
        if (c < 32) {
          const int row = polish::RowOf(c, polish::kDevice);
          if (row >= 0) line += static_cast<char>(polish::kLetterTable[static_cast<std::size_t>(row)][polish::kCp1250]);
        } else {
          line += static_cast<char>(c);
        }
        break;
    }
  }
  return out;
}

// Output is reset first, so a failed read leaves text empty and *raw false.
bool ReadArchiveJournal(const std::string& path, std::string& text, bool* raw) {
  text.clear();
  if (raw != nullptr) *raw = false;
  std::string bytes;
  if (!ReadArchiveFile(path, bytes)) return false;
  // A non-negative Decode result means a stream was found and text holds the decoded journal; a
  // negative one sends the same bytes down the plain-text path.
  if (dlz::Decode(bytes, text) >= 0) return true;
  // No compressed stream: the text as the module printed it.
  iBuffer plain;
  plain.Append(bytes);
  plain.MazoviaToCp1250();
  text.assign(plain.View());
  if (raw != nullptr) *raw = true;
  return true;
}

// Handles the files in the given order: read and decode, lay out, then replace
// textFolder/<stem>.txt whole. `written` stays -1 when either the read or the write fails, and
// onFile still gets the file's window index. An abort stops before the next file, so later files
// get no callback and are not counted as failures. The returned total sums only text that was
// written.
std::uint64_t ConvertArchiveToText(const std::string& directory,
                                   const std::vector<ArchiveFileRef>& files,
                                   const std::string& textFolder,
                                   const std::function<void(int index, std::int64_t textSize)>& onFile,
                                   const std::atomic<bool>* abort, int* failures) {
  std::uint64_t total = 0;
  int failed = 0;
  CreateDirectoryTree(textFolder);
  for (const ArchiveFileRef& file : files) {
    if (abort != nullptr && abort->load()) break;
    std::string journal;
    std::int64_t written = -1;
    if (ReadArchiveJournal((fs::path(directory) / file.fileName).string(), journal)) {
      const std::string text = LayoutArchiveText(journal);
      // stem drops only the last extension: "Z0007.ABC1234567890_2015-03-12.ej" gives
      // "Z0007.ABC1234567890_2015-03-12.txt".
      const std::string stem = fs::path(file.fileName).stem().string();
      if (platform::ReplaceFile(fs::path(textFolder) / (stem + ".txt"), text)) {
        written = static_cast<std::int64_t>(text.size());
        total += text.size();
      }
    }
    if (written < 0) ++failed;
    if (onFile) onFile(file.index, written);
  }
  if (failures != nullptr) *failures = failed;
  return total;
}

// Looks at one directory level only; an iteration error ends the loop and keeps the names found so
// far.
std::vector<std::string> ArchiveJournalFileNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    const std::string name = it->path().filename().string();
    // A name with '.' as its second character is skipped, and ".ej" may stand anywhere in the
    // name.
    if (name.empty() || name[0] == '.' || (name.size() > 1 && name[1] == '.')) continue;
    if (name.find(".ej") == std::string::npos) continue;
    names.push_back(name);
  }
  // Byte order sorts the four-digit file numbers numerically: "Z0007..." before "Z0010...".
  std::sort(names.begin(), names.end());
  return names;
}

// Truncates or creates path, writes 's', then appends each file's decoded text in name order. Any
// write, flush or close error returns false with the errno message. An abort only ends the loop,
// so the partial file is still flushed, closed and reported as true.
bool GatherArchiveJournal(const std::string& directory, const std::string& path,
                          const std::function<void(int done, int total)>& progress,
                          const std::atomic<bool>* abort, std::string* reason) {
  const std::vector<std::string> names = ArchiveJournalFileNames(directory);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // errno is passed in before fclose can change it; out is nulled before the close-failure call so
  // the file is not closed a second time.
  auto failed = [&](int err) {
    if (reason != nullptr) *reason = std::error_code(err, std::generic_category()).message();
    if (out != nullptr) std::fclose(out);
    return false;
  };
  if (out == nullptr) return failed(errno);
  if (std::fputc('s', out) == EOF) return failed(errno);
  const int total = static_cast<int>(names.size());
  for (int i = 0; i < total; ++i) {
    if (abort != nullptr && abort->load()) break;
    std::string text;
    // A file that cannot be read or decoded adds what was decoded, if anything.
    ReadArchiveJournal((fs::path(directory) / names[static_cast<std::size_t>(i)]).string(), text);
    // An empty text writes nothing, so unreadable files leave no trace in the output.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size())
      return failed(errno);
    if (progress) progress(i + 1, total);
  }
  if (std::fflush(out) != 0) return failed(errno);
  if (std::fclose(out) != 0) {
    out = nullptr;
    return failed(errno);
  }
  return true;
}

DailyDataOutcome ConvertDailyData(const std::string& directory, const WorkFilesType& workFiles,
                                  const std::function<void(const std::string& line)>& line,
                                  const std::function<void(int done, int total)>& progress,
                                  const std::atomic<bool>* abort) {
  DailyDataOutcome outcome;
  const fs::path doc = fs::path(directory) / "doc";
  const fs::path daily = fs::path(directory) / "dane_dobowe";
  CreateDirectoryTree(doc.string());
  CreateDirectoryTree(daily.string());
  auto say = [&line](const std::string& text) {
    if (line) line(text);
  };
  say("Konwersja i zapis danych dobowych do katalogu:");
  say(Utf8TextToCp1250(daily.string()));
  say(" ");

  const std::vector<std::string> names = ArchiveJournalFileNames(directory);
  std::error_code ec;

  const std::string stream = workFiles.Path(WorkFilesType::kDailyData).string();
  const std::string report = workFiles.Path(WorkFilesType::kDailyReport).string();
  std::vector<fs::path> made;
  int done = 0;
  for (const std::string& name : names) {
    if (abort != nullptr && abort->load()) break;
    ++done;
    std::string text;
    bool raw = false;
    if (!ReadArchiveJournal((fs::path(directory) / name).string(), text, &raw)) {
      ++outcome.failed;
    } else if (!raw) {
      // The closing printout (raw) holds no day's data.
      const fs::path dayFile = doc / (name.substr(0, name.rfind(".ej")) + ".txt");
      if (!platform::ReplaceFile(dayFile, text)) {
        ++outcome.failed;
      } else {
        made.push_back(dayFile);
        // A day whose last document is no signed daily report has no data.
        const journal::DaySignature day =
            text.find('\x0C') == std::string::npos ? journal::DaySignature{}
                                                    : journal::SignDay(text);
        if (!day.reportNumber.empty() && day.Signed()) {
          const std::string rdName = "RD_" + day.reportNumber + ".txt";
          const fs::path target = daily / rdName;
          // An error while testing for the file leaves exists false, and the write is tried.
          if (fs::exists(target, ec)) {
            ++outcome.existing;
            say(kExistsLine + rdName);
          } else if (platform::ReplaceFile(target, day.stream)) {
            ++outcome.written;
            say(kSavedLine + rdName);
          } else {
            ++outcome.failed;
            say(kFailedLine + rdName);
          }
        }
      }
    }
    if (progress) progress(done, static_cast<int>(names.size()));
  }
  say(" ");
  say("Zako\xF1" "czono konwesje i zapis danych dobowych.");
  // The work files are removed even when no day was signed; removal errors only set ec.
  for (const std::string& work : {stream, report, workFiles.Path(WorkFilesType::kCopyDecode).string()})
    fs::remove(work, ec);
  // The day texts in "doc" serve only this conversion: each one made is removed again, and the
  // folder stays.
  for (const fs::path& p : made) fs::remove(p, ec);
  return outcome;
}
