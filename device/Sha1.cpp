/*
 * Computes SHA-1 digests. Sha1Hasher collects input into 64-byte blocks and hands whole blocks to
 * sha1::Compress, which uses the SHA-instruction path when the processor reports support for it
 * and the portable rounds otherwise. Finish pads the message, writes out the five state words
 * big-endian and resets the hasher, so one object can hash several messages in turn. The byte and
 * file helpers use a fresh hasher on each call, and the two window-layer classes turn a failed
 * file hash into "-" and pass single blocks to the same compression function.
 */
#include "device/Sha1.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "device/Convertcodepagesk.h"
#include "device/Helpers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Defined only on x86 builds; it enables the SHA-instruction code below and otherwise selects the
// fallback that runs the portable code.
#define ODCZYT_SHA1_X86 1
#endif

namespace sha1 {
namespace {

// Rotates left by n bits. Every call here passes 1, 5 or 30, so neither shift reaches 32.
inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Reads four bytes as one big-endian word, because SHA-1 treats the message as big-endian words
// whatever the host byte order.
inline std::uint32_t LoadBig(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

// One round: the five working words rotate by naming, so each round is
// written with its words in the order they hold at that round.
#define ODCZYT_SHA1_W(t) \
  (w[(t)&15] = Rol(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1))
// The choose function of rounds 0..19: each bit comes from c where b has a 1 and from d where b
// has a 0.
#define ODCZYT_SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
// Parity of the three words, used for rounds 20..39 and 60..79.
#define ODCZYT_SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
// Bitwise majority of the three words, used for rounds 40..59.
#define ODCZYT_SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// Adds into e, then rotates b by 30. The caller renames the words so that this round's e becomes
// the next round's a.
#define ODCZYT_SHA1_ROUND(a, b, c, d, e, f, k, x) \
  do {                                            \
    (e) += Rol(a, 5) + f(b, c, d) + (k) + (x);    \
    (b) = Rol(b, 30);                             \
  } while (0)
// Five rounds in a row. After five renamings each word is back under its starting name, so these
// groups can follow one another directly.
#define ODCZYT_SHA1_FIVE(t, f, k, W)                  \
  ODCZYT_SHA1_ROUND(a, b, c, d, e, f, k, W((t)));     \
  ODCZYT_SHA1_ROUND(e, a, b, c, d, f, k, W((t) + 1)); \
  ODCZYT_SHA1_ROUND(d, e, a, b, c, f, k, W((t) + 2)); \
  ODCZYT_SHA1_ROUND(c, d, e, a, b, f, k, W((t) + 3)); \
  ODCZYT_SHA1_ROUND(b, c, d, e, a, f, k, W((t) + 4))
// Rounds 0..15 read the loaded words as they are. From round 16 on, W overwrites the 16-word ring
// in place: t = 16 writes w[0] from w[13], w[8], w[2] and w[0].
#define ODCZYT_SHA1_W0(t) (w[(t)])

// Processes count blocks of 64 bytes each and adds each block's result into state. A count of 0
// leaves state unchanged.
void CompressPortable(std::uint32_t state[5], const unsigned char* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBig(blocks + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // Rounds 0..19 use the choose function and the first constant. The lines below switch to the
    // next function and constant every 20 rounds.
    ODCZYT_SHA1_FIVE(0, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W0);
    ODCZYT_SHA1_FIVE(5, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W0);
    ODCZYT_SHA1_FIVE(10, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W0);
    // Round 15 is written on its own because rounds 15..19 mix a loaded word with computed ones,
    // and one five-round group cannot use both word sources.
    ODCZYT_SHA1_ROUND(a, b, c, d, e, ODCZYT_SHA1_F1, 0x5A827999u, w[15]);
    ODCZYT_SHA1_ROUND(e, a, b, c, d, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W(16));
    ODCZYT_SHA1_ROUND(d, e, a, b, c, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W(17));
    ODCZYT_SHA1_ROUND(c, d, e, a, b, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W(18));
    ODCZYT_SHA1_ROUND(b, c, d, e, a, ODCZYT_SHA1_F1, 0x5A827999u, ODCZYT_SHA1_W(19));
    ODCZYT_SHA1_FIVE(20, ODCZYT_SHA1_F2, 0x6ED9EBA1u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(25, ODCZYT_SHA1_F2, 0x6ED9EBA1u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(30, ODCZYT_SHA1_F2, 0x6ED9EBA1u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(35, ODCZYT_SHA1_F2, 0x6ED9EBA1u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(40, ODCZYT_SHA1_F3, 0x8F1BBCDCu, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(45, ODCZYT_SHA1_F3, 0x8F1BBCDCu, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(50, ODCZYT_SHA1_F3, 0x8F1BBCDCu, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(55, ODCZYT_SHA1_F3, 0x8F1BBCDCu, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(60, ODCZYT_SHA1_F2, 0xCA62C1D6u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(65, ODCZYT_SHA1_F2, 0xCA62C1D6u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(70, ODCZYT_SHA1_F2, 0xCA62C1D6u, ODCZYT_SHA1_W);
    ODCZYT_SHA1_FIVE(75, ODCZYT_SHA1_F2, 0xCA62C1D6u, ODCZYT_SHA1_W);
    // The feed-forward step: the block's result is added, modulo 2^32, to the state the block
    // started from.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

#undef ODCZYT_SHA1_W
#undef ODCZYT_SHA1_W0
#undef ODCZYT_SHA1_F1
#undef ODCZYT_SHA1_F2
#undef ODCZYT_SHA1_F3
#undef ODCZYT_SHA1_ROUND
#undef ODCZYT_SHA1_FIVE

#ifdef ODCZYT_SHA1_X86

namespace {

// Lets these functions use the SHA and SSE instructions in a build not compiled for them. Compress
// reaches them only after HasAcceleratedCompress has confirmed the processor has them.
#define ODCZYT_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds per group, twenty groups. Message words are kept in four
// registers that the SHA instructions extend in place; group G works on
// m[G % 4] and prepares the words of the groups after it.
template <int G>
ODCZYT_SHA_TARGET inline void Group(__m128i& abcd, __m128i& e0, __m128i& e1, __m128i m[4],
                                    const unsigned char* data, __m128i mask) {
  // Group G does rounds 4G..4G+3 with the message words in m[G % 4]. For example, G = 7 covers
  // rounds 28..31, uses m[3] and round function 7 / 5 = 1.
  constexpr int cur = G % 4;
  // Groups 1..3 load the block's other three 16-byte pieces. Group 0 uses the m[0] the caller
  // loaded, and from group 4 on all words are computed.
  if constexpr (G >= 1 && G <= 3) {
    m[cur] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * G)), mask);
  }
  // The two E registers take turns: one feeds this group, and the other receives the current ABCD,
  // whose A becomes the next group's E.
  __m128i& eUse = (G % 2 == 0) ? e0 : e1;
  __m128i& eNext = (G % 2 == 0) ? e1 : e0;
  // Group 0 adds its words to the E taken from the state. Later groups use sha1nexte to derive E
  // from the previous group's A.
  if constexpr (G == 0) {
    eUse = _mm_add_epi32(eUse, m[0]);
  } else {
    eUse = _mm_sha1nexte_epu32(eUse, m[cur]);
  }
  eNext = abcd;
  // Schedule steps for later groups, limited to groups whose words are still needed: msg2 finishes
  // the words of group G + 1, msg1 starts those of group G + 3, and the xor adds in a part for
  // group G + 2.
  if constexpr (G >= 3 && G <= 18) m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], m[cur]);
  // The immediate G / 5 selects the function and constant: groups 0..4 are rounds 0..19, groups
  // 5..9 are rounds 20..39, and so on.
  abcd = _mm_sha1rnds4_epu32(abcd, eUse, G / 5);
  if constexpr (G >= 1 && G <= 16) m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], m[cur]);
  if constexpr (G >= 2 && G <= 17) m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], m[cur]);
}

// A fold expression expands this to Group<0> through Group<19> in order. The order matters because
// each group reads registers that earlier groups wrote.
template <int... G>
ODCZYT_SHA_TARGET inline void AllGroups(std::integer_sequence<int, G...>, __m128i& abcd,
                                        __m128i& e0, __m128i& e1, __m128i m[4],
                                        const unsigned char* data, __m128i mask) {
  (Group<G>(abcd, e0, e1, m, data, mask), ...);
}

}  // namespace

ODCZYT_SHA_TARGET void CompressAccelerated(std::uint32_t state[5], const unsigned char* blocks,
                                           std::size_t count) {
  // Byte-shuffle mask applied to each loaded 16-byte piece, so its big-endian message words land
  // in the lanes the SHA instructions read.
  const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // The state words are reversed so that A sits in the top lane, and E goes alone into the top
  // lane of e0. This is the layout sha1rnds4 and sha1nexte work on.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count > 0; --count, blocks += 64) {
    // The block's starting values, added back after its 80 rounds.
    const __m128i abcdSave = abcd;
    const __m128i eSave = e0;
    __m128i e1;
    __m128i m[4];
    m[0] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks)), mask);
    AllGroups(std::make_integer_sequence<int, 20>{}, abcd, e0, e1, m, blocks, mask);
    // Derives the final E from the A saved before the last group, rotating it, and adds the
    // block's starting E in the same step.
    e0 = _mm_sha1nexte_epu32(e0, eSave);
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  // Reverses the lanes back so the words return to state[0..4] in order.
  abcd = _mm_shuffle_epi32(abcd, 0x1B);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

// The check runs once, on the first call. The language makes the static initialiser run once even
// when several threads call at the same time.
bool HasAcceleratedCompress() {
  static const bool has = [] {
    unsigned a, b, c, d;
    // If leaf 1 or leaf 7 is above the processor's highest supported leaf, __get_cpuid fails, and
    // that counts as no support.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9);
    const bool sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
  }();
  return has;
}

#else

// Builds without x86 report no acceleration, and the accelerated entry runs the portable code, so
// callers need no build checks of their own.
bool HasAcceleratedCompress() { return false; }
void CompressAccelerated(std::uint32_t state[5], const unsigned char* blocks, std::size_t count) {
  CompressPortable(state, blocks, count);
}

#endif

// Chooses the path on every call. The processor check is cached, so choosing costs only a read of
// a static value.
void Compress(std::uint32_t state[5], const unsigned char* blocks, std::size_t count) {
  if (HasAcceleratedCompress()) {
    CompressAccelerated(state, blocks, count);
  } else {
    CompressPortable(state, blocks, count);
  }
}

}  // namespace sha1

// Loads the standard initial words and drops any buffered bytes and the length. The constructor
// calls this, so a new hasher is ready to use.
void Sha1Hasher::Reset() {
  std::memcpy(state_, sha1::kInitialState, sizeof state_);
  used_ = 0;
  total_ = 0;
}

// used_ counts the bytes waiting in block_, which is always fewer than 64 between calls. total_
// counts every byte fed since the reset, for the length written in the padding.
void Sha1Hasher::Update(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  total_ += size;
  // Tops up the waiting block first. If the input cannot fill it, the bytes stay buffered and the
  // call returns.
  if (used_ > 0) {
    const std::size_t take = std::min(size, sizeof block_ - used_);
    std::memcpy(block_ + used_, p, take);
    used_ += take;
    p += take;
    size -= take;
    if (used_ < sizeof block_) return;
    sha1::Compress(state_, block_, 1);
    used_ = 0;
  }
  // Whole blocks are compressed straight from the caller's buffer without copying. For example,
  // 150 bytes with nothing waiting compress two blocks and keep 22.
  if (size >= 64) {
    sha1::Compress(state_, p, size / 64);
    p += size / 64 * 64;
    size %= 64;
  }
  // The remaining 0..63 bytes wait for the next Update or for Finish.
  std::memcpy(block_, p, size);
  used_ = size;
}

Sha1Digest Sha1Hasher::Finish() {
  // The bit length is taken before the padding is fed, because Update adds the padding bytes to
  // total_.
  const std::uint64_t bits = total_ * 8;
  // 0x80, zeros up to 56 bytes into a block, the length as 64-bit big-endian.
  unsigned char pad[72] = {0x80};
  // One 0x80 byte plus the eight length bytes must fit. With used_ 10 the padding is 46 bytes, so
  // 10 + 46 + 8 = 64 is one block. With used_ 60 it is 60 bytes, so 60 + 60 + 8 = 128 is two
  // blocks. The largest case, used_ 56, needs 64 + 8 = 72 bytes, the size of the array.
  const std::size_t padLength = (used_ < 56 ? 56 - used_ : 120 - used_);
  for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Update(pad, padLength + 8);
  Sha1Digest d;
  // Each state word is written most significant byte first.
  for (int i = 0; i < 5; ++i) {
    d[4 * i] = static_cast<unsigned char>(state_[i] >> 24);
    d[4 * i + 1] = static_cast<unsigned char>(state_[i] >> 16);
    d[4 * i + 2] = static_cast<unsigned char>(state_[i] >> 8);
    d[4 * i + 3] = static_cast<unsigned char>(state_[i]);
  }
  // Leaves the hasher ready for a new message.
  Reset();
  return d;
}

std::string Sha1Hasher::FinishHex() { return Sha1Hex(Finish()); }

std::string Sha1Hex(const Sha1Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s(40, '0');
  // Each byte gives two digits, high nibble first, which fills all 40 characters.
  for (std::size_t i = 0; i < digest.size(); ++i) {
    s[2 * i] = kHex[digest[i] >> 4];
    s[2 * i + 1] = kHex[digest[i] & 15];
  }
  return s;
}

std::string Sha1HexOfBytes(std::string_view data) {
  Sha1Hasher h;
  h.Update(data);
  return h.FinishHex();
}

// Reads the file in 256 KiB chunks with the POSIX calls. O_CLOEXEC keeps the descriptor out of any
// child process.
std::optional<std::string> Sha1HexOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr std::size_t kChunk = 256 * 1024;
  // A failed allocation gives no digest instead of an exception.
  std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kChunk]);
  Sha1Hasher h;
  bool ok = buf != nullptr;
  while (ok) {
    const ssize_t n = ::read(fd, buf.get(), kChunk);
    if (n > 0) {
      h.Update(buf.get(), static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;  // a directory or a read error: no digest of a partial file
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return h.FinishHex();
}

namespace {

// The wide path (UTF-32 on this platform) as UTF-8; values that are no
// character become U+FFFD.
std::string WideToUtf8(const std::wstring& w) {
  std::string s;
  s.reserve(w.size());
  for (wchar_t wc : w) AppendUtf8(s, static_cast<char32_t>(wc));
  return s;
}

}  // namespace

// The wide path is turned into UTF-8 before it reaches open. A file that cannot be opened or read
// to its end gives "-".
std::string SHA1_SK::HashFile(const std::wstring& path) const {
  return Sha1HexOfFile(WideToUtf8(path)).value_or("-");
}

std::string SHA1_SK::HashFile(const wchar_t* path) const {
  return path ? HashFile(std::wstring(path)) : std::string("-");
}

// Compresses exactly one block into the caller's state. Padding and producing the final digest are
// left to the caller.
void SHA1_SK::Transform(const unsigned char block[64], std::uint32_t state[5]) const {
  sha1::Compress(state, block, 1);
}

// Uses the path exactly as given, with no wide-to-UTF-8 step. A failure gives "-".
std::string ConvertCodePage_SK::Sha1OfFile(const std::string& path) const {
  return Sha1HexOfFile(path).value_or("-");
}

// The same single-block compression as SHA1_SK::Transform.
void ConvertCodePage_SK::Sha1Block(const unsigned char block[64], std::uint32_t state[5]) const {
  sha1::Compress(state, block, 1);
}
