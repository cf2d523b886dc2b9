// The journal decompressor: turns a compressed journal block of the
// electronic-copy module (a DLZ stream) back into device print text.
//
// The stream is a sequence of tokens of 1 to 4 bytes. Every byte of a token
// but the last is below 0x80; the last is 0x80 or above and its low 7 bits are
// a literal that follows the token's copy. With b1..b4 the token's bytes:
//
//   bytes  copy length                           distance                      literal
//   1      0                                     -                             b1 & 0x7F
//   2      (b1 & 1) + 2                          b1 >> 1                       b2 & 0x7F
//   3      (b1 & 7) + 2                          (b2 << 4) | (b1 >> 3)         b3 & 0x7F
//   4      ((b1 | (b2 & 1) << 7) + 2) mod 256    ((b3 & 0x1F) << 6) | (b2 >> 1)  b4 & 0x7F
//
// A copy takes its bytes one at a time from `distance + 1` bytes back in a ring
// of the last 2048 output bytes (zero-filled at the start), so a distance
// smaller than the length repeats the last bytes. The byte 0xFF ends the
// stream, also in the middle of a token (that token is dropped).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class iBuffer;

namespace dlz {

// Results of a decompression.
inline constexpr int kOk = 0;
// The data ended before the closing 0xFF: everything up to the cut was
// decoded (a token begun and not closed is dropped), but the block is not
// whole. Positive, so callers that only reject negative results (plain text
// that is no stream at all) still take the decoded text.
inline constexpr int kIncomplete = 1;
// A token longer than four bytes: the rest of the stream from that token on
// is passed through undecoded so the caller still sees the text.
inline constexpr int kTokenTooLong = -4;
// The output could not be allocated.
inline constexpr int kNoMemory = -5;

inline constexpr std::size_t kWindowSize = 2048;
inline constexpr unsigned char kEndByte = 0xFF;

// Decodes a whole stream into `out` (its previous content is replaced) and
// returns one of the results above. Never throws; on kNoMemory `out` is empty.
int Decode(std::string_view stream, std::string& out);

// True when the stream is one that no other stream decodes like: it ends with
// its one 0xFF, every token before it is closed, and every bit of every token
// counts. The decoder ignores bits 5 and 6 of a four-byte token's third byte,
// the distance of a four-byte token whose copy length wraps to 0, the bytes
// of a token that the 0xFF cuts off, and the distance of a copy that reaches
// back before the first output byte (the ring's zeros); a stream that uses
// any of these decodes like another stream, so its bytes are not settled by
// its text.
bool EveryBitCounts(std::string_view stream);

}  // namespace dlz

// One decompression from a source buffer into a destination buffer. Callers
// build one object per block, call Decompress (or DecompressMapped) once and
// drop it. Neither buffer is owned.
class DLZ_DecompClass {
 public:
  DLZ_DecompClass(iBuffer* source, iBuffer* destination);
  ~DLZ_DecompClass() = default;
  DLZ_DecompClass(const DLZ_DecompClass&) = delete;
  DLZ_DecompClass& operator=(const DLZ_DecompClass&) = delete;

  // Clears the destination and decodes the whole source into it. Returns
  // dlz::kOk, dlz::kIncomplete, dlz::kTokenTooLong or dlz::kNoMemory (the
  // destination cannot hold three times the source length; nothing is
  // decoded then). A missing source decodes as an empty one; a missing
  // destination gives dlz::kNoMemory.
  int Decompress();
  // Decompress, every decoded byte written as its entry in byteMap (256
  // entries): the destination holds what mapping the result of Decompress
  // byte for byte would give, without a pass of its own.
  int DecompressMapped(const unsigned char* byteMap);

 private:
  iBuffer* source_;
  iBuffer* destination_;
};
