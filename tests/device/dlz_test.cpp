#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/DlzRingDecoder.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

using sim::RingDecode;

std::string Decoded(const std::string& in, int* result = nullptr) {
  std::string out = "previous content";
  const int r = dlz::Decode(in, out);
  if (result) *result = r;
  return out;
}

TEST(DlzDecode, KnownStreams) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
    int result;
  };
  const Case cases[] = {
      {"two literals", Bytes({0xC1, 0xC2, 0xFF}), "AB", dlz::kOk},
      {"copy of 2 from distance 0", Bytes({0xC1, 0x00, 0xC2, 0xFF}), "AAAB", dlz::kOk},
      {"copy before any output gives zeros", Bytes({0x02, 0xC1, 0xFF}), std::string("\0\0A", 3),
       dlz::kOk},
      {"three-byte token",
       sim::DlzLiteral('x') + sim::DlzLiteral('y') + Bytes({0x0F, 0x00, 0xC1, 0xFF}),
       "xy"
       "xyxyxyxyx"
       "A",
       dlz::kOk},
      {"length 257 wraps to 1", Bytes({0xC1, 0x7F, 0x01, 0x00, 0xC2, 0xFF}), "AAB", dlz::kOk},
      {"length 256 wraps to 0", Bytes({0xC1, 0x7E, 0x01, 0x00, 0xC2, 0xFF}), "AB", dlz::kOk},
      {"end byte inside a token drops it", Bytes({0xC1, 0x00, 0xFF, 0xC3}), "A", dlz::kOk},
      {"bytes after the end byte are ignored", Bytes({0xC1, 0xFF, 0xC2}), "A", dlz::kOk},
      {"empty source", "", "", dlz::kOk},
      {"lone end byte", Bytes({0xFF}), "", dlz::kOk},
      {"five bytes below 0x80 pass through",
       Bytes({0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0xFF, 0x47}), "ABCDEF", dlz::kTokenTooLong},
      {"fifth byte high passes through raw", Bytes({0xC1, 1, 2, 3, 4, 0xC5, 0x80}),
       "A" + Bytes({1, 2, 3, 4, 0xC5, 0x80}), dlz::kTokenTooLong},
      {"cut after a whole token", Bytes({0xC1, 0xC2}), "AB", dlz::kIncomplete},
      {"cut inside a token", Bytes({0xC1, 0x00}), "A", dlz::kIncomplete},
      {"cut inside a copy-only prefix", Bytes({0x00}), "", dlz::kIncomplete},
  };
  for (const Case& c : cases) {
    int result = 99;
    EXPECT_EQ(Decoded(c.in, &result), c.out) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
    std::string ring;
    EXPECT_EQ(RingDecode(c.in, ring), c.result) << c.what;
    EXPECT_EQ(ring, c.out) << c.what;
  }
}

iBuffer BufferOf(const std::string& bytes) {
  iBuffer b;
  b.Append(std::string_view(bytes));
  return b;
}

TEST(DlzDecompClass, DecodesBetweenBuffers) {
  struct Case {
    std::string in;
    std::string out;
    int result;
  };
  // NUL bytes inside the stream are tokens like any other.
  const Case cases[] = {
      {Bytes({0xC1, 0x00, 0xC2, 0xFF}), "AAAB", dlz::kOk},
      {Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}), std::string(5, '\0'), dlz::kTokenTooLong},
      {Bytes({0xC1, 0xC2}), "AB", dlz::kIncomplete},
      {"", "", dlz::kOk},
  };
  for (const Case& c : cases) {
    iBuffer source = BufferOf(c.in);
    iBuffer destination("old text that must go");
    DLZ_DecompClass d(&source, &destination);
    EXPECT_EQ(d.Decompress(), c.result);
    EXPECT_EQ(destination.ToString(), c.out);
    EXPECT_EQ(destination.Data()[destination.Length()], '\0');
    EXPECT_EQ(source.ToString(), c.in) << "the source is left alone";
  }
}

TEST(DlzDecompClass, MissingOrSharedBuffers) {
  iBuffer out("x");
  EXPECT_EQ(DLZ_DecompClass(nullptr, &out).Decompress(), dlz::kOk);
  EXPECT_EQ(out.Length(), 0);
  iBuffer in = BufferOf(Bytes({0xC1, 0xFF}));
  EXPECT_EQ(DLZ_DecompClass(&in, nullptr).Decompress(), dlz::kNoMemory);
  // One buffer as both source and destination: decoded from what it held.
  iBuffer both = BufferOf(sim::DlzEncode("PARAGON FISKALNY PARAGON FISKALNY"));
  EXPECT_EQ(DLZ_DecompClass(&both, &both).Decompress(), dlz::kOk);
  EXPECT_EQ(both.ToString(), "PARAGON FISKALNY PARAGON FISKALNY");
}

