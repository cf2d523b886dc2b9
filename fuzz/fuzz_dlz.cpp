// Fuzzes the journal decompressor: any bytes as a compressed block. The
// sanitizers catch reads and writes outside the buffers; the output is
// checked against a plain ring decoder and the result against the rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "tests/sim/DlzRingDecoder.h"

using sim::RingDecode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  const int result = dlz::Decode(in, out);
  std::string expect;
  const int expectResult = RingDecode(in, expect);
  if (result != expectResult || out != expect) std::abort();
  // A stream whose every bit counts is a whole one.
  if (dlz::EveryBitCounts(in) && result != dlz::kOk) std::abort();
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
