/*
 * Encodes DLZ streams and makes test text for them. CheckText rejects bytes the stream cannot
 * carry. DlzToken picks the shortest copy form and hands long copies to DlzToken4. DlzEncodeBody
 * is a greedy matcher: at each position it tries the byte just before (runs) and a bounded hash
 * chain of earlier positions with the same three-byte prefix, then emits either a copy token with
 * its trailing literal or a single literal. DlzEncode adds the closing 0xFF. SampleJournalText
 * gives seeded, receipt-shaped input for round trips.
 */
#include "tests/sim/DlzEncoder.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

// A chain entry is used only while i - from <= 2048, so the emitted distance i - from - 1 stays
// within 0..2047, the range every token form accepts.
constexpr int kWindow = 2048;    // bytes a copy may reach back
constexpr int kMaxLength = 255;  // longest copy the four-byte token carries
constexpr int kHashBits = 13;
// Bounds the hash-chain walk per position, trading some compression for speed on long, repetitive
// text.
constexpr int kChainDepth = 48;

// 0x7F is refused as well as 8-bit bytes because its literal token 0x80 | 0x7F would be 0xFF, the
// end-of-stream byte.
void CheckText(unsigned char c) {
  if (c >= 0x7F) throw std::invalid_argument("DLZ text holds bytes 0x00..0x7E only");
}

// Keeps 13 bits of a mix of three bytes; it reads p[0..2], so callers only hash positions with two
// more bytes after them.
unsigned Hash3(const unsigned char* p) {
  return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

}  // namespace

std::string DlzLiteral(unsigned char c) {
  CheckText(c);
  return std::string(1, static_cast<char>(0x80 | c));
}

// Example: lengthField 253 (a copy of 255) and distance 100 give b1 = 253 & 0x7F = 125, b2 = (36
// << 1) | 1 = 73, b3 = 1, then 0x80 | literal. All three header bytes stay below 0x80.
std::string DlzToken4(int lengthField, int distance, unsigned char literal) {
  CheckText(literal);
  if (lengthField < 0 || lengthField > 255 || distance < 0 || distance >= kWindow)
    throw std::invalid_argument("DLZ four-byte token out of range");
  std::string t;
  t += static_cast<char>(lengthField & 0x7F);
  t += static_cast<char>(((distance & 63) << 1) | (lengthField >> 7));
  t += static_cast<char>(distance >> 6);
  t += static_cast<char>(0x80 | literal);
  return t;
}

// Example: length 3 at distance 70 misses the one-byte form (distance over 63), so b1 = (70 & 15)
// << 3 | 1 = 49 and b2 = 70 >> 4 = 4. Lengths of 10 or more go to the four-byte form with field
// length - 2.
std::string DlzToken(int length, int distance, unsigned char literal) {
  CheckText(literal);
  if (length < 2 || length > kMaxLength || distance < 0 || distance >= kWindow)
    throw std::invalid_argument("DLZ copy token out of range");
  std::string t;
  if (length <= 3 && distance <= 63) {
    t += static_cast<char>((distance << 1) | (length - 2));
  } else if (length <= 9) {
    t += static_cast<char>(((distance & 15) << 3) | (length - 2));
    t += static_cast<char>(distance >> 4);
  } else {
    return DlzToken4(length - 2, distance, literal);
  }
  t += static_cast<char>(0x80 | literal);
  return t;
}

// Example "aaaaab": 'a' goes out as a literal; at i = 1 the run check against position 0 matches 4
// bytes (the cap, n - i - 1), so the token is copy 4 at distance 0 with literal 'b' and the text
// is done.
std::string DlzEncodeBody(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) CheckText(p[i]);

  // Hash chains over three-byte prefixes; prev[] links positions with the
  // same hash, newest first.
  std::vector<int> head(1u << kHashBits, -1);
  std::vector<int> prev(text.size(), -1);
  // Skips the last two positions because Hash3 needs three bytes there; those tails are still
  // matched through the run check.
  auto insert = [&](int at) {
    if (at + 2 >= n) return;
    const unsigned h = Hash3(p + at);
    prev[at] = head[h];
    head[h] = at;
  };

  std::string out;
  out.reserve(text.size() / 2 + 16);
  int i = 0;
  while (i < n) {
    // Every copy token ends with a literal, so a copy stops one byte short of
    // the end of the text.
    const int maxLength = std::min(kMaxLength, n - i - 1);
    int bestLength = 0;
    int bestFrom = 0;
    if (maxLength >= 2) {
      // The byte just before: runs of one byte (overlapping copies).
      auto tryFrom = [&](int from) {
        int l = 0;
        while (l < maxLength && p[from + l] == p[i + l]) ++l;
        if (l > bestLength) {
          bestLength = l;
          bestFrom = from;
        }
      };
      // Position i - 1 means distance 0, so a long run of one byte becomes one overlapping copy.
      if (i >= 1) tryFrom(i - 1);
      if (i + 2 < n) {
        int from = head[Hash3(p + i)];
        for (int depth = 0; from >= 0 && i - from <= kWindow && depth < kChainDepth; ++depth) {
          // A chain entry at or after i cannot be a source, so it is skipped.
          if (from < i) tryFrom(from);
          // A copy of maxLength cannot be beaten, so the walk ends early.
          if (bestLength == maxLength) break;
          from = prev[from];
        }
      }
    }
    if (bestLength >= 2) {
      const int distance = i - bestFrom - 1;
      // A three-byte token for a copy of 2 saves nothing; send literals then.
      if (bestLength == 2 && distance > 63) bestLength = 0;
      if (bestLength) {
        out += DlzToken(bestLength, distance, p[i + bestLength]);
        // Every covered position, the literal's included, enters the chains so later matches can
        // reach back into copied text.
        for (int k = 0; k <= bestLength; ++k) insert(i + k);
        i += bestLength + 1;
        continue;
      }
    }
    out += static_cast<char>(0x80 | p[i]);
    insert(i);
    ++i;
  }
  return out;
}

