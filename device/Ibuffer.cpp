// iBuffer: storage, editing, search and files.
#include "device/Ibuffer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "device/Polish.h"

namespace {

constexpr std::size_t kMinCapacity = 100;
// Grow keeps length + n <= kMaxLength, so length + n + 10 always fits under kMaxLength + 64 =
// 0x7FFFFF40, which still fits an int for Capacity().
constexpr std::size_t kMaxCapacity = iBuffer::kMaxLength + 64;

// A zero-filled area of n bytes.
char* NewArea(std::size_t n) { return new char[n](); }

// One pair of double quotes around the whole path is removed; everything else
// is used as given.
std::string CleanPath(const char* path) {
  std::string p = path == nullptr ? std::string() : std::string(path);
  // Both ends must be quotes and the path at least two bytes long, so a lone quote character stays
  // as it is.
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
  return p;
}

bool WriteAll(const char* path, const char* mode, const char* data, std::size_t n) {
  const std::string p = CleanPath(path);
  if (p.empty()) return false;
  std::FILE* f = std::fopen(p.c_str(), mode);
  if (f == nullptr) return false;
  // With n == 0 nothing is written, but fopen has already created or truncated the file. Flush and
  // close errors also count, since fwrite may only have buffered the bytes.
  bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
  if (std::fflush(f) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace

// ---- Construction ------------------------------------------------------------

iBuffer::iBuffer() : data_(NewArea(kMinCapacity)), capacity_(kMinCapacity) {}

iBuffer::iBuffer(const char* text) { Init(text); }

iBuffer::iBuffer(const wchar_t* text) { Init(text); }

iBuffer::iBuffer(const char16_t* text) : data_(NewArea(kMinCapacity)), capacity_(kMinCapacity) {
  if (text == nullptr) return;
  for (std::size_t i = 0; text[i] != 0; ++i) {
    // Characters from U+2000 up are skipped here, unlike AppendWide, which converts every
    // character.
    if (text[i] < 0x2000) AppendChar(UnicodeToCp1250(text[i]));
  }
}

iBuffer::iBuffer(char c) : data_(NewArea(kMinCapacity)), capacity_(kMinCapacity) { AppendChar(c); }

iBuffer::iBuffer(const iBuffer& other)
    : data_(NewArea(other.capacity_)),
      capacity_(other.capacity_),
      length_(other.length_),
      lastDelimiter_(other.lastDelimiter_) {
  std::memcpy(data_, other.data_, other.capacity_);
}

iBuffer::~iBuffer() { delete[] data_; }

void iBuffer::Init(const char* text) {
  floatFormat_.clear();
  DropScratch();
  const std::size_t n = text == nullptr ? 0 : std::strlen(text);
  if (n > kMaxLength) throw std::length_error("iBuffer: text too long");
  // Capacity is twice the length with a floor of 100: 30 bytes get 100 and 80 bytes get 160.
  // Either way index n holds a zero from NewArea for the NUL.
  std::size_t cap = n * 2;
  if (cap < kMinCapacity) cap = kMinCapacity;
  // The new area is filled before the old one is freed, so text may point into this buffer's own
  // data.
  char* area = NewArea(cap);
  if (n != 0) std::memcpy(area, text, n);
  delete[] data_;
  data_ = area;
  capacity_ = cap;
  length_ = n;
}

void iBuffer::Init(const wchar_t* text) {
  Init(static_cast<const char*>(nullptr));
  if (text == nullptr) return;
  for (std::size_t i = 0; text[i] != 0; ++i) {
    if (static_cast<std::uint32_t>(text[i]) < 0x2000) {
      AppendChar(UnicodeToCp1250(static_cast<char32_t>(text[i])));
    }
  }
}

// ---- Growth --------------------------------------------------------------------

void iBuffer::Grow(std::size_t n) {
  if (n > kMaxLength || length_ + n > kMaxLength) throw std::length_error("iBuffer: too large");
  if (length_ + n + 10 <= capacity_) return;
  // (capacity + n) * 2 + 10, but never beyond what an int can count (the
  // length + n + 10 needed always fits below that).
  std::size_t cap = (capacity_ + n) * 2 + 10;
  // Example: capacity 100, length 95, n 2: 95 + 2 + 10 = 107 exceeds 100, so the capacity becomes
  // (100 + 2) * 2 + 10 = 214. The clamp only acts near kMaxLength.
  if (cap > kMaxCapacity) cap = kMaxCapacity;
  char* area = NewArea(cap);
  // Copying the whole old capacity carries the NUL and the zeroed tail across; the rest of the new
  // area is zero from NewArea.
  std::memcpy(area, data_, capacity_);
  delete[] data_;
  data_ = area;
  capacity_ = cap;
}

void iBuffer::AppendRaw(const char* p, std::size_t n, std::size_t extra) {
  if (p == nullptr || n == 0) return;
  // The source may lie inside this buffer; keep its offset across the growth.
  const bool inside = p >= data_ && p < data_ + capacity_;
  const std::size_t offset = inside ? static_cast<std::size_t>(p - data_) : 0;
  Grow(n + extra);
  if (inside) p = data_ + offset;
  std::memmove(data_ + length_, p, n);
  length_ += n;
  // Grow left at least ten spare bytes past length + n, so this NUL always has room.
  data_[length_] = 0;
}

// ---- Size and access -------------------------------------------------------------

int iBuffer::LengthToNul() const {
  const void* nul = std::memchr(data_, 0, length_);
  return nul == nullptr ? Length() : static_cast<int>(static_cast<const char*>(nul) - data_);
}

char iBuffer::CharAt(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) > length_) return 0;
  return data_[i];
}

char iBuffer::LastChar() const { return length_ == 0 ? 0 : data_[length_ - 1]; }

int iBuffer::FreeSpace() const {
  const std::size_t free = capacity_ - length_;
  return free > kMaxLength ? static_cast<int>(kMaxLength) : static_cast<int>(free);
}

char* iBuffer::ReserveArea(std::size_t n) {
  if (n > kMaxLength) throw std::length_error("iBuffer: too large");
  if (n + 1 > capacity_) {
    // Exactly n + 1 bytes, with none of Grow's spare room: asking for 1000 on a 100-byte buffer
    // gives capacity 1001.
    const std::size_t cap = n + 1;
    // Unlike NewArea, new char[] leaves the area uninitialised; only the first Length() bytes and
    // the NUL are copied.
    char* area = new char[cap];
    std::memcpy(area, data_, length_ + 1);
    delete[] data_;
    data_ = area;
    capacity_ = cap;
  }
  return data_;
}

void iBuffer::SetLength(std::size_t n) {
  // An n beyond the area clips to Capacity() - 1. Bytes between the old length and n stay as the
  // area held them.
  if (n + 1 > capacity_) n = capacity_ - 1;
  length_ = n;
  data_[n] = 0;
}

int iBuffer::Reserve(int n) {
  if (n > 0) {
    // For n = 100 the buffer grows for 120 bytes. The length test keeps Grow from throwing on
    // requests beyond kMaxLength.
    const auto m = static_cast<std::size_t>(n);
    // A request beyond the largest buffer grows nothing; the caller sees the
    // free space it got.
    if (length_ + m + m / 5 <= kMaxLength) Grow(m + m / 5);
  }
  return FreeSpace();
}

const char* iBuffer::NthString(int n) const {
  if (n < 1) return data_;
  std::size_t pos = 0;
  for (int k = 0; k < n; ++k) {
    // For the six bytes a b NUL c d NUL, n 1 gives "cd" and n 2 gives the NUL at Length(). For n
    // 3, memchr finds no NUL in the empty rest, which gives that NUL again.
    const void* nul = std::memchr(data_ + pos, 0, length_ - pos);
    if (nul == nullptr) return data_ + length_;
    pos = static_cast<std::size_t>(static_cast<const char*>(nul) - data_) + 1;
  }
  return data_ + pos;
}

// ---- Editing -----------------------------------------------------------------------

void iBuffer::Append(const char* s) {
  if (s == nullptr) return;
  AppendRaw(s, std::strlen(s));
}

void iBuffer::Append(const iBuffer& other) { AppendRaw(other.data_, other.length_); }

void iBuffer::Append(std::string_view s) { AppendRaw(s.data(), s.size()); }

void iBuffer::AppendBytes(const void* p, int n) {
  if (p == nullptr || n <= 0) return;
  // extra 0 is enough: Grow still keeps ten spare bytes, so the trailing NUL fits.
  AppendRaw(static_cast<const char*>(p), static_cast<std::size_t>(n), 0);
}

void iBuffer::AppendChar(char c) {
  Grow(2);
  data_[length_++] = c;
  data_[length_] = 0;
}

void iBuffer::AppendLine(const char* s) {
  Append(s);
  AppendRaw("\r\n", 2);
}

void iBuffer::AppendWide(const wchar_t* s) {
  if (s == nullptr) return;
  for (std::size_t i = 0; s[i] != 0; ++i) {
    AppendChar(UnicodeToCp1250(static_cast<char32_t>(static_cast<std::uint32_t>(s[i]))));
  }
}

void iBuffer::AppendWide(const char16_t* s) {
  if (s == nullptr) return;
  for (std::size_t i = 0; s[i] != 0; ++i) AppendChar(UnicodeToCp1250(s[i]));
}

void iBuffer::Prepend(const iBuffer& other) {
  if (other.length_ == 0) return;
  if (&other == this) {
    // Prepending itself goes through a copy, because the memmove below would shift the very bytes
    // being copied.
    const iBuffer copy(other);
    Prepend(copy);
    return;
  }
  const std::size_t n = other.length_;
  // Room for the other's bytes plus this buffer's length again, when that
  // much may be had.
  Grow(length_ + n + length_ <= kMaxLength ? n + length_ : n);
  std::memmove(data_ + n, data_, length_);
  std::memcpy(data_, other.data_, n);
  length_ += n;
  data_[length_] = 0;
}

bool iBuffer::Erase(int start, int count) {
  // These early returns come before start is checked, so Erase(-5, 0) still returns true.
  if (count < 1 || length_ == 0) return true;
  if (start < 0 || static_cast<std::size_t>(start) > length_) return false;
  const auto s = static_cast<std::size_t>(start);
  std::size_t c = static_cast<std::size_t>(count);
  // Example: length 10, start 7, count 5 removes 3 bytes. A start equal to the length removes none
  // and returns true.
  if (c > length_ - s) c = length_ - s;
  if (c == 0) return true;
  std::memmove(data_ + s, data_ + s + c, length_ - s - c);
  // The freed tail is zeroed so that no old bytes stay behind the end.
  std::memset(data_ + length_ - c, 0, c);
  length_ -= c;
  data_[length_] = 0;
  return true;
}

void iBuffer::RemoveChar(char c) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < length_; ++i) {
    // Kept bytes slide down in order: removing ',' from "a,b,c" leaves "abc" with length 3.
    if (data_[i] != c) data_[out++] = data_[i];
  }
  if (out != length_) std::memset(data_ + out, 0, length_ - out);
  length_ = out;
  data_[length_] = 0;
}

