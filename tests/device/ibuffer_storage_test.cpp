// The byte buffer: storage, growth, editing, search and operators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "device/Ibuffer.h"

namespace {

// Copies Size() bytes instead of reading up to a NUL, so embedded NULs take part in every
// comparison.
std::string Bytes(const iBuffer& b) { return std::string(b.Data(), b.Size()); }

// Every byte from the length to the end of the area is zero: the NUL at the
// end and no stale bytes behind it.
void ExpectCleanTail(const iBuffer& b) {
  // Checked first so the range below never starts past the area, which must hold at least the data
  // plus its end NUL.
  ASSERT_GE(b.Capacity(), b.Length() + 1);
  const char* begin = b.Data() + b.Length();
  const char* end = b.Data() + b.Capacity();
  // find_if yields end only when every byte from the length to the capacity is zero; otherwise the
  // message gives the offset of the first nonzero byte.
  const char* dirty = std::find_if(begin, end, [](char c) { return c != 0; });
  ASSERT_EQ(dirty, end) << "byte " << (dirty - b.Data()) << " of " << b.Capacity();
}

// A null, empty or short text gets the minimum area of 100, while the 60-byte text gets 120, twice
// its length.
TEST(IBufferStorage, ConstructionCapacities) {
  const std::string sixty(60, 'x');
  struct Case {
    const char* text;
    int length;
    int capacity;
  } cases[] = {
      {nullptr, 0, 100},
      {"", 0, 100},
      {"abc", 3, 100},
      {sixty.c_str(), 60, 120},
  };
  for (const Case& c : cases) {
    iBuffer b(c.text);
    EXPECT_EQ(b.Length(), c.length);
    EXPECT_EQ(b.Capacity(), c.capacity);
    ExpectCleanTail(b);
  }
  iBuffer empty;
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_EQ(empty.Capacity(), 100);
  // The char constructor stores the char even when it is NUL, so the length is 1, unlike the empty
  // text above.
  iBuffer one('\0');
  EXPECT_EQ(one.Length(), 1);
  EXPECT_EQ(one.CharAt(0), 0);
}

TEST(IBufferStorage, GrowthFollowsTheDoublingRule) {
  iBuffer b;
  const std::string s(91, 'a');
  b.Append(s.c_str());  // 0 + 92 + 10 > 100
  // Append's need includes the end NUL (92) while AppendBytes below needs only the 91 bytes, and
  // the expected capacities 394 and 392 differ by two for that one byte.
  EXPECT_EQ(b.Capacity(), 394);
  EXPECT_EQ(Bytes(b), s);
  ExpectCleanTail(b);

  iBuffer bytes;
  bytes.AppendBytes(s.data(), 91);  // grows for the bytes alone: 0 + 91 + 10 > 100
  EXPECT_EQ(bytes.Capacity(), 392);

  iBuffer huge("x");
  EXPECT_EQ(huge.Reserve(0x7FFFFFFF), huge.FreeSpace());  // beyond any buffer: no growth
  // Capacity stays at the minimum, so the oversized request left the area as it was.
  EXPECT_EQ(huge.Capacity(), 100);

  iBuffer r;
  const int free = r.Reserve(100);
  EXPECT_EQ(free, r.FreeSpace());
  // For n = 100 that is at least 130 bytes free.
  EXPECT_GE(free, 120 + 10);  // n + n/5, and the end margin
  // Zero and negative requests never grow the area and return the same free space as before.
  EXPECT_EQ(r.Reserve(0), free);
  EXPECT_EQ(r.Reserve(-5), free);
}

TEST(IBufferStorage, AppendKeepsNulsAndTheEndNul) {
  iBuffer b;
  b.AppendChar('a');
  b.AppendChar('\0');
  b.AppendBytes("b\0c", 3);
  // The string_view overload takes its size, not a NUL, so the leading NUL byte is appended.
  b.Append(std::string_view("\0d", 2));
  EXPECT_EQ(Bytes(b), std::string("a\0b\0c\0d", 7));
  // LengthToNul stops at the first embedded NUL, right after the single 'a', while Length counts
  // all 7 bytes.
  EXPECT_EQ(b.LengthToNul(), 1);
  // A null text, a null pointer with a count and a negative count each append nothing, as the
  // unchanged length of 7 below shows.
  b.Append(static_cast<const char*>(nullptr));
  b.AppendBytes(nullptr, 4);
  b.AppendBytes("zz", -1);
  EXPECT_EQ(b.Length(), 7);
  b.AppendLine("x");
  // AppendLine adds a CR LF pair after the text.
  EXPECT_EQ(Bytes(b).substr(7), "x\r\n");
  EXPECT_EQ(b.Data()[b.Length()], 0);
}

TEST(IBufferStorage, AppendFromItselfSurvivesGrowth) {
  iBuffer b("0123456789");
  // Each round appends the buffer to itself, so the source must be read even when growth moves the
  // data; 10 bytes doubled six times give 640.
  for (int i = 0; i < 6; ++i) b.Append(b);  // 10 * 2^6 bytes, grows on the way
  EXPECT_EQ(b.Length(), 640);
  for (int i = 0; i < b.Length(); ++i) ASSERT_EQ(b.CharAt(i), '0' + i % 10);
  iBuffer c("ab");
  // The text starts at offset 1 of the buffer itself, so 'b' is appended, giving abb.
  c.Append(c.Data() + 1);  // a pointer into its own data
  EXPECT_EQ(Bytes(c), "abb");
  iBuffer p("xy");
  p.Prepend(p);
  EXPECT_EQ(Bytes(p), "xyxy");
}

TEST(IBufferStorage, AccessAtTheEdges) {
  iBuffer b("ab");
  EXPECT_EQ(b.CharAt(0), 'a');
  // Index 2 is the end NUL; 3 and -1 lie outside the data and also read as 0 rather than failing.
  EXPECT_EQ(b.CharAt(2), 0);
  EXPECT_EQ(b.CharAt(3), 0);
  EXPECT_EQ(b.CharAt(-1), 0);
  EXPECT_EQ(b.LastChar(), 'b');
  EXPECT_EQ(iBuffer().LastChar(), 0);
}

TEST(IBufferStorage, EraseRules) {
  // Erase fails only for a start outside 0..length; a count past the end is clipped, and a zero
  // count or an empty buffer succeeds with no change.
  struct Case {
    const char* before;
    int start;
    int count;
    bool result;
    const char* after;
  } cases[] = {
      {"abcdef", 0, 2, true, "cdef"},
      {"abcdef", 2, 100, true, "ab"},  // clipped at the end
      {"abcdef", 5, 1, true, "abcde"},
      {"abcdef", 0, 6, true, ""},
      {"abcdef", 1, 0, true, "abcdef"},       // nothing to erase
      {"", 0, 3, true, ""},                   // empty buffer
      {"abcdef", -1, 1, false, "abcdef"},     // start before the data
      {"abcdef", 6, 1, true, "abcdef"},       // at the end: nothing left to erase
      {"abcdef", 7, 1, false, "abcdef"},      // beyond the end
      {"abcdef", 2, 0x7FFFFFFF, true, "ab"},  // no overflow in start + count
  };
  for (const Case& c : cases) {
    iBuffer b(c.before);
    EXPECT_EQ(b.Erase(c.start, c.count), c.result) << c.before << " " << c.start << "," << c.count;
    EXPECT_EQ(Bytes(b), c.after) << c.before << " " << c.start << "," << c.count;
    ExpectCleanTail(b);
  }
  iBuffer b("abcdef");
  b.Erase(0, 2);
  // The append lands right after the shortened data and the byte past it reads 0, so no erased
  // bytes remain behind it.
  b.AppendChar('x');
  EXPECT_EQ(Bytes(b), "cdefx");
  EXPECT_EQ(b.CharAt(5), 0);
}

TEST(IBufferStorage, RemoveReplaceCountUpper) {
  iBuffer b("A  B ");
  // Every occurrence goes, including the trailing one, and the tail check confirms the freed bytes
  // were zeroed.
  b.RemoveChar(' ');
  EXPECT_EQ(Bytes(b), "AB");
  ExpectCleanTail(b);

  iBuffer r("a;b;;c");
  EXPECT_EQ(r.Count(';'), 3);
  // Replace returns how many bytes it changed; replacing with NUL keeps the length at 6, so Count
  // then finds the three NULs.
  EXPECT_EQ(r.Replace(';', '\0'), 3);
  EXPECT_EQ(Bytes(r), std::string("a\0b\0\0c", 6));
  EXPECT_EQ(r.Count('\0'), 3);

  // Bytes above 0x7F and '{', which directly follows 'z', are left as they are.
  iBuffer u("abz{\xB9\xE9\x41Z1");
  u.ToUpper();
  EXPECT_EQ(Bytes(u),
            "ABZ{\xB9\xE9\x41Z1");  // only a..z change
}

TEST(IBufferStorage, NthStringWalksNulSeparatedSegments) {
  iBuffer b;
  b.AppendBytes("ab\0cd\0ef", 8);
  // Segments are counted from the start of the data; a negative index is treated as 0.
  EXPECT_STREQ(b.NthString(0), "ab");
  EXPECT_STREQ(b.NthString(-3), "ab");
  EXPECT_STREQ(b.NthString(1), "cd");
  EXPECT_STREQ(b.NthString(2), "ef");
  EXPECT_EQ(b.NthString(3), b.Data() + b.Length());  // beyond the last: the end
  EXPECT_EQ(b.NthString(50), b.Data() + b.Length());
}

TEST(IBufferStorage, FindRules) {
  iBuffer b;
  // The NUL at offset 2 does not end the search: "abc" is still found at 3 and "cab" at 5; a start
  // below 0 begins at 0, a start past the length gives -1, and an empty or null pattern matches at
  // the clamped start.
  b.AppendBytes("ab\0abcab", 8);
  struct Case {
    const char* pattern;
    int start;
    int result;
  } cases[] = {
      {"ab", 0, 0},
      {"ab", 1, 3},
      {"ab", 4, 6},
      {"abc", 0, 3},
      {"ABC", 0, -1},
      {"b", -5, 1},
      {"cab", 0, 5},
      {"cabx", 0, -1},
      {"ab", 8, -1},  // at the end
      {"ab", 9, -1},  // beyond the end: no silent restart from 0
      {"", 3, 3},     // empty pattern: the start itself
      {"", -2, 0},
      {"", 8, 8},
      {"", 9, -1},
      {nullptr, 2, 2},
      {"abcabcabcab", 0, -1},  // longer than the data
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.Find(c.pattern, c.start), c.result)
        << (c.pattern ? c.pattern : "(null)") << " from " << c.start;
  }
}

