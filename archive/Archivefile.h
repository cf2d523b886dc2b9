// Reading an archive file whole, within a bound. An archive file holds one
// file of the module's journal: one day of print, compressed. The text the
// program keeps of one file is at most 150,000 lines of 50 bytes (7.5 MB),
// and a compressed stream never takes more than four bytes per byte of text,
// so no journal file the program can use comes near 30 MB. A file above the
// bound (64 MiB) is no journal file: it is never read, and counts as an
// unreadable file everywhere an archive file is read.
#pragma once

#include <cstdint>
#include <string>

class iBuffer;

inline constexpr std::int64_t kArchiveFileLimitDefault = std::int64_t{64} << 20;

// The bound in bytes.
std::int64_t ArchiveFileLimit();
// Sets the bound (for tests); 0 or less restores the default.
void SetArchiveFileLimit(std::int64_t bytes);

// Reads the whole file. False, with nothing kept, when the file is missing,
// no regular file, unreadable or larger than the bound (checked before a
// byte is read, and again while reading a file that grows).
bool ReadArchiveFile(const std::string& path, std::string& bytes);
bool ReadArchiveFile(const std::string& path, iBuffer& bytes);
