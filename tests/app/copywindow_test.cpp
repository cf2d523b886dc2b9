// The electronic-copy window and the signature window beside the main window,
// against the simulated module found by the device search: the show runs off
// the window thread, clicks pick ranges, the signature of a day comes from
// the module and from an archive file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Forms.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "archive/Pturate.h"
#include "device/Charbuf.h"
#include "device/Drukarka.h"
#include "jobs/Copytoolfields.h"
#include "jobs/Jobrecord.h"
#include "journal/Analize.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tests/app/Copywindows.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/ReportLines.h"
#include "tests/fixtures/Signedday.h"
#include "tests/sim/DlzEncoder.h"
#include "tests/sim/Goesquiet.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Kopiaelektroniczna.h"
#include "tools/Verification_signature.h"

namespace {

const char kSame[] =
    "Wprowadzona sygnatura jest identyczna\n z sygnatur\xB9 obliczon\xB9 z danych dobowych!";
const char kDiffers[] =
    "Wprowadzona sygnatura r\xF3\xBFni si\xEA od\n sygnatury obliczonej z danych dobowych!";

// The signature window's save dialog, answered as the test says.
class SaveDialogWindow : public app::QtWindowBridge {
 public:
  using QtWindowBridge::QtWindowBridge;
  bool RunFileDialog(const std::string& dialog, std::string& fileName) override {
    proposed.push_back(dialog + ":" + fileName);
    if (saveAs.empty()) return false;
    fileName = saveAs;
    return true;
  }
  std::string saveAs;
  std::vector<std::string> proposed;
};

class CopyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    fixtures::JournalOptions o;
    o.days = 4;
    o.seed = 3;
    o.firstReportNumber = 81;
    journal = fixtures::GenerateJournal(o);
  }
  void TearDown() override {
    if (w) {
      w->Job().abort = true;
      w->EndJobs();
    }
    copy.reset();
    signature.reset();
    copywindows::Unwire();
    Signature_form = nullptr;
    ArchiwizacjaForm = nullptr;
    platform::UnregisterWindow("Signature_form");
    w.reset();
    device.reset();
    platform::SetPrompt(nullptr);
  }

  // The main window finds the module; the copy window shows once the search
  // has ended.
  void Start(sim::JournalConfig config) {
    module = std::make_shared<sim::JournalModel>(std::move(config));
    device = std::make_unique<sim::PtyDevice>(module, 5);
    w = std::make_unique<TTakroForm>(false);
    copy = std::make_unique<TKopiaElektronicznaForm>();
    copywindows::Wire(*w, *copy);
    signature = std::make_unique<TSignature_form>();
    signature->job = &w->Job();
    signature->copyWindowShowing = [this] { return copy->isVisible(); };
    signature->archiveWindowShowing = [this] { return archiveShowing; };
    signature->selectedArchiveFile = [this] { return archiveFile; };
    signature->startDailyDataJob = [this] { return w->Button2Click(); };
    Signature_form = signature.get();
    dialog = std::make_shared<SaveDialogWindow>(signature.get(), "Signature_form");
    platform::RegisterWindow(dialog);
    copywindows::FindModuleOnCom5(*w, prompt);
    prompt.ClearEntries();
  }
  bool ShowEnded(int ms = 60000) { return copywindows::ShowEnded(*w, *copy, ms); }
  std::string Messages() const {
    std::string out;
    for (const auto& e : prompt.Entries()) out += e.text + "|";
    return out;
  }
  std::string Text(QLineEdit* e) const { return app::Cp(e->text()); }

  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
  fixtures::GeneratedJournal journal;
  std::shared_ptr<sim::JournalModel> module;
  std::unique_ptr<sim::PtyDevice> device;
  std::unique_ptr<TTakroForm> w;
  std::unique_ptr<TKopiaElektronicznaForm> copy;
  std::unique_ptr<TSignature_form> signature;
  std::shared_ptr<SaveDialogWindow> dialog;
  bool archiveShowing = false;
  std::string archiveFile;
};