TEST(IBufferStorage, CopyAndAssignment) {
  iBuffer a("hello");
  a.SetFloatFormat("%.1f");
  const char* formatted = a.FormatFloat(1.25);
  EXPECT_STREQ(formatted, "1.2");
  iBuffer copy(a);
  EXPECT_EQ(Bytes(copy), "hello");
  EXPECT_EQ(copy.Capacity(), a.Capacity());
  EXPECT_STREQ(copy.FormatFloat(1.5), "1.500000");  // the float format is not copied

  iBuffer target("x");
  target.SetFloatFormat("%.3f");
  target = a;
  EXPECT_EQ(Bytes(target), "hello");
  EXPECT_STREQ(target.FormatFloat(2), "2.000");  // keeps its own format
  target = target;                               // self-assignment
  EXPECT_EQ(Bytes(target), "hello");

  target = "abc";
  EXPECT_EQ(Bytes(target), "abc");
  // A null text leaves the buffer empty.
  target = static_cast<const char*>(nullptr);
  EXPECT_EQ(target.Length(), 0);

  // Assigning a text that lives in the buffer's own data or results.
  iBuffer self("abcdef");
  // The source points into the data being replaced, so cdef shows the text was taken before the
  // buffer was overwritten.
  self = self.Data() + 2;
  EXPECT_EQ(Bytes(self), "cdef");
  // FormatDec returns text held by the buffer itself; assigning it back must still give 42.
  self = self.FormatDec(std::int64_t{42});
  EXPECT_EQ(Bytes(self), "42");
}

