// A plain journal-block decoder for the tests and the fuzzer, written
// straight from the device's rules: a zero-filled 2048-byte ring, one byte at
// a time. The program's decoder keeps the whole output instead of a ring;
// both must agree on every input. Results as the program's decoder gives them.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

inline int RingDecode(const std::string& in, std::string& out) {
  unsigned char ring[2048] = {};
  unsigned w = 0;
  out.clear();
  auto put = [&](unsigned char c) {
    out += static_cast<char>(c);
    ring[w] = c;
    w = (w + 1) % 2048;
  };
  unsigned char t[4];
  int k = 0;
  for (std::size_t i = 0;; ++i) {
    if (i >= in.size()) return in.empty() ? 0 : 1;
    const unsigned char b = in[i];
    if (b == 0xFF) return 0;
    if (k == 4) {
      for (int j = 0; j < 4; ++j) out += static_cast<char>(t[j]);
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
    for (unsigned j = 0; j < length; ++j) {
      put(ring[r]);
      r = (r + 1) % 2048;
    }
    put(b & 0x7F);
    k = 0;
  }
}

}  // namespace sim
