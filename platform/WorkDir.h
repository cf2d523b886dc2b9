// The program's work directory: where the fixed work files, the paper-length
// parameters, the logs, the CD staging area and the port links live.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// $ODCZYT_HOME, else ~/.local/share/odczyt; created (mode 0700) on first use.
std::filesystem::path WorkDirectory();

// Why files cannot be written in the work directory ("Not a directory",
// "Read-only file system", ...); empty when a file can be made there. Tries
// it with a file of its own, removed at once.
std::string WorkDirectoryProblem();

// Points the work directory elsewhere (tests); an empty path returns to the
// environment's choice.
void SetWorkDirectoryOverride(const std::filesystem::path& dir);

// The folder for the user's own output files where no folder is named (an
// output file chosen without one, the proposed name of a reading): the
// program sets it at start to the user's documents folder. Unset: the home
// folder ($HOME), else the work directory. Tests point it at a folder of
// their own; an empty path returns to the default.
std::filesystem::path UserFilesDirectory();
void SetUserFilesDirectory(const std::filesystem::path& dir);

// Turns a Windows-style name of a fixed file in the root of drive C:
// ("C:\\RO_File_1.txt", "C:\\KMParameter.txt") into its path in the work
// directory. Sub-folders after the drive ("C:\\a\\b.txt") are kept.
std::filesystem::path WorkFile(const std::string& windowsName);
// The same below another root.
std::filesystem::path WorkFileUnder(const std::filesystem::path& root,
                                    const std::string& windowsName);

// A folder below the work directory ("log", "cd", "ports"), created on use.
std::filesystem::path WorkSubdirectory(const std::string& name);

// Replaces the file with the bytes so that a crash leaves the old file or the
// new one, never half of one: written to a temporary name in the same folder,
// flushed to the disk and renamed over the path. A new file gets the
// permissions the user's umask gives, a replaced one keeps its own. False when
// any step failed (no room, no permission, a short write, a missing folder),
// with the system's reason ("No space left on device") in *reason when
// given and its errno in *error; the temporary file is then removed and the
// old file stays.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 std::string* reason = nullptr, int* error = nullptr);

// Takes the new file's bytes piece by piece; false once a piece could not be
// written, after which the filler should hand over no more.
using ByteSink = std::function<bool(std::string_view piece)>;
// Replaces the file as ReplaceFile does, with the bytes the filler hands to
// the sink, so that a large file never has to be held whole. The filler
// returns 0 when it handed over everything, else the errno of its own
// failure (a source that cannot be read): the old file then stays, with that
// failure's reason.
bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<int(const ByteSink& sink)>& fill,
                     std::string* reason = nullptr, int* error = nullptr);

// For tests: while set, the writes of a replacement fail with the errno the
// function gives for the target path (0: they go on), as a full or failing
// disk makes them fail. An empty function ends it.
void SetReplaceFileFault(std::function<int(const std::filesystem::path& path)> fault);

}  // namespace platform