TEST_F(CopyWindowTest, ShowKeepsTheWindowsRunningAndFillsThemBesideTheMainWindow) {
  sim::JournalConfig config = fixtures::ToJournalConfig(journal);
  // A slow module: its replies come in small pieces with pauses.
  config.pieceBytes = 64;
  config.pauseMs = 30;
  Start(config);
  // The window thread keeps turning while the module answers: its own timer
  // fires while the show runs and the module is in the middle of a reply
  // (how evenly: the copy-show benchmark).
  bool ranWhileModuleAnswered = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (copy->ShowRunning() && module->Busy()) ranWhileModuleAnswered = true;
  });
  timer.start(10);
  ASSERT_TRUE(ShowEnded());
  timer.stop();
  EXPECT_TRUE(ranWhileModuleAnswered);
  EXPECT_EQ(Text(w->EFiskalny), "Kopia otwarta");
  EXPECT_EQ(copy->ListBox->count(), static_cast<int>(journal.days.size()));
  EXPECT_EQ(Text(w->EVat[0]), FormatPtuRate(journal.days.back().rates[0]));
  EXPECT_FALSE(copy->EFlashCapacity->text().isEmpty());

  // Range picking: a click, then a double click on another line.
  copy->ListBox->setCurrentRow(1);
  copy->ListBoxClick();
  EXPECT_EQ(Text(w->Zapis1), "1");
  copy->ListBox->setCurrentRow(2);
  copy->ListBoxDblClick();
  EXPECT_EQ(Text(w->Zapis1), "2");
  EXPECT_EQ(Text(w->Zapis2), "2");
  EXPECT_EQ(Text(signature->Edit1), "2");
  EXPECT_EQ(Text(signature->Edit3), std::to_string(journal.days[2].reportNumber));
  // Shift+Down over a run of lines picks its ends.
  copy->ListBox->clearSelection();
  for (int i = 1; i <= 3; ++i) copy->ListBox->item(i)->setSelected(true);
  copy->ListBoxKeyUp(Qt::Key_Down, Qt::ShiftModifier, Qt::NoButton);
  EXPECT_EQ(Text(w->Zapis1), "1");
  EXPECT_EQ(Text(w->Zapis2), "3");
  // While range keys are down a click changes nothing; a plain release ends it.
  copy->ListBox->setCurrentRow(0);
  copy->ListBoxClick();
  EXPECT_EQ(Text(w->Zapis1), "1");
  copy->ListBoxKeyUp(Qt::Key_Down, Qt::NoModifier, Qt::NoButton);

  // The two windows side by side, to be looked at.
  QPixmap left = w->grab();
  QPixmap right = copy->grab();
  QPixmap both(left.width() + right.width(), std::max(left.height(), right.height()));
  both.fill(Qt::white);
  QPainter p(&both);
  p.drawPixmap(0, 0, left);
  p.drawPixmap(left.width(), 0, right);
  p.end();
  const char* shot = std::getenv("ODCZYT_SCREENSHOT");
  if (shot != nullptr) both.save(QString::fromUtf8(shot));
}

