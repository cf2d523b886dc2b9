// The electronic-copy jobs from the main window against the simulated journal
// module: a search row of the menu, and the closing data for the copy window
// read on a job thread while the window stays responsive.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <memory>
#include <string>

#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"

namespace {

class CopyJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    fixtures::JournalOptions o;
    o.days = 3;
    o.closing = true;
    journal = fixtures::GenerateJournal(o);
    device = std::make_unique<sim::PtyDevice>(
        std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(journal)), 5);
    w = std::make_unique<TTakroForm>(false);
    w->SeekComClick();
    prompt.QueueAnswer(platform::Answer::Yes);
    w->ComboCom->setEditText("COM5 port testowy");
    w->ComboComChange();
    prompt.ClearEntries();
  }
  void TearDown() override {
    w->Job().abort = true;
    w->EndJobs();
    w.reset();
    device.reset();
    platform::SetPrompt(nullptr);
  }

  bool Choose(int code) {
    for (int i = 0; i < w->KodOperacji->count(); ++i) {
      w->KodOperacji->setCurrentIndex(i);
      w->KodOperacjiChange();
      if (w->CurrentOperation() == code) return true;
    }
    return false;
  }

  bool WaitIdle() {
    const bool idle = SpinUntil([&] { return !w->Job().busy; }, 60000);
    SpinUntil([] { return false; }, 30);  // the last rows reach the list
    return idle;
  }

  sim::TempWorkDir work;
  platform::ScopedTimeScale fast{8};
  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  fixtures::GeneratedJournal journal;
  std::unique_ptr<sim::PtyDevice> device;
  std::unique_ptr<TTakroForm> w;
};

TEST_F(CopyJobsTest, ATitleSearchShowsTheDocumentsWithPolishLettersAndSavesTheAnswer) {
  ASSERT_EQ(w->LayoutMode(), 2);
  ASSERT_TRUE(Choose(13));
  w->PozName->setText(QString::fromUtf8("ZEROWANIE PAMIĘCI"));
  w->ZapisRaportow->setChecked(false);
  w->WykonajClick();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(w->Job().result, 1);
  const QStringList shown = w->ListBox->texts();
  EXPECT_EQ(shown.filter(QString::fromUtf8("ZEROWANIE PAMIĘCI RAM")).size(), 1);
  EXPECT_EQ(shown.filter("PARAGON FISKALNY").size(), 0);

  // Saved: the answer byte for byte, the list without text.
  const auto file = work.Path() / "wyniki" / "kopia.txt";
  w->ZapisRaportow->setChecked(true);
  w->DoPliku->setText(QString::fromStdString(file.string()));
  w->WykonajClick();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(w->Job().result, 1);
  const std::string saved = testsupport::ReadFile(file);
  EXPECT_NE(saved.find("ZEROWANIE PAMI\xCA" "CI RAM"), std::string::npos);
  EXPECT_EQ(saved.back(), '\x1A');
  EXPECT_EQ(w->ListBox->count(), 0);
  EXPECT_NE(w->Job().outputPath.find("Tytu\xC5\x82_ZEROWANIE PAMI\xC4\x98" "CI.txt"),
            std::string::npos);
}

TEST_F(CopyJobsTest, ClosingDataComeBackOnTheWindowThreadWhileTheWindowKeepsRunning) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);

  bool got = false;
  bool onWindowThread = false;
  TTakroForm::CopyClosingResult result;
  const int closingFile = static_cast<int>(journal.days.size());
  ASSERT_TRUE(w->StartCopyClosingData(nullptr, closingFile, [&](const auto& r) {
    got = true;
    onWindowThread = QThread::currentThread() == w->thread();
    result = r;
  }));
  // The record is held: a second start is refused and told.
  EXPECT_FALSE(w->StartCopyClosingData(nullptr, closingFile, {}));
  ASSERT_TRUE(SpinUntil([&] { return got; }, 60000));
  EXPECT_TRUE(onWindowThread);
  EXPECT_GT(ticks, 10);
  EXPECT_FALSE(w->Job().busy);
  EXPECT_EQ(result.result, 1);

  // The closing record: title, date and time, signature.
  const std::string& record = journal.closingRecord;
  const std::string when = record.substr(23, 17);  // "YYYY-MM-DD, hh:mm"
  const std::string signature = record.substr(40);
  ASSERT_EQ(result.lines.size(), 2u);
  EXPECT_EQ(result.lines[0], record.substr(0, 23) + when.substr(2, 8) + " " + when.substr(12) + " ");
  EXPECT_EQ(result.lines[1], signature);
  SpinUntil([] { return false; }, 30);
  EXPECT_EQ(w->ListBox->texts().filter(QString::fromUtf8("ZAMKNIĘCIA")).size(), 1);
  const std::vector<std::string> told = {app::text::kJobBusy};
  std::vector<std::string> said;
  for (const auto& e : prompt.Entries()) said.push_back(e.text);
  EXPECT_EQ(said, told);
}

}  // namespace