TEST(IBufferStorage, PlusChangesTheLeftOperand) {
  iBuffer b("ab");
  // operator+ appends to b and returns a copy, so both read abx yet stay separate buffers.
  iBuffer r = b + "x";
  EXPECT_EQ(Bytes(b), "abx");
  EXPECT_EQ(Bytes(r), "abx");
  r.AppendChar('!');
  EXPECT_EQ(Bytes(b), "abx");  // a separate buffer
  iBuffer s = b + 'y';
  EXPECT_EQ(Bytes(s), "abxy");
  iBuffer t = b + iBuffer("zz");
  EXPECT_EQ(Bytes(t), "abxyzz");
  EXPECT_EQ(Bytes(b), "abxyzz");
}

TEST(IBufferStorage, ClearKeepsCapacityAndDropsContent) {
  iBuffer b;
  b.Append(std::string(500, 'q'));
  const int capacity = b.Capacity();
  b.NextInt();  // sets a last delimiter
  const char delimiter = b.LastDelimiter();
  b.Clear();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), capacity);
  // Clear resets only the content: the capacity and the last delimiter left by NextInt survive.
  EXPECT_EQ(b.LastDelimiter(), delimiter);
  ExpectCleanTail(b);
}

TEST(IBufferStorage, WideTextBecomesWindows1250) {
  const wchar_t wide[] = {L'Z', 0x0105, 0x017C, 0x0153, 0x2013, L'!', 0};
  iBuffer constructed(wide);
  EXPECT_EQ(Bytes(constructed), "Z\xB9\xBF\x53!");  // U+2013 dropped, U+0153 to its low byte
  iBuffer appended;
  appended.AppendWide(wide);
  EXPECT_EQ(Bytes(appended), "Z\xB9\xBF\x53\x13!");  // nothing dropped
  const char16_t utf16[] = {u'\x141', u'a', 0};
  EXPECT_EQ(Bytes(iBuffer(utf16)), "\xA3\x61");
}

