// A DLZ encoder for tests and simulators: produces the compressed journal
// blocks that the electronic-copy module stores and sends, written from the
// token rules alone (it shares no code with the program's decompressor).
//
// Token forms (b1..b4 the token's bytes; every byte but the last is below
// 0x80, the last is 0x80 | literal):
//   literal              0x80 | c
//   copy 2-3, dist 0-63     b1 = dist << 1 | (len - 2)
//   copy 2-9, dist 0-2047   b1 = (dist & 15) << 3 | (len - 2),  b2 = dist >> 4
//   copy 2-255, dist 0-2047 b1 = (len - 2) & 0x7F,  b2 = (dist & 63) << 1 | (len - 2) >> 7,
//                           b3 = dist >> 6
// A copy takes `distance + 1` bytes back, one byte at a time (so a distance
// below the length repeats the last bytes), and every copy token carries one
// literal after its copy. 0xFF ends the stream, so the literal 0x7F cannot be
// sent, and the stream carries 7-bit text only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// Compresses `text` into a complete stream ended by 0xFF. The text must hold
// bytes 0x00..0x7E only (device print text); any other byte throws
// std::invalid_argument. Uses back-references over the whole 2048-byte window,
// overlapping copies and all three copy token forms.
std::string DlzEncode(std::string_view text);

// The same tokens without the closing 0xFF (for building cut or joined
// streams).
std::string DlzEncodeBody(std::string_view text);

// One literal token (c in 0x00..0x7E).
std::string DlzLiteral(unsigned char c);

// One copy token in its shortest form: copies `length` (2..255) bytes from
// `distance` (0..2047), then the literal. Throws std::invalid_argument
// outside those ranges.
std::string DlzToken(int length, int distance, unsigned char literal);

// One four-byte token with its raw 8-bit length field (copy length is
// (lengthField + 2) mod 256, so 254 and 255 copy 0 and 1 bytes).
std::string DlzToken4(int lengthField, int distance, unsigned char literal);

// Journal-form text that looks like a day of receipts (form feed, mode marks,
// blank runs 0x08 n, separator lines 0x07, Polish device letters 0x0E..0x1F,
// CR line ends, changing items and amounts), `size` bytes long, the same for
// the same seed. For round trips and throughput figures.
std::string SampleJournalText(std::size_t size, std::uint32_t seed);

}  // namespace sim
