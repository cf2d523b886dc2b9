/*
 * Runs byte passes over a file. PassStream measures the input and reads it byte by byte up to
 * end_, keeping every byte read in a pending buffer. Each pass then either flushes that buffer to
 * the output without filler bytes or drops it. ConsumingMatch recognises a keyword plus a fixed
 * number of following bytes fed one at a time. CollapsePairs is one such pass, writing a single
 * byte for each pair of the given byte.
 */
#include "journal/Passstream.h"

#include "journal/Journaltext.h"

namespace journal::pass {

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  long size = -1;
  // The size is -1 too when seeking fails; ftell's own -1 passes through unchanged.
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fclose(f);
  return size;
}

PassStream::PassStream(const std::string& input, const std::string& output, bool wholeFile) {
  const long size = FileSize(input);
  if (size < 0) return;
  in_ = std::fopen(input.c_str(), "rb");
  if (in_ == nullptr) return;
  // If the output cannot be created, Ok() is false, and the already opened input is still closed
  // by the destructor.
  out_ = std::fopen(output.c_str(), "wb");
  const auto n = static_cast<std::size_t>(size);
  // Without wholeFile the last byte is never read: a 10-byte file gives end_ 9, an empty one 0.
  end_ = wholeFile ? n : (n > 0 ? n - 1 : 0);
}

PassStream::~PassStream() {
  if (in_ != nullptr) std::fclose(in_);
  if (out_ != nullptr) std::fclose(out_);
}

bool PassStream::Next(int& c) {
  if (read_ >= end_) {
    c = kEnd;
    return false;
  }
  const int b = std::fgetc(in_);
  if (b == EOF) {  // the file shrank under us
    end_ = read_;
    c = kEnd;
    return false;
  }
  ++read_;
  pending_.push_back(static_cast<char>(b));
  c = b;
  return true;
}

bool PassStream::Expect(std::string_view rest, int& c) {
  for (char k : rest) {
    if (!Next(c)) return false;
    if (c != static_cast<unsigned char>(k)) return false;
  }
  return true;
}

bool PassStream::ExpectRun(char b, std::size_t n, int& c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!Next(c)) return false;
    if (c != static_cast<unsigned char>(b)) return false;
  }
  return true;
}

bool PassStream::Any(std::size_t n, int& c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!Next(c)) return false;
  }
  return true;
}

void PassStream::Flush() {
  Write(pending_);
  pending_.clear();
}

void PassStream::Write(std::string_view bytes) { WriteWithoutFiller(out_, bytes); }

bool ConsumingMatch::Feed(unsigned char b) {
  // A completed match is cleared on the next byte, so key "AB" with one byte after it matches
  // "ABx" and then starts afresh.
  if (bytes_.size() >= key_.size() + any_) bytes_.clear();
  const std::size_t got = bytes_.size();
  if (got < key_.size()) {
    if (b != static_cast<unsigned char>(key_[got])) {
      bytes_.clear();
      return false;
    }
  }
  bytes_.push_back(static_cast<char>(b));
  if (bytes_.size() < key_.size() + any_) return false;
  return true;
}

bool CollapsePairs(const std::string& input, const std::string& output, char b, bool wholeFile) {
  PassStream s(input, output, wholeFile);
  if (!s.Ok()) return false;
  const int byte = static_cast<unsigned char>(b);
  int c = kEnd;
  while (s.Next(c)) {
    // The second byte of a pair is popped before Flush; a differing second byte is flushed as it
    // is and never starts a pair.
    if (c == byte && s.Next(c) && c == byte) s.Pending().pop_back();
    s.Flush();
  }
  s.Flush();
  return true;
}

}  // namespace journal::pass
