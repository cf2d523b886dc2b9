// iBuffer: the growable byte buffer of the program. Device replies are
// received into it, frames and commands are built in it, files are read into
// it and written from it, and replies are parsed out of it field by field.
//
// It holds arbitrary bytes (NUL included) and always keeps a NUL byte at index
// Length(), so Data() can be handed to anything that wants a C string. Text in
// it is Windows-1250 unless a member says otherwise.
//
// Sizes are kept in size_t; the int-based members clamp or reject values that
// do not fit. A buffer larger than kMaxLength bytes is refused with
// std::length_error (as an allocation failure would be).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class iBuffer {
 public:
  // The largest length a buffer may reach (so Length() always fits an int).
  static constexpr std::size_t kMaxLength = 0x7FFFFF00u;

  // ---- Construction -------------------------------------------------------

  // Empty: length 0, capacity 100.
  iBuffer();
  // A copy of the C string (null: empty); capacity twice its length, at
  // least 100.
  iBuffer(const char* text);  // NOLINT(google-explicit-constructor): used as a value
  // Wide text converted letter by letter to Windows-1250 (UnicodeToCp1250);
  // characters from U+2000 up are dropped.
  explicit iBuffer(const wchar_t* text);
  explicit iBuffer(const char16_t* text);
  // One byte.
  explicit iBuffer(char c);
  // Same content and capacity; the float format and formatted results are not
  // copied.
  iBuffer(const iBuffer& other);
  virtual ~iBuffer();

  // Body of the narrow and wide constructors: clears the float format and the
  // formatted results and takes the text as the content.
  void Init(const char* text);
  void Init(const wchar_t* text);

  // ---- Size and access ----------------------------------------------------

  int Length() const { return static_cast<int>(length_); }
  std::size_t Size() const { return length_; }
  bool Empty() const { return length_ == 0; }
  int Capacity() const { return static_cast<int>(capacity_); }
  // Bytes before the first NUL, at most Length().
  int LengthToNul() const;
  // The data pointer; valid until the next member that grows, assigns or
  // destroys the buffer. Data()[Length()] is always NUL.
  char* Data() { return data_; }
  const char* Data() const { return data_; }
  // The content as a view (NULs included).
  std::string_view View() const { return std::string_view(data_, length_); }
  std::string ToString() const { return std::string(data_, length_); }
  // The byte at i for 0 <= i <= Length() (the NUL at Length()), 0 otherwise.
  char CharAt(int i) const;
  // The last byte, 0 when empty.
  char LastChar() const;
  // Capacity - Length().
  int FreeSpace() const;
  // For a writer that fills the area itself (the journal decompressor): room
  // for n bytes in all and the NUL, the first Length() bytes kept, the rest
  // left as it is (not cleared). Throws std::length_error beyond kMaxLength.
  char* ReserveArea(std::size_t n);
  // The length becomes n (at most Capacity() - 1); the NUL is written at n.
  void SetLength(std::size_t n);
  // Grows for n + n/5 further bytes; returns FreeSpace(). n <= 0 grows nothing.
  int Reserve(int n);
  // Start of the n-th NUL-separated segment: n < 1 gives the start of the
  // data, otherwise the byte after the n-th NUL. Beyond the last segment: the
  // terminating NUL at Length().
  const char* NthString(int n) const;

  // ---- Editing ------------------------------------------------------------

  // Appends the C string without its NUL; null appends nothing.
  void Append(const char* s);
  // Appends other's bytes, NULs included (other may be this buffer).
  void Append(const iBuffer& other);
  // Appends the bytes of the view, NULs included.
  void Append(std::string_view s);
  // Appends n bytes (n <= 0 or p null: nothing).
  void AppendBytes(const void* p, int n);
  // Appends one byte; a NUL byte counts in the length.
  void AppendChar(char c);
  // Appends the string, then CR LF.
  void AppendLine(const char* s);
  // Appends wide text converted to Windows-1250 with UnicodeToCp1250 (every
  // character, those from U+2000 up as their low byte). Display text only.
  void AppendWide(const wchar_t* s);
  void AppendWide(const char16_t* s);
  // Inserts other's bytes before the data (other may be this buffer).
  void Prepend(const iBuffer& other);
  // Removes count bytes from start (clipped at the end). count < 1 or an empty
  // buffer: nothing, true. start < 0 or start > Length(): nothing, false.
  bool Erase(int start, int count);
  // Removes every byte equal to c.
  void RemoveChar(char c);
  // Replaces every byte equal to from by to; returns the number replaced.
  int Replace(char from, char to);
  // Number of bytes equal to c.
  int Count(char c) const;
  // a..z to A..Z; other bytes unchanged (independent of the locale).
  void ToUpper();
  // Zeroes the whole area, length 0, drops the formatted results. Capacity,
  // float format and last delimiter stay.
  void Clear();

  // ---- Assignment and operators --------------------------------------------

  // The content becomes a copy of other's (nothing when other is this
  // buffer); this buffer's float format and last delimiter stay; formatted
  // results are dropped.
  iBuffer& Assign(const iBuffer& other);
  // Clear(), then the C string (null: left empty). s may point into this
  // buffer or its formatted results.
  iBuffer& Assign(const char* s);
  iBuffer& operator=(const iBuffer& other) { return Assign(other); }
  iBuffer& operator=(const char* s) { return Assign(s); }

  // These change this buffer: the operand is appended to it, and a copy of the
  // result is returned.
  iBuffer Concat(const iBuffer& other);
  iBuffer Concat(const char* s);
  iBuffer Concat(char c);
  iBuffer operator+(const iBuffer& other) { return Concat(other); }
  iBuffer operator+(const char* s) { return Concat(s); }
  iBuffer operator+(char c) { return Concat(c); }

  // ---- Search ---------------------------------------------------------------

  // Index of the first occurrence of pattern at or after start, or -1. A start
  // below 0 searches from 0; a start beyond Length() gives -1. An empty (or
  // null) pattern gives the start itself. Byte-exact; NULs in the data are
  // compared like any other byte.
  int Find(const char* pattern, int start = 0) const;

  // ---- Files ----------------------------------------------------------------
  // Paths are UTF-8 file names used as given, except that one pair of double
  // quotes around the whole path is removed.

  // Clears, then reads the whole file (binary). True when at least one byte
  // was read; false (buffer empty) for a missing, unreadable or empty file.
  bool LoadFromFile(const char* path);
  bool LoadFromFile(const std::string& path) { return LoadFromFile(path.c_str()); }
  // Creates or replaces the file with the content (binary). True only when
  // every byte was written and the file closed without error.
  bool SaveToFile(const char* path) const;
  bool SaveToFile(const std::string& path) const { return SaveToFile(path.c_str()); }
  // Appends the content to the file (created when missing). True only when
  // every byte was written and the file closed without error.
  bool AppendToFile(const char* path) const;
  bool AppendToFile(const std::string& path) const { return AppendToFile(path.c_str()); }
  // Creates or replaces the file with the content written as Windows text:
  // every LF becomes CR LF. True only when everything was written.
  bool SaveText(const char* path) const;
  bool SaveText(const std::string& path) const { return SaveText(path.c_str()); }

  // ---- Formatting -------------------------------------------------------------
  // Each returns a NUL-terminated text kept by the buffer until Clear(), an
  // assignment or destruction. Results never overwrite one another.

  // A fresh zeroed slot of `size` bytes (at least 1) for a formatted result.
  char* ScratchString(std::size_t size = 64);
  // Two upper-case hex digits.
  const char* FormatHex(std::uint8_t value);
  // 16 upper-case hex digits of which the last 2 x bytes remain for bytes 0..7
  // (0 gives ""); all 16 for bytes < 0 or > 7.
  const char* FormatHex(std::uint64_t value, int bytes);
  // Upper-case hex without leading zeros, of the value sign-extended to 64
  // bits (-1 gives sixteen F).
  const char* FormatHex(std::int32_t value);
  const char* FormatHex(std::uint32_t value);
  // The value through a printf format for one 64-bit integer ("%Ld",
  // "%lld", "%05Ld", ...); null means signed decimal.
  const char* FormatDec(std::int64_t value, const char* format = nullptr);
  const char* FormatDec(std::uint8_t value);
  const char* FormatDec(std::int32_t value);
  // The value through the float format ("%f" when none is set); always with
  // a decimal point, whatever the locale.
  const char* FormatFloat(double value);
  // Stores a copy of a printf format for one double ("%.2f"); null or empty
  // returns to "%f".
  void SetFloatFormat(const char* format);

  // ---- Parsing and next-field readers ----------------------------------------

  // Parses a decimal integer at the start of text (this buffer's data when
  // text is null): blanks, one sign, digits. Stores the value (0 without
  // digits; saturated at the 64-bit limits) and returns the characters
  // consumed. The buffer is not changed.
  int ParseInt64(const char* text, std::int64_t* value) const;
  // The decimal integer at the front; the byte after it becomes the last
  // delimiter; the number and that byte are erased.
  std::int64_t NextInt();
  // Erases through the first occurrence of key, then NextInt(). Empty or
  // missing key: 0, buffer unchanged.
  std::int64_t IntAfter(const char* key);
  // The hex number (either case) at the very front; the byte after its digits
  // becomes the last delimiter; the digits and that byte are erased. Without
  // digits the value is 0 and only the first byte is taken as the delimiter.
  std::uint64_t NextHex();
  // Erases through key, then NextHex(). Empty or missing key: 0.
  std::uint64_t HexAfter(const char* key);
  // The decimal number at the front (digits, sign, one '.' or ',' as the
  // point, exponent). Only the characters that form the number are taken,
  // then the byte after them becomes the last delimiter and is erased too.
  // Nothing numeric at the front: 0.0, buffer unchanged.
  double NextDouble();
  // True when the next field holds a '.' before its end (the first of ',',
  // blank, ';' or '/' found past the front, else the end of the data).
  bool NextFieldHasPoint() const;
  // The byte that ended the last field read by a next-field reader.
  char LastDelimiter() const { return lastDelimiter_; }
  // value rounded to `digits` decimal places, halves away from zero (a
  // tolerance of 1e-7 of the last place absorbs representation error).
  static double RoundTo(double value, int digits);

  // ---- Time stamps (local wall time of platform::Clock) -----------------------

  // Appends "YYYY.MM.DD hh:mm:ss.mmm".
  bool AppendTimestamp();
  // Appends "YYYY.MM.DD".
  bool AppendDate();
  // Appends year, separator, month, separator, day; shortYear gives the year
  // minus 2000 in two digits.
  bool AppendDateSep(char separator, bool shortYear);
  // Appends "hh:mm:ss".
  bool AppendTime();
  // Milliseconds since local midnight.
  static int MsOfDay();
  // MsOfDay() - start, one pass over midnight allowed.
  static int ElapsedMs(int start);

  // ---- Checksum and printable form ------------------------------------------

  // seed XOR each of the first count bytes (the whole content when count is 0
  // or below; at most the length).
  std::uint8_t XorChecksum(int count, std::uint8_t seed) const;
  // Rewrites the content for a text log: 0x20..0x7E stay, every other byte
  // becomes "[xHH]".
  void ToPrintable();

  // ---- Code pages -------------------------------------------------------------
  // Columns of the letter table: 0 plain letter, 1 Windows-1250, 2 Mazovia,
  // 3 CP852, 4 ISO-8859-2, 5 device code.

  // True when c is an ASCII letter, or a byte 0x80..0xFF that is one of the
  // 18 letters in the given column.
  static bool IsPolishLetter(char c, int column);
  // Every letter byte of column `from` becomes the same letter of column
  // `to`; bytes 0x80..0xFF are looked up, and for the device coding (from 5)
  // its letter bytes 0x0E..0x1F. Other bytes and unknown columns: unchanged.
  void ConvertCodePage(int from, int to);
  void Cp1250ToMazovia() { ConvertCodePage(1, 2); }
  void MazoviaToCp1250() { ConvertCodePage(2, 1); }
  void DeviceToCp1250() { ConvertCodePage(5, 1); }
  // ConvertCodePage(codePage, 1) for code pages 2..5; nothing otherwise.
  void ToCp1250(int codePage);
  // The column 0..5 whose letters occur most often (ties: the lower column),
  // 0 when none occurs. The last byte is not counted.
  int DetectCodePage() const;
  // "Windows(CP1250)", "Mazovia", "DOS(CP852)", "LATIN2(8859-2)", "EJ" for 1..5,
  // "Nieokreślona" (Windows-1250) otherwise; kept like a formatted result.
  const char* CodePageName(int codePage);

 private:
  void Grow(std::size_t n);
  // Appends n bytes after growing for n + extra.
  void AppendRaw(const char* p, std::size_t n, std::size_t extra = 1);
  const char* StoreScratch(std::string_view text);
  void DropScratch();

  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::string floatFormat_;  // empty means "%f"
  // Formatted results: blocks never move or shrink until DropScratch().
  std::vector<std::unique_ptr<char[]>> scratchBlocks_;
  std::size_t scratchBlockSize_ = 0;
  std::size_t scratchUsed_ = 0;
  char lastDelimiter_ = 0;
};