// With the copy's device found, the refresh shows the RAM resets of the daily
// reports the program's analyser holds, once it holds three or more.
TEST_F(CopyWindowTest, RefreshShowsTheRamResetsOfThreeOrMoreLoadedDailyReports) {
  Start(fixtures::ToJournalConfig(journal));
  ASSERT_TRUE(ShowEnded());
  ASSERT_TRUE(w->CopyDevice());
  const auto load = [](int days) {
    CharBufClass& store = GlobalCharBuf();
    store.Reset();
    if (days > 0) {
      fixtures::JournalOptions o;
      o.days = days;
      o.seed = 8;
      o.ramResetDay = 1;
      for (const std::string& line : analizetest::JournalReportLines(fixtures::GenerateJournal(o)))
        store.AddLine(line);
    }
    journal::ReportJob report;
    GlobalAnalize().SetSource(nullptr, &store, &report, nullptr);
    GlobalAnalize().BuildPeriodReport();
    store.Reset();
  };
  // The analyser is the program's own: it is left empty, whatever happens.
  struct Emptied {
    std::function<void(int)> load;
    ~Emptied() { load(0); }
  } emptied{load};
  const struct {
    int days;
    const char* shown;
  } cases[] = {{4, "1"}, {2, ""}, {3, "1"}, {0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    w->EIloscZerowan->setText("x");
    load(c.days);
    ASSERT_EQ(GlobalAnalize().RecordCount(), c.days);
    w->Timer1Timer();
    EXPECT_EQ(Text(w->EIloscZerowan), c.shown);
  }
}

TEST_F(CopyWindowTest, ClosingTheMainWindowEndsAShowWaitingForTheModule) {
  Start(fixtures::ToJournalConfig(journal));
  ASSERT_TRUE(ShowEnded());
  // The module falls silent; the next show waits for its status, half a
  // minute by itself.
  device.reset();
  device = std::make_unique<sim::PtyDevice>(std::make_shared<sim::SilentModel>(), 5);
  copy->hide();
  copy->show();
  ASSERT_TRUE(SpinUntil([this] { return w->Job().busy.load() && !device->Received().empty(); }, 60000));
  ASSERT_TRUE(copy->ShowRunning());
  const auto closedAt = platform::Clock::MonotonicMs();
  w->close();
  ASSERT_TRUE(SpinUntil([this] { return !copy->ShowRunning() && !w->Job().busy; }, 60000));
  // The close ended the wait, not the wait's own time (how soon: the
  // copy-show benchmark).
  EXPECT_LT(platform::Clock::MonotonicMs() - closedAt, 30000);
}

TEST_F(CopyWindowTest, SignatureOfADayFromTheModuleAndFromItsArchiveFile) {
  Start(fixtures::ToJournalConfig(journal));
  ASSERT_TRUE(ShowEnded());
  const auto& day = journal.days[3];
  // The tools menu item shows the window (emptied).
  signature->Edit1->setText("old");
  w->Signature_VerificationClick();
  ASSERT_TRUE(signature->isVisible());
  EXPECT_TRUE(signature->Edit1->text().isEmpty());
  // No day chosen yet: the user is told, nothing runs.
  signature->Button5Click();
  EXPECT_EQ(Messages(), "Najpierw wybierz plik/raport.|");
  EXPECT_FALSE(w->Job().busy);
  prompt.ClearEntries();
  copy->ListBox->setCurrentRow(3);
  copy->ListBoxDblClick();

  // From the module (the daily-data job), the digest typed in lower case.
  signature->Edit6->setText(QString::fromStdString(day.digest));
  signature->Button5Click();
  ASSERT_TRUE(SpinUntil([this] { return !w->Job().busy && !signature->Edit4->text().isEmpty(); }));
  EXPECT_EQ(Text(signature->Edit2), day.signature);
  EXPECT_EQ(Text(signature->Edit4), day.signature);
  EXPECT_NE(Messages().find(kSame), std::string::npos) << Messages();
  // A file the module holds no signed day of: a message, and no digest or
  // signature of the day before.
  prompt.ClearEntries();
  signature->Edit1->setText("99");
  signature->Button5Click();
  ASSERT_TRUE(SpinUntil([this] { return !w->Job().busy && !prompt.Entries().empty(); }));
  EXPECT_EQ(Messages(), std::string(kSignatureNoDailyReport) + "|");
  EXPECT_TRUE(signature->Edit2->text().isEmpty());
  EXPECT_TRUE(signature->Edit4->text().isEmpty());

  // From the archive file selected in the archive window; none selected:
  // nothing happens.
  copy->hide();
  archiveShowing = true;
  prompt.ClearEntries();
  signature->Edit3->clear();
  signature->Button5Click();
  EXPECT_EQ(Messages(), "");
  EXPECT_TRUE(signature->Edit3->text().isEmpty());
  const std::vector<std::string> blocks = fixtures::DlzBlocks(journal);
  archiveFile = (work.Path() / "Z0003.ABC1234567890_2026.ej").string();
  fixtures::WriteFile(archiveFile, blocks[3]);
  const struct {
    std::string typed;
    const char* message;
  } cases[] = {
      {day.signature, kSame},
      {day.signature.substr(0, 39) + (day.signature[39] == '0' ? "1" : "0"), kDiffers},
  };
  for (const auto& c : cases) {
    prompt.ClearEntries();
    signature->Edit6->setText(QString::fromStdString(c.typed));
    signature->Button5Click();
    EXPECT_EQ(Text(signature->Edit2), day.signature);
    EXPECT_EQ(Text(signature->Edit4), day.signature);
    EXPECT_EQ(std::stoi(Text(signature->Edit3)), day.reportNumber);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
  }
  // A day changed by one byte (a letter of its first document) is another day.
  std::string changed = day.journal;
  const std::size_t at = changed.find("PARAGON FISKALNY");
  ASSERT_NE(at, std::string::npos);
  changed[at] = 'B';
  fixtures::WriteFile(archiveFile, sim::DlzEncode(changed));
  prompt.ClearEntries();
  signature->Edit6->setText(QString::fromStdString(day.signature));
  signature->Button5Click();
  EXPECT_NE(Messages().find(kDiffers), std::string::npos) << Messages();
  // A day ending right after its signature line, as the module serves it,
  // written out by hand: the printed signature verifies.
  const fixtures::SignedDaySample handWritten = fixtures::HandWrittenSignedDay();
  fixtures::WriteFile(archiveFile, sim::DlzEncode(handWritten.journal));
  prompt.ClearEntries();
  signature->Edit6->setText(QString::fromStdString(handWritten.signature));
  signature->Button5Click();
  EXPECT_EQ(Text(signature->Edit2), handWritten.signature);
  EXPECT_EQ(Text(signature->Edit4), handWritten.signature);
  EXPECT_EQ(Text(signature->Edit3), handWritten.reportNumber);
  EXPECT_NE(Messages().find(kSame), std::string::npos) << Messages();
  fixtures::WriteFile(archiveFile, blocks[3]);

  // Saving: the proposed name, the signed stream, never over a file.
  const std::string target = (work.Path() / "zapis.txt").string();
  dialog->saveAs = target;
  signature->Button3Click();
  ASSERT_FALSE(dialog->proposed.empty());
  char proposed[32];
  std::snprintf(proposed, sizeof proposed, "SaveDialog1:RD_%04d.txt", day.reportNumber);
  EXPECT_EQ(dialog->proposed.back(), proposed);
  EXPECT_EQ(std::filesystem::file_size(target), day.signedStream.size());
  fixtures::WriteFile(target, "mine");
  prompt.ClearEntries();
  signature->Button3Click();
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  EXPECT_FALSE(Messages().empty());
  // A cancelled dialog saves nothing anywhere.
  dialog->saveAs.clear();
  signature->Button3Click();
  for (const char* n : {"CopyDecodeFile.txt", "DailyDataConverted.txt", "DailyReportFile.txt"})
    EXPECT_FALSE(std::filesystem::exists(w->Job().workFiles.Path(n))) << n;
}

// The daily-data job reads the signature window through its global; a
// destroyed window is no longer reached there.
TEST(SignatureWindowLife, ADestroyedWindowIsNoLongerReached) {
  EnsureQtApp();
  {
    TSignature_form signature;
    EXPECT_EQ(SignatureWindow, &signature);
  }
  EXPECT_EQ(SignatureWindow, nullptr);
}

}  // namespace

