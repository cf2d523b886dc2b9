#include "device/Inforeaders.h"

#include <cstring>

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A rate field above 0 holds four BCD digits: 0x2300 is 23.00.
double BcdRate(std::int64_t value) {
  if (value <= 0) return static_cast<double>(value);
  const int d3 = static_cast<int>((value >> 12) & 0xF);
  const int d2 = static_cast<int>((value >> 8) & 0xF);
  const int d1 = static_cast<int>((value >> 4) & 0xF);
  const int d0 = static_cast<int>(value & 0xF);
  return d3 * 10 + d2 + d1 * 0.1 + d0 * 0.01;
}

}  // namespace

std::int64_t DailyRecordDecoder::ReadHexLE(int digits) {
  std::uint64_t value = 0;
  const int bytes = digits / 2;
  for (int i = 0; i < bytes; ++i) {
    int pair = 0;
    for (int k = 0; k < 2; ++k) {
      const std::size_t at = position_ + static_cast<std::size_t>(i * 2 + k);
      pair = pair * 16 + (at < length_ ? HexDigitValue(text_[at]) : 0);
    }
    value |= static_cast<std::uint64_t>(pair) << (8 * i);
  }
  position_ += static_cast<std::size_t>(digits);
  const int bits = bytes * 8;
  if (bits > 0 && bits < 64 && (value >> (bits - 1)) & 1u) value |= ~std::uint64_t{0} << bits;
  return static_cast<std::int64_t>(value);
}

void DailyRecordDecoder::Decode(const char* text, DailyRecord* record) {
  record_ = record;
  if (!record) return;
  *record = DailyRecord{};
  if (!text) return;
  const std::size_t length = std::strlen(text);
  std::size_t start = 0;
  if (length >= 2 && text[0] == '\x1B') {
    start = 2;
  } else if (length >= 2 && text[1] == '\x1B') {
    start = 3;
  } else if (length >= 1 && text[0] == 'P') {
    start = 1;
  } else {
    return;
  }
  Start(text, start);
  record->number = static_cast<std::int32_t>(ReadHexLE(4));
  if (length < 15) return;
  ReadHexLE(2);
  record->year = static_cast<std::int32_t>(ReadHexLE(4));
  record->month = static_cast<std::int32_t>(ReadHexLE(2));
  record->day = static_cast<std::int32_t>(ReadHexLE(2));
  for (double& rate : record->rates) rate = BcdRate(ReadHexLE(4));
  for (double& total : record->totals) total = static_cast<double>(ReadHexLE(8)) * 0.01;
  record->counter1 = static_cast<std::int32_t>(ReadHexLE(6));
  record->counter2 = static_cast<std::int32_t>(ReadHexLE(4));
  record->counter3 = static_cast<std::int32_t>(ReadHexLE(2));
  record->amount = static_cast<double>(ReadHexLE(8)) * 0.01;
  for (std::size_t i = 0; i < 13 && position_ + i < length_; ++i) record->tail[i] = text_[position_ + i];
}