// Random edits against a std::string model; every step checks content, the
// NUL at the end, the zeroed tail and the growth margin.
TEST(IBufferStorage, RandomEditsMatchAModel) {
  // A fixed seed makes every run perform the same 8000 edits, so a reported step number can be
  // replayed.
  std::mt19937 rng(20261212);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto randomText = [&](int maxLen) {
    std::string s(static_cast<std::size_t>(pick(0, maxLen)), '\0');
    // About one byte in five is NUL, so both the binary paths and the NUL-stopping Append are
    // exercised.
    for (char& c : s) c = static_cast<char>(pick(0, 4) == 0 ? 0 : pick('a', 'd'));
    return s;
  };
  iBuffer b;
  std::string model;
  for (int step = 0; step < 8000; ++step) {
    const int op = pick(0, 11);
    switch (op) {
      case 0: {
        const std::string s = randomText(40);
        b.Append(s.c_str());
        // Append of a C string stops at the first NUL, so the model takes only the prefix before
        // it.
        model += s.substr(0, s.find('\0'));
        break;
      }
      case 1: {
        const std::string s = randomText(300);
        b.AppendBytes(s.data(), static_cast<int>(s.size()));
        model += s;
        break;
      }
      case 2: {
        const char c = static_cast<char>(pick(0, 255));
        b.AppendChar(c);
        model.push_back(c);
        break;
      }
      case 3: {
        iBuffer other;
        const std::string s = randomText(30);
        // Built through the string_view overload so that NULs in s reach the prepended buffer.
        other.Append(std::string_view(s));
        b.Prepend(other);
        model.insert(0, s);
        break;
      }
      case 4: {
        const int start = pick(-2, static_cast<int>(model.size()) + 2);
        const int count = pick(-1, 50);
        bool expected = true;
        // Mirrors Erase: a count below 1 or an empty buffer succeeds unchanged, a start outside
        // 0..size fails, and a start equal to size erases nothing.
        if (count >= 1 && !model.empty()) {
          if (start < 0 || start > static_cast<int>(model.size())) {
            expected = false;
          } else {
            model.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
          }
        }
        ASSERT_EQ(b.Erase(start, count), expected);
        break;
      }
      case 5: {
        const char c = static_cast<char>(pick('a', 'd'));
        b.RemoveChar(c);
        std::erase(model, c);
        break;
      }
      case 6: {
        const char from = static_cast<char>(pick('a', 'd'));
        const char to = static_cast<char>(pick('a', 'e'));
        int n = 0;
        for (char& c : model) {
          if (c == from) {
            c = to;
            ++n;
          }
        }
        ASSERT_EQ(b.Replace(from, to), n);
        break;
      }
      case 7: {
        std::string pattern = randomText(3);
        // Cut at the first NUL because Find receives the pattern as a C string.
        pattern = pattern.substr(0, pattern.find('\0'));
        const int start = pick(-1, static_cast<int>(model.size()) + 1);
        int expected = -1;
        // A start past the size expects -1; a negative start searches from 0, matching Find's
        // clamping.
        if (start <= static_cast<int>(model.size())) {
          const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
          const std::size_t at = model.find(pattern, from);
          expected = at == std::string::npos ? -1 : static_cast<int>(at);
        }
        ASSERT_EQ(b.Find(pattern.c_str(), start), expected);
        break;
      }
      case 8:
        // Clear happens on about one visit in 31, so the content usually keeps growing.
        if (pick(0, 30) == 0) {
          b.Clear();
          model.clear();
        }
        break;
      case 9: {
        iBuffer copy(b);
        ASSERT_EQ(Bytes(copy), model);
        // Assigning the copy back also checks assignment from another buffer after the copy
        // constructor.
        b = copy;
        break;
      }
      case 10: {
        const int n = pick(0, 2000);
        b.Reserve(n);
        // At least n plus a fifth of n must be free, for example 1200 bytes for n = 1000.
        ASSERT_GE(b.FreeSpace(), n + n / 5);
        break;
      }
      case 11:
        // Trims 3000 bytes once the model passes 4000, keeping the size bounded while growth still
        // occurs.
        if (model.size() > 4000) {
          b.Erase(0, 3000);
          model.erase(0, 3000);
        }
        break;
    }
    ASSERT_EQ(b.Size(), model.size()) << "step " << step << " op " << op;
    ASSERT_EQ(Bytes(b), model) << "step " << step << " op " << op;
    ASSERT_GE(b.Capacity(), 100);
    ASSERT_LE(b.Length() + 1, b.Capacity());
    // Only the appending and prepending ops must leave the 10-byte margin; the others are held
    // just to room for the end NUL.
    if (op <= 3) {
      ASSERT_LE(b.Length() + 10, b.Capacity());
    }
    ExpectCleanTail(b);
  }
}

}  // namespace
