/*
 * Checks the SHA-1 code from several entry points against each other, against known digests and,
 * where it runs, against the system's sha1sum. The same bytes go through the one-shot
 * Sha1HexOfBytes, the streaming Sha1Hasher fed in uneven pieces, the file hashers of
 * ConvertCodePage_SK (narrow paths) and SHA1_SK (wide paths), and the raw block functions in
 * portable and processor-instruction form. Test files live in a TempWorkDir that goes away with
 * each test. A file that cannot be read must give an empty optional from Sha1HexOfFile and the
 * mark "-" from both class hashers, never a digest.
 */
#include "device/Sha1.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "device/Convertcodepagesk.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory, removed with its contents at the end of the test.
using TempDir = sim::TempWorkDir;

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before anything hashes it.
std::string WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

// Deterministic for a given seed, so a failing size can be reproduced; each byte is the low eight
// bits of one generator output.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// The system's own tool as the second opinion.
std::string SystemSha1(const std::string& path) {
  // The path is wrapped in single quotes for the shell and error output is dropped, so a missing
  // tool or file gives no line and an empty result.
  const std::string cmd = "sha1sum '" + path + "' 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return {};
  char buf[128] = {};
  const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
  pclose(f);
  // sha1sum prints the 40 hex digits before the file name, and only the digits are kept; an empty
  // return tells the caller to skip the comparison.
  return got ? std::string(buf, 40) : std::string();
}

TEST(Sha1, PublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sha1HexOfBytes(c.message), c.digest) << c.message.size();
    // The same fed in uneven pieces.
    Sha1Hasher h;
    // Piece lengths follow piece*3 % 97 + 1, giving 1, 4, 13, 40, 24, 73, 26 and so on, always
    // between 1 and 97, so pieces straddle the 64-byte block edges at varying offsets; substr
    // trims the last piece at the end of the message.
    for (std::size_t at = 0, piece = 1; at < c.message.size();
         at += piece, piece = piece * 3 % 97 + 1)
      h.Update(std::string_view(c.message).substr(at, piece));
    EXPECT_EQ(h.FinishHex(), c.digest) << c.message.size();
  }
}

TEST(Sha1, FilesAroundTheBlockEdgesMatchTheSystemTool) {
  TempDir dir;
  const SHA1_SK sk;
  const ConvertCodePage_SK cp;
  // Sizes sit at the padding edges: up to 55 bytes, the 0x80 marker and the 8-byte length fit in
  // one 64-byte block, while 56 to 63 need a second; 119 and 120 are the same edge one block
  // later.
  for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000000u}) {
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
    const std::string path = WriteFile(dir.Path() / ("f" + std::to_string(size)), bytes);
    const std::string expect = Sha1HexOfBytes(bytes);
    const std::string system = SystemSha1(path);
    if (!system.empty()) {
      EXPECT_EQ(expect, system) << size;
    }
    EXPECT_EQ(cp.Sha1OfFile(path), expect) << size;
    EXPECT_EQ(sk.HashFile(std::wstring(path.begin(), path.end())), expect) << size;
  }
}

TEST(Sha1, ProcessorInstructionsAgreeWithPortableCode) {
  if (!sha1::HasAcceleratedCompress()) GTEST_SKIP() << "no SHA instructions here";
  // 300 blocks of data, enough for the largest count below.
  const std::string data = RandomBytes(64 * 300, 5);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t blocks : {1u, 2u, 7u, 300u}) {
    std::uint32_t a[5], b[5];
    // Both states start from the same initial value, so any difference comes from the two compress
    // functions alone.
    std::copy(std::begin(sha1::kInitialState), std::end(sha1::kInitialState), a);
    std::copy(std::begin(sha1::kInitialState), std::end(sha1::kInitialState), b);
    sha1::CompressPortable(a, p, blocks);
    sha1::CompressAccelerated(b, p, blocks);
    EXPECT_TRUE(std::equal(a, a + 5, b)) << blocks;
  }
}

