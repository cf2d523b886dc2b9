// Small shared helpers: lenient number parsing of texts typed by the user or
// read from devices, text conversions between Windows-1250 and UTF-16, file
// sizes and directory creation. None keeps state; none throws for bad text;
// none depends on the locale.
//
// Text types: std::string / std::string_view hold 8-bit text (Windows-1250,
// or UTF-8 for file names); std::u16string_view holds the window layer's
// UTF-16 text (QString::toStdU16String()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// ---- Numbers -----------------------------------------------------------------

// Leading blanks are skipped, then one '-' or '+' may follow, then decimal
// digits are taken up to the first other character. 0 when no digit follows
// the sign ("+-5" is 0). Values beyond 64 bits stop at the limits.
std::int64_t ParseInt64Lenient(std::u16string_view text);
std::int64_t ParseInt64Lenient(const wchar_t* text);
// 8-bit text held in a string: the same rule.
std::int64_t ParseInt64Lenient(std::string_view text);
// A C string (device fields): any mix of '-', '+' and blanks before the
// first digit is skipped, and any '-' among them makes the value negative
// ("- -5" and "-+5" are -5); then digits up to the first other character.
// Null gives 0.
std::int64_t ParseInt64Lenient(const char* text);

// The number at the start of the text: digits, '+', '-', 'E', 'e' are kept
// and '.' and ',' both count as the decimal point, up to the first other
// character or 199 characters; the value is that of the longest prefix of
// this that forms a number ("12.50 PLN" and "12,50EUR" are 12.5, "1,2,3" is
// 1.2, "1e3" is 1000). 0.0 when no number starts the text ("-", "", " 5").
// Never throws. Too large a value gives plus or minus infinity, too small 0.
double ParseFloatLenient(std::u16string_view text);
double ParseFloatLenient(std::string_view text);
double ParseFloatLenient(const char* text);
double ParseFloatLenient(const wchar_t* text);

// True when the text is not empty and every character is 0..9.
bool IsAllDigits(std::u16string_view text);
bool IsAllDigits(std::string_view text);
bool IsAllDigits(const char* text);

// Bytes before the NUL; 0 for null.
int TextLength(const char* text);

// ---- Text conversions (Polish letter table) -----------------------------------

// Every byte to its UTF-16 character (Cp1250ToUnicode); same length.
std::u16string Cp1250TextToUnicode(std::string_view text);
// Every character below U+2000 to its Windows-1250 byte (UnicodeToCp1250);
// characters from U+2000 up are dropped.
std::string UnicodeTextToCp1250(std::u16string_view text);
// UTF-8 text (file names) to Windows-1250 the same way; a malformed byte
// becomes '?'.
std::string Utf8TextToCp1250(std::string_view text);

// Appends the UTF-8 form of one character (U+FFFD for a surrogate or a value
// beyond U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// ---- Files and directories ------------------------------------------------------

// Size in bytes of the ordinary file at exactly this path (no patterns), or
// -1 when there is none (missing, a directory, or not reachable), so a
// missing file is told apart from an empty one (0).
std::int64_t FileSizeOf(const std::string& path);
std::int64_t FileSizeOf(const char* path);

// The file-system path of a path as the program's texts give it: '\' and
// '/' both separate components, and a path starting with a drive ("C:\a")
// lives in the work directory.
std::filesystem::path NativePath(std::string_view path);

// Creates every missing directory of the path and returns true when the
// whole path is a directory afterwards. Both '\' and '/' separate
// components; a trailing separator is ignored. A path starting with a drive
// ("C:\a\b") lives in the work directory, like every "C:\" file of the
// program; a path starting with two separators keeps them. UTF-8 file names.
bool CreateDirectoryTree(std::string_view path);
bool CreateDirectoryTree(std::u16string_view path);
bool CreateDirectoryTree(const char* path);
