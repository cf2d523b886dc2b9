// CharBufClass: the program's one store of decoded journal text, filled by the
// electronic-copy worker and the archive engine and read afterwards by the
// period report and the tool windows (never at the same time).
//
// It holds up to 150,000 lines of at most 49 characters each (50-byte rows,
// always NUL-terminated) and a raw-text buffer for an archive file that is no
// compressed stream, with a flag that says the raw text is set.
#pragma once

#include <cstddef>
#include <string_view>

#include "device/Ibuffer.h"

class CharBufClass {
 public:
  static constexpr int kMaxLines = 150000;
  static constexpr int kRowSize = 50;  // 49 characters and the NUL

  // All rows zero, no lines, raw text empty, flag 0.
  CharBufClass();
  ~CharBufClass();
  CharBufClass(const CharBufClass&) = delete;
  CharBufClass& operator=(const CharBufClass&) = delete;

  // Before a job fills the store: rows zeroed, no lines, the reserved word
  // and the raw-text flag 0, the raw text emptied.
  void Reset();

  // Copies at most 49 bytes of the line (up to a NUL in it) into the next row
  // and counts it. False, and nothing stored, once 150,000 lines are held.
  bool AddLine(std::string_view line);

  int Count() const { return count_; }
  bool Full() const { return count_ >= kMaxLines; }
  // Row i as a C string for 0 <= i < Count(), else an empty text.
  const char* Line(int i) const;

  iBuffer& RawText() { return rawText_; }
  const iBuffer& RawText() const { return rawText_; }
  int RawTextFlag() const { return rawTextFlag_; }
  void SetRawTextFlag(int flag) { rawTextFlag_ = flag; }

  int Reserved() const { return reserved_; }

 private:
  char* rows_;  // kMaxLines * kRowSize bytes
  char empty_[2] = {0, 0};
  int count_ = 0;
  int reserved_ = 0;
  iBuffer rawText_;
  int rawTextFlag_ = 0;
};

// The one line store of the program.
CharBufClass& GlobalCharBuf();
