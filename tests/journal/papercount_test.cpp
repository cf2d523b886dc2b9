// The counting sequence into the counter window, and its bars.
#include "journal/Papercount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Prompt.h"
#include "tests/journal/JournalTestSupport.h"
#include "tests/support/Recordingwindow.h"

namespace {

// The fixture routes platform prompts into a ScriptedPrompt for the test's life and unhooks it on
// destruction, so messages are captured instead of shown. The window records the text of the eight
// named edits and the positions of the progress bars.
class PaperSequenceTest : public journaltest::FileTest {
 protected:
  PaperSequenceTest() { platform::SetPrompt(&prompt); }
  ~PaperSequenceTest() override { platform::SetPrompt(nullptr); }
  platform::ScriptedPrompt prompt;
  testsupport::RecordingWindow window{
      {"Edit3", "Edit5", "Edit24", "Edit25", "Edit33", "Edit26", "Edit27", "Edit23"},
      "KMCounterForm"};
};

TEST_F(PaperSequenceTest, FillsTheWindowAndPutsTheBarsBack) {
  const std::string text =
      "\x0C"
      "a\r PARAGON FISKALNY\r\x0C"
      "RAPORT FISKALNY DOBOWY\rb\r\x0C";
  const journal::PaperCountOutcome out =
      journal::RunPaperCount(Write("KeAllData.txt", text), {"3", "6", "16", "6", "15"}, &window);
  ASSERT_TRUE(out.counted);
  const std::pair<const char*, const char*> shown[] = {
      {"Edit3", "2"},  {"Edit5", "4"},  {"Edit24", "1"}, {"Edit25", "0"},
      {"Edit33", "1"}, {"Edit26", "2"}, {"Edit27", "4"}};
  for (const auto& [edit, value] : shown) EXPECT_EQ(window.texts[edit], value) << edit;
  // 4 lines × 3, 2 documents × 16, 1 receipt × 3 and 1 report × 6 give 53, times 0.000001, plus 15
  // × 0.001, for 0.015053 km. The file's last form feed is not examined, so only 2 of the 3 count
  // as documents.
  const double km = (4 * 3 + 2 * 16 + 1 * 3 + 1 * 6) * 0.000001 + 0.015;
  EXPECT_NEAR(out.km, km, 1e-15);
  EXPECT_EQ(window.texts["Edit23"], journal::PaperNumberText(km));
  EXPECT_EQ(window.progress["ProgressBar1"], 0);
  EXPECT_EQ(window.progress["ProgressBar2"], 0);
  EXPECT_TRUE(prompt.Entries().empty());
}

// A failed count says so and never shows a length it did not count.
TEST_F(PaperSequenceTest, AFailedCountShowsNoLength) {
  struct Case {
    const char* what;
    std::string path;
    std::array<std::string, 5> parameters;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing work file",
       Path("KeAllData.txt"),
       {"3", "6", "16", "6", "15"},
       "Nie mo\xBFna odczyta\xE6 pliku " + Path("KeAllData.txt") +
           ".\nD\xB3ugo\x9C\xE6 wydruku nie zosta\xB3"
           "a policzona."},
      {"parameter no number",
       Write("Other.txt",
             "\x0C"
             "a\r\x0C"),
       {"3", "6", "16", "", "15"},
       journal::UnreadableFieldText("Wys\xF3w papieru:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Edit23 is preset to "0" and the prompt emptied, so an empty field and a single entry show
    // that this run cleared the length and said why.
    window.texts["Edit23"] = "0";
    prompt.ClearEntries();
    EXPECT_FALSE(journal::RunPaperCount(c.path, c.parameters, &window).counted);
    EXPECT_EQ(window.texts["Edit23"], "");
    ASSERT_EQ(prompt.Entries().size(), 1u);
    EXPECT_EQ(prompt.Entries()[0].text, c.message);
    EXPECT_EQ(window.progress["ProgressBar1"], 0);
  }
}

// The pass bar shows the share of the file read, so a journal over 2 GiB
// moves it as a small one does; the whole bar takes 10 a pass.
TEST(PaperProgressTest, ThePassBarFollowsTheShareRead) {
  testsupport::RecordingWindow window{{}, "KMCounterForm"};
  journal::WindowCountProgress progress(&window);
  // 5 GiB is 5368709120 bytes, beyond what a 32-bit int holds.
  const std::int64_t size = 5LL << 30;  // 5 GiB
  progress.PassStarted(size);
  std::vector<int> positions;
  for (std::int64_t read = 0; read + 100000 <= size; read += 100000) {
    progress.PassStep(100000);
    if (positions.empty() || positions.back() != window.progress["ProgressBar2"])
      positions.push_back(window.progress["ProgressBar2"]);
  }
  // Each new bar position is recorded once, so kPassBarMaximum distinct positions running from 0
  // to kPassBarMaximum - 1 mean the bar rose through its whole range.
  EXPECT_EQ(positions.size(), static_cast<std::size_t>(journal::kPassBarMaximum));
  EXPECT_EQ(positions.front(), 0);
  EXPECT_EQ(positions.back(), journal::kPassBarMaximum - 1);  // the last 60 kB still to read
  progress.PassEnded(true);
  EXPECT_EQ(window.progress["ProgressBar2"], 0);
  // Ending a pass with a reset puts the pass bar back to 0 and moves the overall bar by one pass.
  EXPECT_EQ(window.progress["ProgressBar1"], 10);
}

}  // namespace
