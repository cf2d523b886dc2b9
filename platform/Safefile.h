// Files that hold the user's data are replaced whole: the new content goes to
// a temporary file in the same folder, is flushed to the disk and renamed
// over the final name. A crash leaves either the old file or the new one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes bytes as the file at path. False when any step fails (reason, when
// given, receives the system's text); the file at path is then as before and
// no temporary file is left.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::string* reason = nullptr);

// The temporary name ReplaceFileContents writes before the rename.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& path);

}  // namespace platform
