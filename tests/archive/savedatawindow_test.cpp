// Saving the data window into a folder: the questions before a file is
// replaced, folders made, names kept inside the folder, failures reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/Savedatawindow.h"
#include "platform/Prompt.h"
#include "tests/support/Recordingwindow.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

// Each line carries two bytes above 0x7F and its own index, so the written file shows that the
// bytes pass through unchanged and that the lines stay in order.
std::vector<std::string> Lines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("wiersz \xB3\xF3" + std::to_string(i));
  return lines;
}

// SetUp installs the fixture's scripted prompt as the one the save code asks, and TearDown unsets
// it because the prompt is destroyed along with the fixture.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetPrompt(&prompt); }
  void TearDown() override { platform::SetPrompt(nullptr); }
  // Returns the text of every question asked since the last ClearEntries, in the order they were
  // asked.
  std::vector<std::string> Questions() const {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }
  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
};

// The thirteen codes from -812 to -800 each get a text of their own that differs from the
// fallback. Their neighbours -813 and -799, and also 0 and 1, all get the fallback.
TEST(SaveErrorTextTest, EveryCodeHasItsOwnTextAndOthersTheDefault) {
  const std::string fallback = "Nieokre\x9Clony b\xB3\xB9" "d.";
  std::vector<std::string> seen;
  for (int code = -812; code <= -800; ++code) {
    const std::string text = SaveErrorText(code);
    EXPECT_NE(text, fallback) << code;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << code;
    seen.push_back(text);
  }
  EXPECT_STREQ(SaveErrorText(-810), "Zapis niemo\xBFliwy. Brak nap\xEA" "du lub p\xB3ytki.");
  EXPECT_STREQ(SaveErrorText(-806), "Brak nap\xEA" "du CDRW w systemie.");
  for (int code : {-813, -799, 0, 1}) EXPECT_EQ(SaveErrorText(code), fallback) << code;
}

// None of these saves meets an existing file and the disc folder is empty, so no question is ever
// asked. With four lines nothing is saved, while with five lines the file is written.
TEST_F(SaveTest, LinesGoIntoTheFolderAndItsSubFolders) {
  const fs::path folder = work.Path() / "cd";
  struct Case {
    int lines;
    std::string folder;
    std::string name;
    int result;
    fs::path file;  // empty: nothing written
  };
  const std::vector<Case> cases = {
      {4, folder.string(), "a.txt", kSaveNothingToSave, {}},
      {5, folder.string(), "a.txt", kSaveOk, folder / "a.txt"},
      // A folder given with its separator is not doubled; the sub-folder is made.
      {5, folder.string() + "/", "ABC1234567890\\raport.txt", kSaveOk,
       folder / "ABC1234567890" / "raport.txt"},
      // A name never leaves the folder.
      {5, folder.string(), "..\\..\\x\\..\\r.txt", kSaveOk, folder / "x" / "r.txt"},
      {5, folder.string(), "..", kSaveFileFailed, {}},
  };
  // In the fourth case the name ..\..\x\..\r.txt loses every ".." part, including the one after x,
  // so the file lands in folder/x/r.txt. A name that is only ".." leaves nothing to write to and
  // fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SaveDataWindowToBurnArea(Lines(c.lines), c.folder, c.name, ""), c.result);
    if (!c.file.empty()) {
      std::string expected;
      for (const std::string& l : Lines(c.lines)) expected += l + "\r\n";
      EXPECT_EQ(testsupport::ReadFile(c.file), expected);
    }
  }
  // This proves that the ".." parts did not reach the work folder itself.
  EXPECT_FALSE(fs::exists(work.Path() / "x"));
  EXPECT_TRUE(Questions().empty());
}

// r.txt exists both in the folder and on the disc. A No to the first question stops after one
// question. A Yes and then a No stops after two. Only two Yes answers replace the file.
TEST_F(SaveTest, AnExistingFileIsReplacedOnlyWhenBothQuestionsAreAnsweredYes) {
  const fs::path folder = work.Path() / "cd";
  const fs::path disc = work.Path() / "disc";
  fs::create_directories(folder);
  fs::create_directories(disc);
  std::ofstream(folder / "r.txt") << "old";
  std::ofstream(disc / "r.txt") << "on the disc";
  struct Case {
    std::vector<platform::Answer> answers;
    int result;
    std::size_t questions;
  };
  const std::vector<Case> cases = {
      {{platform::Answer::No}, kSaveDeclined, 1},
      {{platform::Answer::Yes, platform::Answer::No}, kSaveDeclined, 2},
      {{platform::Answer::Yes, platform::Answer::Yes}, kSaveOk, 2},
  };
  for (const Case& c : cases) {
    // The entries are cleared for each case so that the question count belongs to that case alone.
    prompt.ClearEntries();
    for (platform::Answer a : c.answers) prompt.QueueAnswer(a);
    EXPECT_EQ(SaveDataWindowToBurnArea(Lines(5), folder.string(), "r.txt", disc.string()),
              c.result);
    EXPECT_EQ(Questions().size(), c.questions);
    if (c.result != kSaveOk) {
      EXPECT_EQ(testsupport::ReadFile(folder / "r.txt"), "old");
    }
  }
  EXPECT_NE(testsupport::ReadFile(folder / "r.txt"), "old");
  // The second question names the file on the disc.
  EXPECT_NE(Questions().back().find("plik:" + (disc / "r.txt").string()), std::string::npos);
}

TEST_F(SaveTest, TheDataWindowIsSavedAndAFailedWriteIsReported) {
  // One window has a child named "ListBox" and the other has none. A missing list gives
  // kSaveNoDataWindow, and an empty list gives kSaveNothingToSave.
  testsupport::RecordingWindow owner({"ListBox"});
  testsupport::RecordingWindow noList({});
  const fs::path folder = work.Path() / "new" / "folder";
  EXPECT_EQ(SaveDataWindowToFile(&noList, folder.string(), "a.txt", ""), kSaveNoDataWindow);
  EXPECT_EQ(SaveDataWindowToFile(&owner, folder.string(), "a.txt", ""), kSaveNothingToSave);
  owner.lists["ListBox"] = {u"jeden", u"dwa"};
  // The folder new/folder does not exist yet, and the save creates it.
  EXPECT_EQ(SaveDataWindowToFile(&owner, folder.string(), "a.txt", ""), kSaveOk);
  EXPECT_EQ(testsupport::ReadFile(folder / "a.txt"), "jeden\r\ndwa\r\n");
  // A folder in the file's place: the write fails and says so.
  fs::create_directories(folder / "b.txt" / "inside");
  // A Yes is queued so that a question about the name already being taken cannot turn the result
  // into a decline. What must come back is the failed write.
  prompt.QueueAnswer(platform::Answer::Yes);
  EXPECT_EQ(SaveDataWindowToFile(&owner, folder.string(), "b.txt", ""), kSaveFileFailed);
  EXPECT_TRUE(fs::is_directory(folder / "b.txt" / "inside"));
}

}  // namespace