TEST(DlzDecompClass, LargeJournalBlock) {
  const std::string text = sim::SampleJournalText(300000, 11);
  iBuffer source = BufferOf(sim::DlzEncode(text));
  iBuffer destination;
  EXPECT_EQ(DLZ_DecompClass(&source, &destination).Decompress(), dlz::kOk);
  EXPECT_EQ(destination.Size(), text.size());
  EXPECT_TRUE(destination.View() == text);
  // A block that grows far beyond three times its size keeps every byte
  // through the destination's growth.
  const std::string blanks = std::string(100000, ' ') + "KONIEC";
  iBuffer dense = BufferOf(sim::DlzEncode(blanks));
  ASSERT_LT(dense.Size() * 10, blanks.size());
  EXPECT_EQ(DLZ_DecompClass(&dense, &destination).Decompress(), dlz::kOk);
  EXPECT_TRUE(destination.View() == blanks);
}

TEST(DlzDecode, CopiesFromTheWholeWindow) {
  // 2048 distinct-looking bytes, then a copy from the oldest byte still in the
  // ring (distance 2047) and one from the newest (distance 0), overlapping.
  std::mt19937 rng(7);
  std::string text;
  for (int i = 0; i < 2048; ++i) text += static_cast<char>(rng() % 0x7F);
  std::string stream;
  for (char c : text) stream += sim::DlzLiteral(c);
  stream += sim::DlzToken(255, 2047, 'Q');
  stream += sim::DlzToken(40, 0, 'R');
  stream += sim::DlzToken(9, 2047, 'S');
  stream += '\xFF';
  std::string expect = text + text.substr(0, 255) + 'Q';
  expect += std::string(40, 'Q') + 'R';
  expect += expect.substr(expect.size() - 2048, 9) + 'S';
  EXPECT_EQ(Decoded(stream), expect);
}

TEST(DlzDecode, AgreesWithTheRingOnArbitraryBytes) {
  // Random streams with many short tokens, long copies, end bytes and five-byte
  // runs; both decoders must give the same bytes and result.
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 400);
    const int bias = static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
      unsigned b = rng() % 256;
      if (bias == 0 && b == 0xFF) b = 0xFE;  // some streams without an end byte
      if (bias == 1 && (rng() % 3) == 0) b |= 0x80;
      in += static_cast<char>(b);
    }
    std::string fast;
    std::string ring;
    const int rf = dlz::Decode(in, fast);
    const int rr = RingDecode(in, ring);
    ASSERT_EQ(rf, rr) << "round " << round;
    ASSERT_EQ(fast, ring) << "round " << round;
  }
}

TEST(DlzDecode, RoundTripsJournalText) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const std::string text = sim::SampleJournalText(50000 + seed * 7919, seed);
    const std::string stream = sim::DlzEncode(text);
    EXPECT_LT(stream.size(), text.size() / 2) << "the encoder should find the repeats";
    int result = 99;
    EXPECT_EQ(Decoded(stream, &result), text);
    EXPECT_EQ(result, dlz::kOk);
  }
}

TEST(DlzDecode, RoundTripsRandomSevenBitText) {
  // Little alphabets make long and overlapping copies, wide ones mostly
  // literals; lengths cross the 2048-byte ring several times.
  std::mt19937 rng(99);
  for (int alphabet : {1, 2, 5, 30, 127}) {
    std::string text;
    const int n = 3000 + static_cast<int>(rng() % 6000);
    while (static_cast<int>(text.size()) < n) {
      if (!text.empty() && rng() % 4 == 0) {
        const std::size_t from = rng() % text.size();
        text += text.substr(from, rng() % 300);
      } else {
        text += static_cast<char>(rng() % alphabet);
      }
    }
    std::string out;
    EXPECT_EQ(dlz::Decode(sim::DlzEncode(text), out), dlz::kOk) << alphabet;
    EXPECT_EQ(out, text) << alphabet;
  }
}

TEST(DlzDecompClass, MappedDecodingMapsEveryByteOnce) {
  // A map that is no identity on its own results: a byte mapped twice, or
  // not at all, comes out wrong.
  unsigned char map[256];
  for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c * 37 + 11);
  auto mapped = [&](const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
  };
  std::vector<std::string> streams = {
      Bytes({0x02, 0xC1, 0xFF}),                          // a copy from the ring's zeros
      Bytes({0xC1, 0x7F, 0x01, 0x00, 0xC2, 0xFF}),        // a run from the last byte
      Bytes({0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0xFF}),  // passed through
      Bytes({0xC1, 1, 2, 3, 4, 0xC5, 0x80}),
      Bytes({0xC1, 0x00}),                                // cut inside a token
      sim::DlzEncode(sim::SampleJournalText(20000, 5)),
  };
  std::mt19937 rng(777);
  for (int round = 0; round < 500; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) in += static_cast<char>(rng() % 256);
    streams.push_back(in);
  }
  for (const std::string& in : streams) {
    iBuffer source = BufferOf(in);
    iBuffer plain;
    iBuffer direct("old text that must go");
    const int expected = DLZ_DecompClass(&source, &plain).Decompress();
    ASSERT_EQ(DLZ_DecompClass(&source, &direct).DecompressMapped(map), expected);
    ASSERT_EQ(direct.ToString(), mapped(plain.ToString()));
    EXPECT_EQ(direct.Data()[direct.Length()], '\0');
  }
}

