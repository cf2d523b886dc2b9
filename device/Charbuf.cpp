#include "device/Charbuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

CharBufClass::CharBufClass()
    // calloc leaves the 7.5 MB of rows to the system's zero pages until used.
    : rows_(static_cast<char*>(std::calloc(kMaxLines, kRowSize))) {
  if (!rows_) throw std::bad_alloc();
}

CharBufClass::~CharBufClass() { std::free(rows_); }

void CharBufClass::Reset() {
  // Rows beyond the count were never written since the last reset.
  std::memset(rows_, 0, static_cast<std::size_t>(count_) * kRowSize);
  count_ = 0;
  reserved_ = 0;
  rawTextFlag_ = 0;
  rawText_.Clear();
}

bool CharBufClass::AddLine(std::string_view line) {
  if (count_ >= kMaxLines) return false;
  char* row = rows_ + static_cast<std::size_t>(count_) * kRowSize;
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  const std::size_t n = std::min<std::size_t>(line.size(), kRowSize - 1);
  if (n > 0) std::memcpy(row, line.data(), n);
  std::memset(row + n, 0, kRowSize - n);
  ++count_;
  return true;
}

const char* CharBufClass::Line(int i) const {
  if (i < 0 || i >= count_) return empty_;
  return rows_ + static_cast<std::size_t>(i) * kRowSize;
}

CharBufClass& GlobalCharBuf() {
  static CharBufClass store;
  return store;
}
