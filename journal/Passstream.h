// The byte-at-a-time loop shared by the period-report preparation passes:
// the input is measured first and read one byte at a time, never its last
// byte; every byte read joins the pending bytes, which are written (0xFF left
// out) or dropped as each pass decides.
//
// A keyword rule reads the keyword's further bytes one at a time. At the
// first byte that differs it gives up, and that byte is the current byte for
// the rules that follow it in the pass. The whole-file scans use
// ConsumingMatch instead: there a differing byte ends the attempt and starts
// none.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace journal::pass {

// The current byte after a rule has used it up: it starts no keyword.
inline constexpr int kSpent = -2;
// No byte: the input is used up.
inline constexpr int kEnd = -1;

inline constexpr std::string_view kSeparator =
    "----------------------------------------";  // 40 '-'

class PassStream {
 public:
  // Opens the input (measured first) and creates the output anew;
  // wholeFile reads the input's last byte too.
  PassStream(const std::string& input, const std::string& output, bool wholeFile = false);
  ~PassStream();
  PassStream(const PassStream&) = delete;
  PassStream& operator=(const PassStream&) = delete;

  bool Ok() const { return in_ != nullptr && out_ != nullptr; }

  // The next byte into c and onto the pending bytes; false (c = kEnd) when
  // all bytes but the last have been read.
  bool Next(int& c);
  // Reads rest.size() bytes, comparing each with rest; false at the first
  // that differs (c holds it) or at the end.
  bool Expect(std::string_view rest, int& c);
  // Reads n bytes equal to b; the same on a difference.
  bool ExpectRun(char b, std::size_t n, int& c);
  // Reads n bytes whatever they are; false at the end.
  bool Any(std::size_t n, int& c);

  // Bytes the input still holds before its last byte.
  std::size_t Remaining() const { return end_ > read_ ? end_ - read_ : 0; }
  std::size_t ReadCount() const { return read_; }

  std::string& Pending() { return pending_; }
  void Flush();
  void Drop() { pending_.clear(); }
  // Writes bytes to the output, 0xFF left out.
  void Write(std::string_view bytes);
  std::FILE* Output() { return out_; }

 private:
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::size_t end_ = 0;  // the bytes to read
  std::size_t read_ = 0;
  std::string pending_;
};

// A keyword followed by a number of bytes of any value, fed byte by byte.
// A byte that differs from the keyword ends the attempt and is not looked at
// again as the start of a new one.
class ConsumingMatch {
 public:
  ConsumingMatch(std::string_view key, std::size_t anyAfter) : key_(key), any_(anyAfter) {}
  // True when this byte completes the keyword and its following bytes.
  bool Feed(unsigned char b);
  // The bytes of the last complete match.
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string_view key_;
  std::size_t any_;
  std::string bytes_;
};

// The size of a file, or -1 when it cannot be opened.
long FileSize(const std::string& path);

// Copies input to output with LF LF made LF (after such a pair the next byte
// starts afresh); wholeFile reads the input's last byte too. False when a
// file cannot be opened or created.
bool CollapsePairs(const std::string& input, const std::string& output, char b, bool wholeFile);

}  // namespace journal::pass
