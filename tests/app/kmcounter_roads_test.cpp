// The paper counter on both roads: the electronic copy's whole journal read
// by job 61 through the main window's hidden button, and an archive gathered
// by the archive window's two hidden buttons. Both count what the journal
// generator wrote.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/archive/Generatedarchive.h"
#include "app/Archiwizacja.h"
#include "app/Forms.h"
#include "app/Takro_main.h"
#include "app/Texts.h"
#include "device/Polish.h"
#include "journal/Papercount.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Kkilometercounter.h"

namespace {

class CounterRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    fixtures::JournalOptions o;
    o.days = 12;
    o.seed = 25;
    o.invoiceEvery = 2;
    journal = fixtures::GenerateJournal(o);
    CreateProgramWindows();
    platform::SetPrompt(&prompt);
    counter = KMCounterWindow;
  }
  void TearDown() override {
    TakroForm->Job().abort = true;
    TakroForm->EndJobs();
    DestroyProgramWindows();
    device.reset();
    platform::SetPrompt(nullptr);
  }
  std::string Text(const char* edit) const {
    return Utf16ToCp1250Display(counter->Edit(edit)->text().toStdU16String());
  }
  // What the counter said (the main window's own start may speak too).
  std::vector<std::string> CounterMessages() const {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) {
      if (e.caption == journal::kCounterCaption) out.push_back(e.text);
    }
    return out;
  }
  // The counts of what the generator wrote into the journal text (the last
  // byte is never examined).
  void ExpectTheGeneratorsTallies(const std::string& text) {
    const std::string examined = text.substr(0, text.size() - 1);
    const auto documents = std::count(examined.begin(), examined.end(), '\x0C');
    const auto lines = std::count(examined.begin(), examined.end(), '\r') +
                       std::count(examined.begin(), examined.end(), '\x07');
    int receipts = 0;
    int invoices = 0;
    for (const auto& d : journal.days) {
      receipts += d.tally.receipts + d.tally.cancelled;
      invoices += d.tally.invoices;
    }
    ASSERT_GT(invoices, 0);
    EXPECT_EQ(Text("Edit3"), std::to_string(documents));
    EXPECT_EQ(Text("Edit5"), std::to_string(lines));
    EXPECT_EQ(Text("Edit24"), std::to_string(receipts));
    EXPECT_EQ(Text("Edit25"), std::to_string(invoices));
    EXPECT_EQ(Text("Edit33"), std::to_string(journal.days.size()));
    EXPECT_EQ(Text("Edit26"), std::to_string(documents + invoices));
    EXPECT_GT(std::stoll(Text("Edit27")), lines);
    EXPECT_NE(Text("Edit23"), "0");
    EXPECT_NE(Text("Edit23").find(','), std::string::npos);
    EXPECT_TRUE(counter->Button1->isEnabled());
    EXPECT_FALSE(TakroForm->Job().busy);
    EXPECT_FALSE(std::filesystem::exists(TakroForm->Job().workFiles.Path("KeAllData.txt")));
  }

  testsupport::TempWorkDir work;
  platform::ScopedTimeScale fast{8};
  platform::ScriptedPrompt prompt;
  fixtures::GeneratedJournal journal;
  std::unique_ptr<sim::PtyDevice> device;
  TKMCounterForm* counter = nullptr;
};

TEST_F(CounterRoadsTest, TheCopyIsCountedByTheMainWindowsJobAndASecondPressIsRefused) {
  device = std::make_unique<sim::PtyDevice>(
      std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(journal)), 5);
  TakroForm->SeekComClick();
  prompt.QueueAnswer(platform::Answer::Yes);
  TakroForm->ComboCom->setEditText("COM5 port testowy");
  TakroForm->ComboComChange();
  // The copy window's own show reads the module; the counter only needs to
  // see it as showing.
  counter->copyWindowShowing = [] { return true; };
  counter->show();
  prompt.ClearEntries();

  counter->Button1Click();
  ASSERT_TRUE(counter->Counting());
  EXPECT_FALSE(counter->Button1->isEnabled());
  // The main window's own hidden button refuses while the count runs.
  EXPECT_FALSE(TakroForm->Button3Click());
  const auto entries = prompt.Entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const auto& e) { return e.text == app::text::kJobBusy; }));

  ASSERT_TRUE(SpinUntil([&] { return !counter->Counting(); }, 60000));
  ASSERT_TRUE(RunQueuedWindowCalls());
  ExpectTheGeneratorsTallies(fixtures::JournalText(journal));
}

TEST_F(CounterRoadsTest, AnArchiveIsGatheredAndCountedByTheArchiveWindow) {
  const auto dir = work.Path() / "archiwum";
  std::filesystem::create_directories(dir);
  archivetest::WriteArchive(journal, dir);
  auto* archive = dynamic_cast<TArchiwizacjaForm*>(ArchiwizacjaForm);
  ASSERT_NE(archive, nullptr);
  TakroForm->Job().archiveDirectory = dir.string();
  archive->LoadArchiveDirectory();
  // The archive window's show asks for a directory; the counter only needs
  // to see it as showing.
  counter->archiveWindowShowing = [] { return true; };
  counter->show();
  prompt.ClearEntries();

  counter->Button1Click();
  ASSERT_TRUE(counter->Counting());
  ASSERT_TRUE(SpinUntil([&] { return !counter->Counting(); }, 60000));
  ASSERT_TRUE(RunQueuedWindowCalls());
  EXPECT_TRUE(CounterMessages().empty());
  ExpectTheGeneratorsTallies("s" + fixtures::JournalText(journal));

  // With ODCZYT_SCREENSHOTS set to a directory, a picture of the window
  // after the count (for looking at).
  const QByteArray shots = qgetenv("ODCZYT_SCREENSHOTS");
  if (!shots.isEmpty()) {
    EXPECT_TRUE(counter->grab().save(QString::fromUtf8(shots) + "/kmcounter.png"));
  }
}

// A work file that cannot be written ends the count with a message and no
// length.
TEST_F(CounterRoadsTest, AnArchiveCountWithoutItsWorkFileShowsNoLength) {
  const auto dir = work.Path() / "archiwum";
  std::filesystem::create_directories(dir);
  archivetest::WriteArchive(journal, dir);
  TakroForm->Job().archiveDirectory = dir.string();
  dynamic_cast<TArchiwizacjaForm*>(ArchiwizacjaForm)->LoadArchiveDirectory();
  // A folder where the work file should be.
  std::filesystem::create_directories(TakroForm->Job().workFiles.Path("KeAllData.txt"));
  counter->archiveWindowShowing = [] { return true; };
  counter->show();
  prompt.ClearEntries();

  counter->Button1Click();
  ASSERT_TRUE(SpinUntil([&] { return !counter->Counting(); }, 60000));
  ASSERT_TRUE(RunQueuedWindowCalls());
  ASSERT_EQ(CounterMessages().size(), 1u);
  EXPECT_EQ(CounterMessages()[0].rfind("Nie mo\xBFna zapisa\xE6 pliku ", 0), 0u);
  EXPECT_EQ(Text("Edit23"), "");
  EXPECT_TRUE(counter->Button1->isEnabled());
}

}  // namespace
