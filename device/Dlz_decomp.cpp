#include "device/Dlz_decomp.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "device/Ibuffer.h"

namespace dlz {
namespace {

// The copy of a token: its k bytes (1 to 3) before the one that ends it.
struct TokenCopy {
  std::size_t length;
  std::size_t distance;
};
TokenCopy CopyOf(const unsigned* t, unsigned k) {
  if (k == 1) return {(t[0] & 1u) + 2, t[0] >> 1};
  if (k == 2) return {(t[0] & 7u) + 2, (t[1] << 4) | (t[0] >> 3)};
  return {((t[0] | ((t[1] & 1u) << 7)) + 2) & 0xFFu, ((t[2] & 0x1Fu) << 6) | (t[1] >> 1)};
}

// The most one token can write: a copy of 255 bytes and its literal. The
// fast copy below may write up to 15 bytes past the copy's end, which the
// next token overwrites.
constexpr std::size_t kMaxTokenOutput = 256;
constexpr std::size_t kSlack = kMaxTokenOutput + 32;

// The output is kept whole in `out`, so the 2048-byte ring of the device is
// simply the tail of the output: the byte `distance + 1` back is
// out[pos - distance - 1], and a position before the start of the output is
// a byte of the zero-filled ring.
//
// Out is where the bytes go: Area(want, used) makes room for want bytes in
// all, keeping the first `used` written, and returns the start; Finish(n)
// keeps n bytes.
struct StringOut {
  std::string& s;
  unsigned char* Area(std::size_t want, std::size_t /*used*/) {
    s.resize(want);
    return reinterpret_cast<unsigned char*>(s.data());
  }
  void Finish(std::size_t n) { s.resize(n); }
};

// Straight into a byte buffer: nothing is cleared or copied on the way.
struct BufferOut {
  iBuffer& b;
  unsigned char* Area(std::size_t want, std::size_t used) {
    b.SetLength(used);
    return reinterpret_cast<unsigned char*>(b.ReserveArea(want));
  }
  void Finish(std::size_t n) { b.SetLength(n); }
};

// What a decoded byte is written as: itself, or its entry in a table. Copies
// take bytes already written, so every byte of the output goes through the
// table exactly once.
struct SameBytes {
  unsigned char operator()(unsigned c) const { return static_cast<unsigned char>(c); }
};
struct MappedBytes {
  const unsigned char* table;
  unsigned char operator()(unsigned c) const { return table[c & 0xFF]; }
};

template <class Out, class Map = SameBytes>
class Decoder {
 public:
  Decoder(std::string_view stream, Out out, Map map = {})
      : in_(reinterpret_cast<const unsigned char*>(stream.data())),
        n_(stream.size()),
        out_(out),
        map_(map) {}

  int Run() {
    // Three times the source is the usual expansion of a journal block; the
    // buffer grows further when a block expands more.
    if (n_ > (std::numeric_limits<std::size_t>::max() - kSlack) / 3) throw std::bad_alloc();
    Grow(n_ * 3 + kSlack);
    if (n_ == 0) return Finish(kOk);
    std::size_t i = 0;
    for (;;) {
      if (cap_ - pos_ < kSlack) Grow(cap_ * 2);
      if (i >= n_) return Finish(kIncomplete);
      const unsigned b = in_[i++];
      if (b >= 0x80) {
        if (b == kEndByte) return Finish(kOk);
        o_[pos_++] = map_(b & 0x7F);
        continue;
      }
      unsigned t[4] = {b, 0, 0, 0};
      unsigned k = 1;
      unsigned last = 0;
      for (;;) {
        if (i >= n_) return Finish(kIncomplete);
        const unsigned c = in_[i++];
        if (c == kEndByte) return Finish(kOk);
        if (k == 4) return PassThrough(t, c, i);
        if (c >= 0x80) {
          last = c;
          break;
        }
        t[k++] = c;
      }
      const TokenCopy copy = CopyOf(t, k);
      Copy(copy.length, copy.distance + 1);
      o_[pos_++] = map_(last & 0x7F);
    }
  }

 private:
  void Grow(std::size_t want) {
    if (want < cap_) return;
    o_ = out_.Area(want, pos_);
    cap_ = want;
  }

  int Finish(int result) {
    out_.Finish(pos_);
    return result;
  }

