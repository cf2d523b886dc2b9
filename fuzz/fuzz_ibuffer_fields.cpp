// Fuzzes the byte buffer's field readers and the lenient number parsers on
// device-like replies: the first byte picks a sequence of readers, the next
// few bytes make a search key, the rest is the reply. The sanitizers catch
// any read or write outside the buffer; the readers must never throw and the
// buffer must stay NUL-terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/Helpers.h"
#include "device/Ibuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned program = data[0];
  const std::size_t keyLength = data[1] % 5;
  if (size < 2 + keyLength) return 0;
  std::string key(reinterpret_cast<const char*>(data + 2), keyLength);
  key = key.substr(0, key.find('\0'));
  const std::string reply(reinterpret_cast<const char*>(data + 2 + keyLength),
                          size - 2 - keyLength);

  iBuffer b;
  b.Append(std::string_view(reply));
  std::int64_t parsed = 0;
  b.ParseInt64(nullptr, &parsed);
  b.ParseInt64(b.Data(), &parsed);
  (void)b.NextFieldHasPoint();
  (void)b.Find(key.c_str(), static_cast<int>(program) - 128);
  (void)b.NthString(static_cast<int>(program % 7));

  // Read fields until the reply is used up (each reader either consumes a
  // byte or leaves the buffer as it was; stop after a bounded number).
  for (int step = 0; step < 64 && b.Length() > 0; ++step) {
    const int before = b.Length();
    switch ((program >> (2 * (step % 4))) & 3) {
      case 0:
        (void)b.NextInt();
        break;
      case 1:
        (void)b.NextHex();
        break;
      case 2:
        (void)b.NextDouble();
        break;
      case 3:
        (void)(step % 2 ? b.IntAfter(key.c_str()) : b.HexAfter(key.c_str()));
        break;
    }
    if (b.Length() > before || b.Data()[b.Length()] != 0) std::abort();
    if (b.Length() == before) b.Erase(0, 1);
  }

  (void)ParseInt64Lenient(reply.c_str());
  (void)ParseInt64Lenient(std::string_view(reply));
  (void)ParseFloatLenient(std::string_view(reply));
  std::u16string wide(reply.begin(), reply.end());
  (void)ParseFloatLenient(std::u16string_view(wide));
  (void)ParseInt64Lenient(std::u16string_view(wide));
  (void)IsAllDigits(std::string_view(reply));
  return 0;
}
