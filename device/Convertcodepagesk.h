// ConvertCodePage_SK: the stateless class of file-level text tools. Each unit
// that uses it keeps its own static instance; no member keeps anything in the
// object, so workers and the window thread may call it at the same time.
//
// This class holds the letter and print-file conversions and SHA-1. The
// tools of the higher layers extend it under the same name in their own
// namespace, so that the arrows between the libraries point down: the journal
// text tools are journal::ConvertCodePage_SK (journal/Convertcodepagesk.h).
#pragma once

#include <cstdint>
#include <string>

class ConvertCodePage_SK {
 public:
  // --- Letters and print files (device/Convertcodepagesk.cpp) ---

  // One letter between the codings 0 device code, 1 Mazovia, 2 Windows-1250,
  // 3 ISO-8859-2. 0 gives 0; a byte that is no letter of `from` is returned
  // unchanged.
  char ConvertPolishChar(char c, int from, int to) const;

  // Saves device print text as a PC text file. lineEnd: 0 LF, 1 CR, 2 CR LF.
  // target: 0 device codes, 1 Mazovia, 2 Windows-1250, 3 ISO-8859-2, 4 UTF-8.
  // Paths are UTF-8 file names. False when the source is missing or empty, or
  // the destination cannot be written.
  bool ConvertPrintFile(const std::string& source, const std::string& destination, int lineEnd,
                        int target) const;

  // --- SHA-1 (device/Sha1.cpp) ---

  // The SHA-1 digest of the whole file as 40 lower-case hex digits; "-" when
  // the file cannot be read (never equal to a digest).
  std::string Sha1OfFile(const std::string& path) const;

  // The SHA-1 compression function: one 64-byte block into the five state
  // words.
  void Sha1Block(const unsigned char block[64], std::uint32_t state[5]) const;
};
