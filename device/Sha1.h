// SHA-1 (FIPS 180-1): the digests the fiscal devices print under each daily
// report and the program recomputes over prepared files and result lists.
//
// Digest text is 40 lower-case hex digits (the five state words, each
// "%08x"). Results are returned by value, so any number of threads may hash
// at the same time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using Sha1Digest = std::array<unsigned char, 20>;

// Streaming SHA-1: feed any number of pieces, then finish once.
class Sha1Hasher {
 public:
  Sha1Hasher() { Reset(); }
  void Reset();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // The digest of everything fed since the last reset; resets the hasher.
  Sha1Digest Finish();
  std::string FinishHex();

 private:
  std::uint32_t state_[5];
  unsigned char block_[64];
  std::size_t used_;
  std::uint64_t total_;
};

// 40 lower-case hex digits of a digest.
std::string Sha1Hex(const Sha1Digest& digest);

// The digest of bytes in memory, as 40 lower-case hex digits.
std::string Sha1HexOfBytes(std::string_view data);

// The digest of a whole file (path as the file system spells it), or nothing
// when the file cannot be opened or read to its end.
std::optional<std::string> Sha1HexOfFile(const std::string& path);

namespace sha1 {

inline constexpr std::uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                   0x10325476u, 0xC3D2E1F0u};

// The compression function over `count` consecutive 64-byte blocks. Compress
// uses the processor's SHA instructions when it has them, else the portable
// code; both are exposed so tests and benchmarks can compare them.
void Compress(std::uint32_t state[5], const unsigned char* blocks, std::size_t count);
void CompressPortable(std::uint32_t state[5], const unsigned char* blocks, std::size_t count);
bool HasAcceleratedCompress();
// Only when HasAcceleratedCompress() is true.
void CompressAccelerated(std::uint32_t state[5], const unsigned char* blocks, std::size_t count);

}  // namespace sha1

// The window layer's SHA-1 entry point (one global instance is kept by the
// main window). Holds nothing.
class SHA1_SK {
 public:
  // The digest of the whole file as 40 lower-case hex digits, or "-" when the
  // file cannot be opened or read (never equal to a digest). The wide path is
  // taken whole and turned into the file system's UTF-8 name.
  std::string HashFile(const std::wstring& path) const;
  // The same for a C string; null gives "-".
  std::string HashFile(const wchar_t* path) const;

  // The SHA-1 compression function: one 64-byte block into the five state
  // words.
  void Transform(const unsigned char block[64], std::uint32_t state[5]) const;
};
