// Writing a file that holds the user's data: the new content goes to a
// temporary file beside the target, is flushed to the disk and renamed over
// the target, so a failure leaves the old file (or none), never half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes. False on any failure (no room, no
// permission, a short write, a missing folder), with the system's reason
// ("No space left on device") in *reason when given; the temporary file is
// removed then.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes,
                        std::string* reason = nullptr);

}  // namespace platform