namespace {

// The module goes away while the copy window reads it: the show ends, the
// devices are free again, and the user is told the connection was lost.
TEST_F(CopyWindowTest, AModuleGoneDuringAShowEndsItAndSaysSo) {
  Start(fixtures::ToJournalConfig(journal));
  ASSERT_TRUE(ShowEnded());
  device.reset();
  auto quiet = std::make_shared<sim::GoesQuietModel>(module, "");
  quiet->Arm();
  device = std::make_unique<sim::PtyDevice>(quiet, 5);
  prompt.ClearEntries();
  copy->hide();
  copy->show();
  ASSERT_TRUE(SpinUntil([&] { return quiet->Quiet(); }, 60000));
  SpinUntil([] { return false; }, 100);
  device.reset();
  ASSERT_TRUE(SpinUntil([this] { return !copy->ShowRunning() && !w->Job().busy; }, 60000));
  ASSERT_TRUE(SpinUntil([this] { return !prompt.Entries().empty(); }, 10000));
  EXPECT_EQ(prompt.Entries().back().text, kLineLostText);
}

}  // namespace

namespace {

// Two weeks of a module whose first file opened the copy (as the simulator
// plays it): the copy window shows its longest line whole, and on a desktop
// of 1600 x 1000 it stands at the top right corner beside the main window,
// inside the screen. The date of the first daily report is the first day's,
// as the archive window shows it for the module's archive.
TEST_F(CopyWindowTest, LinesShowWholeAndTheWindowStandsBesideTheMainWindow) {
  journal = fixtures::ModuleJournal(14);
  Start(fixtures::ToJournalConfig(journal));
  ASSERT_TRUE(ShowEnded());
  EXPECT_EQ(Text(w->EDataPierwszegoRD), journal.days.front().date);
  ASSERT_GT(copy->ListBox->count(), 0);
  int widest = 0;
  for (int i = 0; i < copy->ListBox->count(); ++i)
    widest = std::max(widest, copy->ListBox->fontMetrics().horizontalAdvance(
                                  copy->ListBox->item(i)->text()));
  EXPECT_GE(copy->ListBox->viewport()->width(), widest);

  const QRect desktop(0, 0, 1600, 1000);
  const QRect mainWindow(desktop.topLeft(), w->frameGeometry().size());
  const QSize size = copy->frameGeometry().size();
  const QRect placed(TopRightPlace(desktop, size), size);
  EXPECT_EQ(placed.topRight(), desktop.topRight());
  EXPECT_FALSE(placed.intersects(mainWindow)) << mainWindow.width() << " + " << size.width();
  // A screen narrower than the window: it still starts inside it.
  EXPECT_EQ(TopRightPlace(QRect(0, 0, 300, 600), size), QPoint(0, 0));
}

}  // namespace