int iBuffer::Replace(char from, char to) {
  int n = 0;
  for (std::size_t i = 0; i < length_; ++i) {
    if (data_[i] == from) {
      data_[i] = to;
      ++n;
    }
  }
  return n;
}

int iBuffer::Count(char c) const {
  int n = 0;
  for (std::size_t i = 0; i < length_; ++i) n += data_[i] == c ? 1 : 0;
  return n;
}

void iBuffer::ToUpper() {
  for (std::size_t i = 0; i < length_; ++i) {
    if (data_[i] >= 'a' && data_[i] <= 'z') data_[i] = static_cast<char>(data_[i] - 'a' + 'A');
  }
}

void iBuffer::Clear() {
  std::memset(data_, 0, capacity_);
  length_ = 0;
  DropScratch();
}

// ---- Assignment and operators --------------------------------------------------------

iBuffer& iBuffer::Assign(const iBuffer& other) {
  if (&other == this) return *this;
  // The copy is made in a new area before the old one is freed, so an allocation failure leaves
  // this buffer unchanged.
  char* area = NewArea(other.capacity_);
  std::memcpy(area, other.data_, other.capacity_);
  delete[] data_;
  data_ = area;
  capacity_ = other.capacity_;
  length_ = other.length_;
  DropScratch();
  return *this;
}

