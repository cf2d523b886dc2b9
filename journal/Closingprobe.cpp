/*
 * Reports whether "DATA I CZAS ZAMKNI" starts at one of a file's first 81 positions; an unopenable
 * file gives false.
 */
#include <cstdio>
#include <cstring>

#include "journal/Convertcodepagesk.h"

namespace journal {

bool ConvertCodePage_SK::DetectCopyClosing(const std::string& path) const {
  static constexpr char kKey[] = "DATA I CZAS ZAMKNI";
  static constexpr std::size_t kKeyLength = sizeof kKey - 1;
  static constexpr std::size_t kLastStart = 80;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // 98 bytes: the last start, 80, plus the key's 18 bytes; a short file reads fewer, and n bounds
  // the search.
  char head[kLastStart + kKeyLength] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  for (std::size_t at = 0; at + kKeyLength <= n && at <= kLastStart; ++at) {
    if (std::memcmp(head + at, kKey, kKeyLength) == 0) return true;
  }
  return false;
}

}  // namespace journal
