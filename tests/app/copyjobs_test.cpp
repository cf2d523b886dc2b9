// The electronic-copy jobs from the main window against the simulated journal
// module: a search row of the menu, and the closing data for the copy window
// read on a job thread while the window stays responsive.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Chooseoperation.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Readfile.h"

namespace {

class CopyJobsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    fixtures::JournalOptions o;
    o.days = 3;
    o.closing = true;
    journal = fixtures::GenerateJournal(o);
    module = std::make_shared<sim::JournalModel>(fixtures::ToJournalConfig(journal));
    std::shared_ptr<sim::DeviceModel> front = module;
    // Through the printer: the module behind a fiscal printer, reached in its
    // journal pass-through ("KEviaDr").
    if (GetParam()) front = std::make_shared<sim::PrinterModel>(module);
    device = std::make_unique<sim::PtyDevice>(front, 5);
    w = std::make_unique<TTakroForm>(false);
    w->KEviaDr->setChecked(GetParam());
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

  bool Choose(int code) { return ChooseOperation(*w, code); }

  bool WaitIdle() {
    return SpinUntil([&] { return !w->Job().busy; }, 60000) && RunQueuedWindowCalls();
  }

  sim::TempWorkDir work;
  platform::ScopedTimeScale fast{8};
  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  fixtures::GeneratedJournal journal;
  std::shared_ptr<sim::JournalModel> module;
  std::unique_ptr<sim::PtyDevice> device;
  std::unique_ptr<TTakroForm> w;
};

TEST_P(CopyJobsTest, EveryCopyRowSendsTheCommandOfTheFieldsAndEndsWell) {
  ASSERT_EQ(w->LayoutMode(), 2);
  w->Paragon->setText("42");
  w->Zapis1->setText("1");
  w->Zapis2->setText("2");
  w->Zapis1RD->setText("2");
  w->Zapis2RD->setText("3");
  w->BeginDat->setText("2026-11-03");
  w->EndDat->setText("2026-11-04");
  w->PozName->setText(QString::fromUtf8("Chleb żytni"));
  w->ForName->setCurrentIndex(2);
  w->VATname->setCurrentIndex(w->VATname->findText("B"));
  w->VATnameChange();
  w->ZapisRaportow->setChecked(false);
  const std::string esc = "\x1B";
  const std::string chleb = "Chleb \xA7ytni";  // ż in Mazovia
  const std::pair<int, std::string> cases[] = {
      {1, esc + "0;3A"},
      {2, esc + "0;3D"},
      {3, esc + "0;3;2;0;2;3O"},
      {4, esc + "0;3;0;000042L"},
      {5, esc + "0;3;2;000042;1;2L"},
      {6, esc + "0;3;2;000042;1;2P"},
      {7, esc + "0;3;1F\r"},
      {8, esc + "0;3S\r"},
      {9, esc + "0;3;0;2N" + chleb + "\r"},
      {10, esc + "0;3;2;2;1;2N" + chleb + "\r"},
      {11, esc + "0;3;0;2VB\r"},
      {12, esc + "0;3;2;2;1;2VB\r"},
      {13, esc + "0;3;0;2T" + chleb + "\r"},
      {14, esc + "0;3;2;2;1;2T" + chleb + "\r"},
  };
  for (const auto& [code, command] : cases) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(Choose(code));
    device->ClearReceived();
    w->WykonajClick();
    ASSERT_TRUE(w->Job().busy);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(w->Job().result, 1);
    EXPECT_EQ(device->Received(), command);
    EXPECT_EQ(module->JobCommands().size(), static_cast<std::size_t>(code));
  }
  EXPECT_TRUE(prompt.Entries().empty());
}