// A stream whose every bit counts decodes like no other stream: the checks
// turn down what the decoder reads past or ignores.
TEST(DlzEveryBitCounts, TurnsDownWhatTheDecoderIgnores) {
  std::string ten;
  for (char c : std::string("abcdefghij")) ten += sim::DlzLiteral(static_cast<unsigned char>(c));
  // A four-byte token copying the ten letters (distance 9), then 'k'.
  const std::string copy = sim::DlzToken(10, 9, 'k');
  ASSERT_EQ(copy.size(), 4u);
  std::string ignoredBit = copy;
  ignoredBit[2] = static_cast<char>(ignoredBit[2] | 0x20);
  struct Case {
    const char* name;
    std::string stream;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"literals and the end byte", Bytes({0xC1, 0xC2, 0xFF}), true},
      {"a four-byte copy", ten + copy + "\xFF", true},
      {"the same copy with bit 5 of its third byte set", ten + ignoredBit + "\xFF", false},
      {"the same copy with bit 6 of its third byte set",
       ten + copy.substr(0, 2) + static_cast<char>(copy[2] | 0x40) + copy.substr(3) + "\xFF", false},
      {"a four-byte token whose length wraps to 0", ten + sim::DlzToken4(254, 3, 'k') + "\xFF", false},
      {"a four-byte token copying one byte", ten + sim::DlzToken4(255, 3, 'k') + "\xFF", true},
      {"a copy reaching before the first byte", sim::DlzLiteral('a') + sim::DlzToken(2, 1, 'b') + "\xFF", false},
      {"a copy of the last byte written", sim::DlzLiteral('a') + sim::DlzToken(2, 0, 'b') + "\xFF", true},
      {"a token the end byte cuts off", Bytes({0xC1, 0x05, 0xFF}), false},
      {"bytes after the end byte", Bytes({0xC1, 0xFF, 0xC2}), false},
      {"no end byte", Bytes({0xC1, 0xC2}), false},
      {"a token longer than four bytes", Bytes({0x01, 0x01, 0x01, 0x01, 0xC1, 0xFF}), false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dlz::EveryBitCounts(c.stream), c.counts) << c.name;
    // Whatever the check says, a stream it takes decodes whole.
    if (c.counts) {
      int result = 99;
      Decoded(c.stream, &result);
      EXPECT_EQ(result, dlz::kOk) << c.name;
    }
  }
  // Journal text as the encoder writes it.
  const std::string text = sim::SampleJournalText(40000, 5);
  EXPECT_TRUE(dlz::EveryBitCounts(sim::DlzEncode(text)));
}

TEST(DlzEncoder, UsesEveryTokenForm) {
  std::string text(5000, 'a');
  for (std::size_t i = 0; i < text.size(); i += 3) text[i] = static_cast<char>('a' + i % 23);
  const std::string stream = sim::DlzEncode(text);
  // Decoding with a decoder that understands only a subset would fail, so
  // check the forms the stream holds: count tokens by their length.
  int forms[5] = {};
  int k = 0;
  for (unsigned char b : stream) {
    if (b == 0xFF) break;
    ++k;
    if (b >= 0x80) {
      ++forms[k];
      k = 0;
    }
  }
  EXPECT_GT(forms[1], 0);
  EXPECT_GT(forms[2], 0);
  EXPECT_GT(forms[3], 0);
  EXPECT_GT(forms[4], 0);
  std::string out;
  EXPECT_EQ(dlz::Decode(stream, out), dlz::kOk);
  EXPECT_EQ(out, text);
  EXPECT_THROW(sim::DlzEncode(std::string(1, '\x7F')), std::invalid_argument);
}

#if defined(__SANITIZE_ADDRESS__)
#define ODCZYT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ODCZYT_ASAN 1
#endif
#endif

#ifndef ODCZYT_ASAN
TEST(DlzDecodeDeathTest, OutOfMemoryIsAResultNotAnException) {
  // Four-byte tokens copying 255 bytes each: 2 MiB of stream want 128 MiB of
  // output, well above what the child may add to its address space.
  std::string stream = sim::DlzLiteral('a');
  const std::string token = sim::DlzToken(255, 0, 'a');
  while (stream.size() < (2u << 20)) stream += token;
  auto decodeWithLittleMemory = [&stream] {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (48u << 20);
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_AS, &lim);
    std::string out;
    if (dlz::Decode(stream, out) != dlz::kNoMemory || !out.empty()) std::exit(1);
    iBuffer source = BufferOf(stream);
    iBuffer destination("old");
    const int r = DLZ_DecompClass(&source, &destination).Decompress();
    std::exit(r == dlz::kNoMemory && destination.Length() == 0 ? 0 : 2);
  };
  EXPECT_EXIT(decodeWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
