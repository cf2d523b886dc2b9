// Fuzzes the journal decompressor: any bytes as a compressed block. The
// sanitizers catch reads and writes outside the buffers; the output is
// checked against a plain ring decoder and the result against the rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"

namespace {

int RingDecode(const std::string& in, std::string& out) {
  unsigned char ring[2048] = {};
  unsigned w = 0;
  out.clear();
  unsigned char t[4];
  int k = 0;
  for (std::size_t i = 0;; ++i) {
    if (i >= in.size()) return in.empty() ? 0 : 1;
    const auto b = static_cast<unsigned char>(in[i]);
    if (b == 0xFF) return 0;
    if (k == 4) {
      out.append(reinterpret_cast<const char*>(t), 4);
      for (; i < in.size() && static_cast<unsigned char>(in[i]) != 0xFF; ++i) out += in[i];
      return -4;
    }
    t[k++] = b;
    if (b < 0x80) continue;
    unsigned length = 0, distance = 0;
    if (k == 2) {
      length = (t[0] & 1) + 2;
      distance = t[0] >> 1;
    } else if (k == 3) {
      length = (t[0] & 7) + 2;
      distance = (t[1] << 4) | (t[0] >> 3);
    } else if (k == 4) {
      length = ((t[0] | ((t[1] & 1) << 7)) + 2) % 256;
      distance = ((t[2] & 0x1F) << 6) | (t[1] >> 1);
    }
    unsigned r = (w + 2048 - distance - 1) % 2048;
    auto emit = [&](unsigned char c) {
      out += static_cast<char>(c);
      ring[w] = c;
      w = (w + 1) % 2048;
    };
    for (unsigned j = 0; j < length; ++j) {
      emit(ring[r]);
      r = (r + 1) % 2048;
    }
    emit(b & 0x7F);
    k = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  const int result = dlz::Decode(in, out);
  std::string expect;
  const int expectResult = RingDecode(in, expect);
  if (result != expectResult || out != expect) std::abort();
  if (result != dlz::kTokenTooLong) {
    for (char c : out)
      if (static_cast<unsigned char>(c) >= 0x80) std::abort();
  }

  iBuffer source;
  source.Append(std::string_view(in));
  iBuffer destination("previous");
  if (DLZ_DecompClass(&source, &destination).Decompress() != result) std::abort();
  if (destination.View() != out || destination.Data()[destination.Length()] != 0) std::abort();
  return 0;
}