// A reading without a file name is offered one named by the unique number,
// in the user's documents; "Podaj plik" then opens there.
TEST_P(CopyJobsTest, TheProposedOutputFileIsInTheUsersDocuments) {
  ASSERT_EQ(w->LayoutMode(), 2);
  w->ENumerPF->setText("ABC1234567890");
  w->DoPliku->clear();
  w->Timer1Timer();
  const QString proposed =
      QString::fromStdString((work.UserFiles() / "ABC1234567890.txt").string());
  EXPECT_EQ(w->DoPliku->text(), proposed);

  std::filesystem::create_directories(work.UserFiles());
  QString opened;
  OnNextDialog<QFileDialog>([&](QFileDialog* d) {
    opened = d->directory().absolutePath();
    d->reject();
  });
  w->DoPliku->clear();
  w->KatalogClick();
  EXPECT_EQ(opened, QString::fromStdString(work.UserFiles().string()));
}

TEST_P(CopyJobsTest, ATitleSearchShowsTheDocumentsWithPolishLettersAndSavesTheAnswer) {
  ASSERT_EQ(w->LayoutMode(), 2);
  ASSERT_EQ(w->Job().viaPrinter, GetParam());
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
  EXPECT_NE(saved.find("ZEROWANIE PAMI\xCA"
                       "CI RAM"),
            std::string::npos);
  EXPECT_EQ(saved.back(), '\x1A');
  EXPECT_EQ(w->ListBox->count(), 0);
  EXPECT_NE(w->Job().outputPath.find("Tytu\xC5\x82_ZEROWANIE PAMI\xC4\x98"
                                     "CI.txt"),
            std::string::npos);
}

TEST_P(CopyJobsTest, ClosingDataComeBackOnTheWindowThreadWhileTheWindowKeepsRunning) {
  // The window's event loop turns while the job holds the record: a job
  // that held up the window thread would leave its timer silent till the
  // end.
  bool ranWhileBusy = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (w->Job().busy) ranWhileBusy = true;
  });
  timer.start(5);

  // The record's own completion callback stays for the jobs that use it.
  bool ownCalled = false;
  w->Job().onFinished = [&](PrinterRDORepType*) { ownCalled = true; };
  bool got = false;
  bool onWindowThread = false;
  bool idleInCallback = false;
  TTakroForm::CopyClosingResult result;
  const int closingFile = static_cast<int>(journal.days.size());
  ASSERT_TRUE(w->StartCopyClosingData(nullptr, closingFile, [&](const auto& r) {
    got = true;
    onWindowThread = QThread::currentThread() == w->thread();
    idleInCallback = !w->Job().busy;  // the next job may start from here
    result = r;
  }));
  // The record is held: a second start is refused and told.
  EXPECT_FALSE(w->StartCopyClosingData(nullptr, closingFile, {}));
  ASSERT_TRUE(SpinUntil([&] { return got; }, 60000));
  EXPECT_TRUE(onWindowThread);
  EXPECT_TRUE(idleInCallback);
  EXPECT_TRUE(ranWhileBusy);
  EXPECT_FALSE(w->Job().busy);
  EXPECT_EQ(result.result, 1);
  ASSERT_TRUE(w->Job().onFinished);
  w->Job().onFinished(&w->Job());
  EXPECT_TRUE(ownCalled);

  // The closing record: title, date and time, signature.
  const std::string& record = journal.closingRecord;
  const std::string when = record.substr(23, 14);  // "YY-MM-DD hh:mm"
  const std::string signature = record.substr(40);
  ASSERT_EQ(result.lines.size(), 2u);
  EXPECT_EQ(result.lines[0], record.substr(0, 23) + when + " ");
  EXPECT_EQ(result.lines[1], signature);
  ASSERT_TRUE(RunQueuedWindowCalls());
  EXPECT_EQ(w->ListBox->texts().filter(QString::fromUtf8("ZAMKNIĘCIA")).size(), 1);
  const std::vector<std::string> told = {app::text::kJobBusy};
  std::vector<std::string> said;
  for (const auto& e : prompt.Entries()) said.push_back(e.text);
  EXPECT_EQ(said, told);
}

INSTANTIATE_TEST_SUITE_P(DirectAndThroughThePrinter, CopyJobsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThroughPrinter" : "Direct";
                         });

}  // namespace
