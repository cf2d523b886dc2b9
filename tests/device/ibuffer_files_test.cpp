// The byte buffer's file operations.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "device/Ibuffer.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory under the system temporary directory, and TearDown removes it
// with everything inside.
class IBufferFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ibuffer-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer from data(). A null
    // result fails the assertion and ends SetUp.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path dir_;
};

// The path behind a double quote, and before another when `closed`.
std::string Quoted(const std::string& path, bool closed) {
  std::string s(1, '"');
  s.append(path);
  if (closed) s.push_back('"');
  return s;
}

// Every byte value from 0 to 255 appears twice, 512 bytes in all. NULs and bytes at 0x80 and above
// would expose any text-mode or NUL-terminated handling.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s + s;
}

TEST_F(IBufferFiles, SaveAndLoadKeepEveryByte) {
  iBuffer b;
  b.Append(std::string_view(AllBytes()));
  const std::string path = PathOf("all.bin");
  ASSERT_TRUE(b.SaveToFile(path));
  EXPECT_EQ(Read(path), AllBytes());

  // loaded starts with content, so the check shows that LoadFromFile replaces the content rather
  // than appending to it.
  iBuffer loaded("old content");
  ASSERT_TRUE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.ToString(), AllBytes());
  // A NUL is kept after the last byte even though the data itself contains NULs.
  EXPECT_EQ(loaded.Data()[loaded.Length()], 0);

  // AppendToFile adds to the end of the existing file, so the file ends up holding the bytes twice
  // over.
  ASSERT_TRUE(b.AppendToFile(path));
  EXPECT_EQ(Read(path), AllBytes() + AllBytes());
}

TEST_F(IBufferFiles, LargeFileLoadsWhole) {
  // The file is 3,000,001 bytes, and the i*7%251 pattern gives neighbouring offsets different
  // bytes, so a chunk lost or read twice changes the content.
  std::string big(3'000'001, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  Write(PathOf("big.bin"), big);
  iBuffer b;
  ASSERT_TRUE(b.LoadFromFile(PathOf("big.bin")));
  EXPECT_EQ(b.Size(), big.size());
  EXPECT_TRUE(b.View() == big);
}

TEST_F(IBufferFiles, MissingOrEmptyFileGivesFalseAndEmptyBuffer) {
  Write(PathOf("empty"), "");
  for (const std::string& path :
       {PathOf("missing"), PathOf("empty"), dir_.string(), std::string()}) {
    iBuffer b("leftover");
    EXPECT_FALSE(b.LoadFromFile(path)) << path;
    EXPECT_EQ(b.Length(), 0) << path;
  }
}

TEST_F(IBufferFiles, LengthIsWhatWasReadNotWhatTheSizeSaid) {
  // Files of the proc filesystem report a size of 0 but have content.
  iBuffer b;
  ASSERT_TRUE(b.LoadFromFile("/proc/self/status"));
  EXPECT_NE(b.Find("Name:", 0), -1);
  // Equal lengths mean the loaded text holds no NUL and no read ran past the bytes actually read.
  EXPECT_EQ(b.LengthToNul(), b.Length());
}

// Only one surrounding pair of double quotes is stripped. An unpaired quote or a leading blank
// stays in the name, so opening fails and the buffer stays empty.
TEST_F(IBufferFiles, PathsAreUsedAsGivenExceptSurroundingQuotes) {
  const std::string plain = PathOf("plain.txt");
  const std::string polish = PathOf("\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.txt");  // UTF-8 name
  Write(plain, "P");
  Write(polish, "Z");
  struct Case {
    std::string path;
    bool opens;
    const char* content;
  } cases[] = {
      {plain, true, "P"},                              // absolute path: nothing dropped
      {Quoted(plain, true), true, "P"},                // one pair of quotes removed
      {Quoted(plain, false), false, ""},               // an unpaired quote is part of the name
      {std::string(1, ' ').append(plain), false, ""},  // so is a leading blank
      {polish, true, "Z"},
  };
  for (const Case& c : cases) {
    iBuffer b;
    EXPECT_EQ(b.LoadFromFile(c.path), c.opens) << c.path;
    EXPECT_EQ(b.ToString(), c.content) << c.path;
  }
  iBuffer out("saved");
  // SaveToFile strips the surrounding quotes the same way as LoadFromFile.
  ASSERT_TRUE(out.SaveToFile(Quoted(PathOf("q.txt"), true)));
  EXPECT_EQ(Read(PathOf("q.txt")), "saved");
}

TEST_F(IBufferFiles, FailedWritesAreReported) {
  iBuffer b("some bytes");
  // The device that is always full: opening works, writing does not.
  EXPECT_FALSE(b.SaveToFile("/dev/full"));
  EXPECT_FALSE(b.AppendToFile("/dev/full"));
  EXPECT_FALSE(b.SaveText("/dev/full"));
  // A file that cannot be created.
  EXPECT_FALSE(b.SaveToFile(PathOf("no/such/dir/x")));
  EXPECT_FALSE(b.AppendToFile(PathOf("no/such/dir/x")));
  // SaveText fails when the path names a directory.
  EXPECT_FALSE(b.SaveText(dir_.string()));
  // None of the failed writes changes the buffer's content.
  EXPECT_EQ(b.ToString(), "some bytes");
}

// Each '\n' becomes "\r\n", each of two neighbouring newlines is converted on its own, and no line
// end is added after the final "c".
TEST_F(IBufferFiles, SaveTextWritesWindowsLineEnds) {
  iBuffer b;
  b.Append(std::string_view("a\nb\n\nc", 6));
  ASSERT_TRUE(b.SaveText(PathOf("t.txt")));
  EXPECT_EQ(Read(PathOf("t.txt")), "a\r\nb\r\n\r\nc");
}

}  // namespace
