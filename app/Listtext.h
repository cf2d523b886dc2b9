// The result list as a text file: the encodings the list is saved in, and
// the reading of a text file back into lines. Plain code, no windows.
// Lines are Windows-1250 bytes, as everywhere inside the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The encodings of the save dialog, in its order.
enum class ListEncoding { Ansi, Ascii, Unicode, BigEndianUnicode, Utf8, Utf7, Mazovia };
inline constexpr int kListEncodings = 7;

// "ANSI", "ASCII", "Unicode", "Big Endian Unicode", "UTF-8", "UTF-7", "Mazovia".
const char* ListEncodingName(ListEncoding e);

// The lines as one file's bytes, each line followed by CR LF:
//   Ansi: Windows-1250 as it is; Ascii: every byte above 0x7F as '?';
//   Unicode / BigEndianUnicode: UTF-16 little / big endian after its byte
//   order mark; Utf8: UTF-8 after its mark; Utf7: UTF-7 (no mark);
//   Mazovia: the Polish letters, Windows-1250 or device codes, as Mazovia
//   letters (the line ends and layout bytes are not expanded here; see
//   SaveListFile).
std::string EncodeListText(const std::vector<std::string>& lines, ListEncoding e);

// A file's bytes as lines. A byte order mark of UTF-8, UTF-16 little or big
// endian selects that encoding; a 7-bit file whose encoded runs hold Polish
// letters is UTF-7; any other file is 8-bit text whose coding (Windows-1250,
// Mazovia, CP852, ISO-8859-2 or device codes) is found from its Polish
// letters. Lines end at CR LF, LF or CR; a last line end makes no
// empty line.
std::vector<std::string> DecodeListFile(std::string_view bytes);

// Saves the lines at path in the encoding, through a temporary file that
// replaces the target only when everything was written. Mazovia goes through
// the print-file conversion (layout bytes expanded) in the work directory.
// False with the system's reason in *reason when anything failed.
bool SaveListFile(const std::string& path, const std::vector<std::string>& lines, ListEncoding e,
                  std::string* reason);

}  // namespace app
