/*
 * Tests the platform helpers for the work directory, atomic file replacement and the scripted
 * prompt. The first test points ODCZYT_HOME at a fresh folder, checks that the directory is
 * created owner-only, and checks that drive-style names map into it. It unsets the variable and
 * removes the folder at the end. The replacement tests check that a file either gets all its new
 * bytes, from a string or from a filler callback, or keeps its old bytes with no temporary file
 * left beside it. The last test checks how ScriptedPrompt answers and records questions and
 * messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

TEST(WorkDir, CreatedPrivateFromEnvironmentAndMapsDriveNames) {
  // The process id in the name keeps parallel test runs from sharing one folder.
  const fs::path home = fs::temp_directory_path() / ("odczyt-wd-" + std::to_string(::getpid()));
  // Removing the folder first means WorkDirectory has to create it, so the mode check below sees
  // the bits it set.
  fs::remove_all(home);
  ::setenv("ODCZYT_HOME", (home / "w").c_str(), 1);
  const fs::path dir = platform::WorkDirectory();
  EXPECT_EQ(dir, home / "w");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits, leaving only the permissions, which must be owner
  // read, write and search.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  struct Case { const char* in; fs::path out; };
  // A drive prefix in either letter case is dropped, and backslashes become path separators:
  // "C:\\sub\\x.txt" maps to dir/sub/x.txt. A bare name goes straight into dir.
  const Case cases[] = {
      {"C:\\RO_File_1.txt", dir / "RO_File_1.txt"},
      {"c:\\KMParameter.txt", dir / "KMParameter.txt"},
      {"C:\\sub\\x.txt", dir / "sub" / "x.txt"},
      {"work.txt", dir / "work.txt"},
  };
  // Streaming c.in names the input that failed.
  for (const auto& c : cases) EXPECT_EQ(platform::WorkFile(c.in), c.out) << c.in;
  EXPECT_TRUE(fs::is_directory(platform::WorkSubdirectory("log")));
  ::unsetenv("ODCZYT_HOME");
  fs::remove_all(home);
}

// A replaced file holds the new bytes and no temporary is left; a file that
// cannot be written leaves the old one as it was.
TEST(WorkDir, ReplaceFileKeepsTheOldFileUntilTheNewOneIsWhole) {
  testsupport::TempWorkDir work;
  const fs::path dir = work.Path() / "pliki";
  fs::create_directories(dir);
  const fs::path file = dir / "report.txt";
  ASSERT_TRUE(platform::ReplaceFile(file, "old\r\n"));
  // The explicit length 9 keeps the embedded NUL; without it the string would end at "new".
  ASSERT_TRUE(platform::ReplaceFile(file, std::string("new\0bytes", 9)));
  EXPECT_EQ(testsupport::ReadFile(file), std::string("new\0bytes", 9));
  // Exactly one entry in the folder shows that no temporary file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  ::chmod(dir.c_str(), 0500);
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(platform::ReplaceFile(file, "lost"));
    EXPECT_EQ(testsupport::ReadFile(file), std::string("new\0bytes", 9));
  }
  ::chmod(dir.c_str(), 0700);
  // A missing parent folder makes the call fail; it does not create the folder.
  EXPECT_FALSE(platform::ReplaceFile(dir / "missing" / "x.txt", "x"));
}

// A file filled piece by piece: the pieces make the file; a filler that
// fails half way (or throws) leaves the old file and no temporary beside it.
TEST(WorkDir, ReplaceFileWithPiecesIsWholeOrNothing) {
  testsupport::TempWorkDir work;
  const fs::path dir = work.Path() / "pliki";
  fs::create_directories(dir);
  const fs::path file = dir / "Z0001.ej";
  // The factory builds a filler that writes three bytes, then returns failWith if it is nonzero; 0
  // means success.
  auto pieces = [](int failWith) {
    return [failWith](const platform::ByteSink& sink) {
      sink("ab");
      sink(std::string_view("\0c", 2));
      if (failWith != 0) return failWith;
      // An empty piece must add nothing.
      sink("");
      sink("def");
      return 0;
    };
  };
  ASSERT_TRUE(platform::ReplaceFileWith(file, pieces(0)));
  // "ab" + "\0c" + "" + "def" gives these 7 bytes.
  EXPECT_EQ(testsupport::ReadFile(file), std::string("ab\0cdef", 7));
  std::string reason;
  EXPECT_FALSE(platform::ReplaceFileWith(file, pieces(EIO), &reason));
  // The filler's return value is treated as an errno, so reason holds its generic-category
  // message.
  EXPECT_EQ(reason, std::error_code(EIO, std::generic_category()).message());
  EXPECT_EQ(testsupport::ReadFile(file), std::string("ab\0cdef", 7));
  // An exception from the filler leaves ReplaceFileWith unchanged instead of becoming a false
  // result.
  EXPECT_THROW(platform::ReplaceFileWith(file,
                                         [](const platform::ByteSink& sink) -> int {
                                           sink("half");
                                           throw std::runtime_error("source gone");
                                         }),
               std::runtime_error);
  EXPECT_EQ(testsupport::ReadFile(file), std::string("ab\0cdef", 7));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// One Yes is queued. With the queue empty, Question answers false and Ask answers Cancel. Message
// is recorded too, so there are 4 entries, and the last one is not a question.
TEST(Prompt, ScriptedAnswersThenSaysNoAndRecords) {
  platform::ScriptedPrompt p;
  p.QueueAnswer(platform::Answer::Yes);
  EXPECT_TRUE(p.Question("a", "c"));
  EXPECT_FALSE(p.Question("b", "c"));
  EXPECT_EQ(p.Ask("x", "c", platform::Buttons::OkCancel), platform::Answer::Cancel);
  p.Message("m", "c", platform::MessageKind::Error);
  const auto e = p.Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1].text, "b");
  EXPECT_FALSE(e[3].question);
}