  void Copy(std::size_t length, std::size_t back) {
    unsigned char* d = o_ + pos_;
    if (back <= pos_) {
      const unsigned char* s = d - back;
      if (back >= 16) {
        // Every 16-byte piece is read from bytes already final.
        for (std::size_t k = 0; k < length; k += 16) std::memcpy(d + k, s + k, 16);
      } else if (back == 1) {
        std::memset(d, s[0], length);
      } else {
        for (std::size_t k = 0; k < length; ++k) d[k] = s[k];
      }
    } else {
      // Reaches back before the first output byte: the ring still holds zeros
      // there.
      const unsigned char zero = map_(0);
      for (std::size_t k = 0; k < length; ++k) {
        const std::size_t at = pos_ + k;
        d[k] = at >= back ? o_[at - back] : zero;
      }
    }
    pos_ += length;
  }

  // A fifth byte without a closing byte: the collected bytes, this byte and
  // the rest of the stream up to the end byte go out unchanged.
  int PassThrough(const unsigned t[4], unsigned c, std::size_t i) {
    std::size_t end = i;
    while (end < n_ && in_[end] != kEndByte) ++end;
    const std::size_t rest = end - i;
    if (cap_ - pos_ < rest + 5) Grow(pos_ + rest + 5);
    for (int k = 0; k < 4; ++k) o_[pos_++] = map_(t[k]);
    o_[pos_++] = map_(c);
    if constexpr (std::is_same_v<Map, SameBytes>) {
      if (rest) std::memcpy(o_ + pos_, in_ + i, rest);
    } else {
      for (std::size_t k = 0; k < rest; ++k) o_[pos_ + k] = map_(in_[i + k]);
    }
    pos_ += rest;
    return Finish(kTokenTooLong);
  }

  const unsigned char* in_;
  std::size_t n_;
  Out out_;
  [[no_unique_address]] Map map_;
  unsigned char* o_ = nullptr;
  std::size_t cap_ = 0;
  std::size_t pos_ = 0;
};

}  // namespace

int Decode(std::string_view stream, std::string& out) {
  out.clear();
  try {
    return Decoder<StringOut>(stream, StringOut{out}).Run();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::string().swap(out);
  return kNoMemory;
}

bool EveryBitCounts(std::string_view stream) {
  const auto* in = reinterpret_cast<const unsigned char*>(stream.data());
  const std::size_t n = stream.size();
  std::size_t written = 0;
  unsigned t[4] = {};
  unsigned k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned b = in[i];
    if (b == kEndByte) return k == 0 && i + 1 == n;
    if (b < 0x80) {
      if (k == 4) return false;
      t[k++] = b;
      continue;
    }
    // A fifth byte: the decoder passes the rest through undecoded.
    if (k == 4) return false;
    std::size_t length = 0;
    if (k > 0) {
      const TokenCopy copy = CopyOf(t, k);
      // Bits 5 and 6 of a four-byte token's third byte, and the distance of
      // a copy of nothing, are read by nobody.
      if (k == 3 && ((t[2] & 0x60) != 0 || copy.length == 0)) return false;
      if (copy.distance + 1 > written) return false;
      length = copy.length;
    }
    written += length + 1;
    k = 0;
  }
  return false;
}

}  // namespace dlz

DLZ_DecompClass::DLZ_DecompClass(iBuffer* source, iBuffer* destination)
    : source_(source), destination_(destination) {}

namespace {

// Decodes the source, read as it stands now, into the emptied destination;
// when both are one buffer the source is taken aside first.
template <class Decode>
int DecodeInto(const iBuffer* source, iBuffer* destination, Decode decode) {
  if (!destination) return dlz::kNoMemory;
  try {
    std::string aside;
    std::string_view stream = source ? source->View() : std::string_view();
    if (source == destination) {
      aside.assign(stream);
      stream = aside;
    }
    if (stream.size() > (iBuffer::kMaxLength - 1) / 3) {
      destination->Clear();
      return dlz::kNoMemory;
    }
    destination->SetLength(0);
    return decode(stream, *destination);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  destination->Clear();
  return dlz::kNoMemory;
}

}  // namespace

int DLZ_DecompClass::Decompress() {
  return DecodeInto(source_, destination_, [](std::string_view stream, iBuffer& out) {
    return dlz::Decoder<dlz::BufferOut>(stream, dlz::BufferOut{out}).Run();
  });
}

int DLZ_DecompClass::DecompressMapped(const unsigned char* byteMap) {
  return DecodeInto(source_, destination_, [byteMap](std::string_view stream, iBuffer& out) {
    return dlz::Decoder<dlz::BufferOut, dlz::MappedBytes>(stream, dlz::BufferOut{out},
                                                          dlz::MappedBytes{byteMap})
        .Run();
  });
}