iBuffer& iBuffer::Assign(const char* s) {
  // The text may live in this buffer's data or formatted results, which
  // Clear() wipes: take a copy first.
  const std::string copy = s == nullptr ? std::string() : std::string(s);
  Clear();
  AppendRaw(copy.data(), copy.size());
  return *this;
}

iBuffer iBuffer::Concat(const iBuffer& other) {
  Append(other);
  return *this;
}

iBuffer iBuffer::Concat(const char* s) {
  Append(s);
  return *this;
}

iBuffer iBuffer::Concat(char c) {
  Grow(6);
  AppendChar(c);
  return *this;
}

// ---- Search ----------------------------------------------------------------------------

int iBuffer::Find(const char* pattern, int start) const {
  std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
  if (from > length_) return -1;
  const std::size_t m = pattern == nullptr ? 0 : std::strlen(pattern);
  // An empty pattern returns the clamped start: Find("", -3) is 0.
  if (m == 0) return static_cast<int>(from);
  if (m > length_ - from) return -1;
  const std::string_view hay(data_, length_);
  const std::size_t at = hay.find(std::string_view(pattern, m), from);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// ---- Files -------------------------------------------------------------------------------

bool iBuffer::LoadFromFile(const char* path) {
  // Clearing first means every failure below leaves the buffer empty.
  Clear();
  const std::string p = CleanPath(path);
  if (p.empty()) return false;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return false;
  struct stat st {};
  // The size is only a hint for the first growth; a zero-size or non-regular file is still read,
  // in chunks.
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) < kMaxLength) {
    Reserve(static_cast<int>(st.st_size));
  }
  // Read to the end whatever the size said: the length is what was read.
  bool ok = true;
  try {
    for (;;) {
      // Each pass keeps 4096 bytes free beyond the 10 spare. From capacity 100 and length 0,
      // Grow(50 + 4096) makes the capacity (100 + 4146) * 2 + 10 = 8502, and room is 8492.
      if (capacity_ - length_ < 4096 + 10) Grow(capacity_ / 2 + 4096);
      const std::size_t room = capacity_ - length_ - 10;
      const std::size_t got = std::fread(data_ + length_, 1, room, f);
      length_ += got;
      if (length_ > kMaxLength) {
        ok = false;  // larger than a buffer may be
        break;
      }
      if (got < room) {
        if (std::ferror(f)) ok = false;
        break;
      }
    }
  } catch (const std::length_error&) {
    ok = false;  // larger than a buffer may be
  }
  std::fclose(f);
  if (!ok) {
    Clear();
    return false;
  }
  // Each read left ten bytes spare, so index Length() lies inside the area.
  data_[length_] = 0;
  return length_ != 0;
}

bool iBuffer::SaveToFile(const char* path) const { return WriteAll(path, "wb", data_, length_); }

bool iBuffer::AppendToFile(const char* path) const { return WriteAll(path, "ab", data_, length_); }

bool iBuffer::SaveText(const char* path) const {
  std::string text;
  text.reserve(length_ + length_ / 16 + 1);
  for (std::size_t i = 0; i < length_; ++i) {
    // Every LF gets a CR before it, even when one is already there: the bytes a CR LF b are
    // written as a CR CR LF b.
    if (data_[i] == '\n') text.push_back('\r');
    text.push_back(data_[i]);
  }
  return WriteAll(path, "wb", text.data(), text.size());
}