TEST(Sha1, OneBlockTransformOfThePaddedMessage) {
  // "abc" padded by hand into one block, through both block entry points.
  unsigned char block[64] = {'a', 'b', 'c', 0x80};
  // 0x80 ends the message and the last byte holds its length in bits, 3 × 8 = 24, big-endian, so
  // this block is the whole padded message and one compression from the initial state yields the
  // final digest words.
  block[63] = 24;
  std::uint32_t s1[5], s2[5];
  std::copy(std::begin(sha1::kInitialState), std::end(sha1::kInitialState), s1);
  std::copy(std::begin(sha1::kInitialState), std::end(sha1::kInitialState), s2);
  SHA1_SK().Transform(block, s1);
  ConvertCodePage_SK().Sha1Block(block, s2);
  const std::uint32_t expect[5] = {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d};
  EXPECT_TRUE(std::equal(s1, s1 + 5, expect));
  EXPECT_TRUE(std::equal(s2, s2 + 5, expect));
}

TEST(Sha1, UnreadableFilesAreToldApartFromDigests) {
  TempDir dir;
  const std::string missing = (dir.Path() / "missing.txt").string();
  const std::string directory = dir.Path().string();
  for (const std::string& path : {missing, directory}) {
    EXPECT_FALSE(Sha1HexOfFile(path).has_value()) << path;
    EXPECT_EQ(ConvertCodePage_SK().Sha1OfFile(path), "-") << path;
    EXPECT_EQ(SHA1_SK().HashFile(std::wstring(path.begin(), path.end())), "-") << path;
  }
  // A null wide path is treated as unreadable too.
  EXPECT_EQ(SHA1_SK().HashFile(static_cast<const wchar_t*>(nullptr)), "-");
  // An empty file has a digest, not the failure mark.
  const std::string empty = WriteFile(dir.Path() / "empty", "");
  EXPECT_EQ(ConvertCodePage_SK().Sha1OfFile(empty), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, LongAndPolishPathsAreHashedWhole) {
  TempDir dir;
  // Well over 100 bytes of path, with Polish letters in the folder names; the
  // wide path and its UTF-8 spelling are built side by side.
  std::string narrow = dir.Path().string();
  // Each byte of the temporary path becomes one wide character, which matches the narrow spelling
  // only while that path is ASCII; the added folder names are spelled separately in each form.
  std::wstring wide(narrow.begin(), narrow.end());
  for (int i = 0; i < 6; ++i) {
    narrow += "/katalog_\xC5\xBC\xC3\xB3\xC5\x82ty_" + std::to_string(i);
    wide += L"/katalog_\u017c\u00f3\u0142ty_" + std::to_wstring(i);
  }
  fs::create_directories(narrow);
  narrow += "/raport_\xC4\x85\xC4\x99.txt";
  wide += L"/raport_\u0105\u0119.txt";
  // Makes sure the path is long enough that a cut-off path would show.
  ASSERT_GT(narrow.size(), 150u);
  WriteFile(narrow, "RAPORT FISKALNY DOBOWY");
  const std::string expect = Sha1HexOfBytes("RAPORT FISKALNY DOBOWY");
  EXPECT_EQ(SHA1_SK().HashFile(wide), expect);
  EXPECT_EQ(ConvertCodePage_SK().Sha1OfFile(narrow), expect);
}

TEST(Sha1, ThreadsHashingAtOnceKeepTheirOwnResults) {
  TempDir dir;
  constexpr int kThreads = 4;
  std::vector<std::string> paths, expect(kThreads), got(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    const std::string bytes = RandomBytes(20000 + t, 100 + t);
    paths.push_back(WriteFile(dir.Path() / ("t" + std::to_string(t)), bytes));
    expect[t] = Sha1HexOfBytes(bytes);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value and each thread writes only its own slot of got, so no locking is
    // needed; file sizes differ by one byte per thread, so mixed-up results would show.
    threads.emplace_back([&, t] {
      std::string last;
      for (int i = 0; i < 50; ++i) last = ConvertCodePage_SK().Sha1OfFile(paths[t]);
      got[t] = last;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(got, expect);
}

}  // namespace
