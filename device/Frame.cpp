/*
 * Wraps a body into a device frame by appending, in order, the start marker, the body, its
 * checksum text and the end marker.
 */
#include "device/Frame.h"

namespace frame {

unsigned char Checksum(std::string_view body) {
  unsigned char x = 0xFF;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  return x;
}

std::string ChecksumText(std::string_view body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned char x = Checksum(body);
  return {kHex[x >> 4], kHex[x & 0x0F]};
}

std::string Build(std::string_view body) {
  std::string out;
  // Six extra bytes: two for each marker and two checksum digits, so the string never regrows.
  out.reserve(body.size() + 6);
  out += kStart;
  out += body;
  out += ChecksumText(body);
  out += kEnd;
  return out;
}

}  // namespace frame