// Repeats whole receipts, built from a generator seeded with `seed`, until `size` bytes exist,
// then cuts to exactly `size`. Amounts are integers of the smallest unit.
std::string SampleJournalText(std::size_t size, std::uint32_t seed) {
  // Goods names with device letter codes (0x0E..0x1F) for the Polish letters.
  static const char* const kGoods[] = {
      "CHLEB "
      "\x16"
      "YTNI",
      "MLEKO 3,2% 1L",
      "MAS"
      "\x11"
      "O EXTRA 200G",
      "JAJA L 10 SZT",
      "KAWA MIELONA 500G",
      "WODA MINERALNA 1,5L",
      "SER "
      "\x16\x13\x11"
      "TY",
      "JAB"
      "\x11"
      "KA KG",
      "CUKIER 1KG",
      "BU"
      "\x11"
      "KA KAJZERKA",
      "HERBATA 100 TOREB.",
      "SOK POMARA"
      "\x12"
      "CZOWY",
      "MAKARON 500G",
  };
  constexpr int kGoodsCount = sizeof kGoods / sizeof kGoods[0];
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string t;
  t.reserve(size + 2048);
  // A blank run is byte 0x08 followed by 0x20 + n.
  auto blanks = [&](int n) {
    t += '\x08';
    t += static_cast<char>(0x20 + n);
  };
  auto line = [&](int indent, const std::string& s) {
    if (indent > 0) blanks(indent);
    t += s;
    t += '\r';
  };
  // Pads the two parts to 40 columns and never uses fewer than one blank. For example, 30 + 12
  // characters still get one blank.
  auto justified = [&](const std::string& left, const std::string& right) {
    t += left;
    blanks(std::max(1, 40 - static_cast<int>(left.size() + right.size())));
    t += right;
    t += '\r';
  };
  // 1234 becomes "12,34"; 5 becomes "0,05".
  auto amount = [](long grosz) {
    char b[32];
    std::snprintf(b, sizeof b, "%ld,%02ld", grosz / 100, grosz % 100);
    return std::string(b);
  };
  int number = pick(1, 5000);
  int hour = 8;
  int minute = 0;
  while (t.size() < size) {
    t += '\x0c';
    line(10,
         "SKLEP SPO"
         "\x16"
         "YWCZY \"POD LIP"
         "\x0e"
         "\"");
    line(13,
         "ul. D"
         "\x17"
         "browskiego 12");
    line(12, "00-950 Warszawa");
    line(11, "NIP 525-000-00-00");
    t += '\x01';
    minute += pick(1, 9);
    if (minute >= 60) {
      minute -= 60;
      // After 21 o'clock the clock starts again at 8.
      hour = hour < 21 ? hour + 1 : 8;
    }
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "2024-03-%02d", pick(1, 28));
    justified(stamp, std::to_string(++number));
    t += '\x00';
    line(10, "PARAGON FISKALNY");
    t += '\x07';
    long sum = 0;
    for (int items = pick(1, 8); items > 0; --items) {
      const std::string name = kGoods[pick(0, kGoodsCount - 1)];
      const int qty = pick(1, 5);
      const long price = pick(49, 4999);
      sum += qty * price;
      justified(name, std::to_string(qty) + " x" + amount(price) + " " + amount(qty * price) +
                          (pick(0, 3) ? " A" : " B"));
    }
    t += '\x07';
    justified(
        "SPRZEDA"
        "\x16"
        " OPODATKOWANA A",
        amount(sum));
    // The tax part of a gross sum at 23%: 12300 gives 12300 * 23 / 123 = 2300, printed "23,00".
    justified("PTU A 23,00 %", amount(sum * 23 / 123));
    t += '\x02';
    justified("SUMA PLN", amount(sum));
    std::snprintf(stamp, sizeof stamp, "%05d #Kasa 1  Kasjer nr %d  %02d:%02d", number, pick(1, 4),
                  hour, minute);
    line(0, stamp);
    t += '\x03';
    line(9, "ABC 12345678");
  }
  // The cut can fall inside a receipt, so the text usually ends mid-line.
  t.resize(size);
  return t;
}

std::string DlzEncode(std::string_view text) {
  std::string out = DlzEncodeBody(text);
  out += static_cast<char>(0xFF);
  return out;
}

}  // namespace sim
