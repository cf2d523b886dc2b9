// The archive window offscreen: loading a generated archive, picking ranges,
// the conversions on their worker, staging for the CD and the CD menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Archiwizacja.h"
#include "app/Infocd.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "archive/Archivereport.h"
#include "archive/Cdburnservice.h"
#include "archive/Pturate.h"
#include "archive/Savedatawindow.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Qtapp.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Kopiaelektroniczna.h"

namespace fs = std::filesystem;

namespace {

// Reads a line edit's text as a std::string for comparisons.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// The journal's files as the archiving run writes them; their names in order.
std::vector<std::string> WriteArchive(const fixtures::GeneratedJournal& journal,
                                      const fs::path& dir) {
  // File names follow "Z%04d.<unique number>_<date>.ej". For example, file 3 of unique number
  // ABC1234567890 becomes "Z0003.ABC1234567890_<date>.ej". Each file's bytes are the model's block
  // reply for that number, written in binary mode so nothing is translated.
  const sim::JournalConfig config = fixtures::ToJournalConfig(journal);
  const sim::JournalModel model(config);
  std::vector<std::string> names;
  for (const auto& f : config.files) {
    char name[96];
    std::snprintf(name, sizeof name, "Z%04d.%s_%s.ej", f.number, config.uniqueNumber.c_str(),
                  f.date.c_str());
    names.push_back(name);
    std::ofstream(dir / name, std::ios::binary) << model.BlockReply(f.number);
  }
  return names;
}

class ArchiveWindowTest : public ::testing::Test {
 protected:
  // The forms are created and put into the globals that the window code reads, so that the main
  // window, the archive window, the CD window and the copy window find each other. Days 8 and seed
  // 4 give a repeatable generated journal.
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    w = std::make_unique<TTakroForm>(false);
    form = std::make_unique<TArchiwizacjaForm>();
    info = std::make_unique<TInfoCD>();
    copy = std::make_unique<StandInForm>("KopiaElektronicznaForm", "Kopia");
    ArchiwizacjaForm = form.get();
    InfoCD = info.get();
    KopiaElektronicznaForm = copy.get();
    fixtures::JournalOptions o;
    o.days = 8;
    o.seed = 4;
    journal = fixtures::GenerateJournal(o);
    dir = work.Path() / "archiwum";
    fs::create_directories(dir);
    names = WriteArchive(journal, dir);
  }
  void TearDown() override {
    // Any running conversion worker gets up to 20 s to end before the forms it uses are destroyed.
    // The globals are cleared before the objects they point at are reset.
    if (form) form->WaitConversion(20000);
    ArchiwizacjaForm = nullptr;
    InfoCD = nullptr;
    KopiaElektronicznaForm = nullptr;
    info.reset();
    form.reset();
    copy.reset();
    w.reset();
    // The archive file list is shared across tests, so it is emptied for the next one.
    ArchiveFileList().Clear();
    platform::SetPrompt(nullptr);
  }
  void Load() {
    // The job's archive directory must be set before LoadArchiveDirectory is called, because the
    // loader reads it from the main window's job.
    w->Job().archiveDirectory = dir.string();
    form->LoadArchiveDirectory();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }
  // Shows the window, answering the folder question it asks on showing with
  // the archive's folder.
  void ShowForm() {
    // The flag is shared with the dialog callback, which runs later on the event loop.
    auto answered = std::make_shared<bool>(false);
    const QString chosen = QString::fromStdString((dir / "Z0000.ej").string());
    OnNextDialog<QFileDialog>([answered, chosen](QFileDialog* d) {
      dialogdriver::ChooseFile(d, chosen);
      *answered = true;
    });
    form->show();
    ASSERT_TRUE(SpinUntil([answered] { return *answered; }, 60000));
    // The dialog has gone and the chosen folder's archive is loaded.
    ASSERT_TRUE(SpinUntil([this] {
      return QApplication::activeModalWidget() == nullptr &&
             Text(form->Ilosc) == std::to_string(names.size());
    }, 60000));
  }
  std::string Date(int i) const { return journal.days[static_cast<std::size_t>(i)].date; }

  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
  std::unique_ptr<TTakroForm> w;
  std::unique_ptr<TArchiwizacjaForm> form;
  std::unique_ptr<TInfoCD> info;
  std::unique_ptr<StandInForm> copy;
  fixtures::GeneratedJournal journal;
  fs::path dir;
  std::vector<std::string> names;
};

TEST_F(ArchiveWindowTest, LoadingShowsTheArchiveInBothWindows) {
  Load();
  // Ilosc counts the files, and Capacity is the sum of their sizes in bytes.
  EXPECT_EQ(Text(form->Ilosc), std::to_string(names.size()));
  std::uint64_t total = 0;
  for (const std::string& n : names) total += fs::file_size(dir / n);
  EXPECT_EQ(Text(form->Capacity), std::to_string(total));
  EXPECT_EQ(form->ListBox1->count(), static_cast<int>(names.size()));
  // Each list line starts with the file's number, three blanks and the unique number.
  EXPECT_TRUE(form->ListBox1->item(3)->text().startsWith("Z0003   ABC1234567890"));
  EXPECT_EQ(Text(w->EDataPierwszegoRD), Date(1));
  EXPECT_EQ(Text(w->EOstatniZapis), Date(7));
  EXPECT_EQ(Text(w->ENumerPF), "ABC1234567890");
  EXPECT_EQ(Text(w->EFiskalny), "offline");
  EXPECT_EQ(w->ETypDrukarki->text().toStdString(), "Archiwum: " + dir.string());
  // Eight files numbered 0 to 7 make 7 the last file number.
  EXPECT_EQ(form->LastFileNumber(), 7);
  // The rates of the last daily report (after the generator's rate change).
  const fixtures::Rates& rates = journal.days.back().rates;
  EXPECT_EQ(Text(w->EVat[0]), FormatPtuRate(rates[0]));
  // Rate slot 6 is shown as "zw"; every slot must match the formatted rate of the last day.
  EXPECT_EQ(Text(w->EVat[6]), "zw");
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Text(w->EVat[i]), FormatPtuRate(rates[static_cast<std::size_t>(i)])) << i;
  EXPECT_GT(w->KodOperacji->count(), 0);
  EXPECT_FALSE(w->Job().busy);
}

TEST_F(ArchiveWindowTest, ClicksPickTheRangeOfTheArchiveOperations) {
  Load();
  struct Click {
    int index;
    std::string begin, end, first, second;
  };
  // Into an empty range, after its end, inside it.
  const std::vector<Click> clicks = {
      {2, Date(2), "", "2", ""},
      {5, Date(2), Date(5), "2", "5"},
      {3, Date(3), Date(5), "3", "5"},
      {99, Date(3), Date(7), "3", "7"},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.index);
    form->ListBox1MouseDown(c.index);
    EXPECT_EQ(Text(w->BeginDat), c.begin);
    EXPECT_EQ(Text(w->EndDat), c.end);
    EXPECT_EQ(Text(w->Zapis1), c.first);
    EXPECT_EQ(Text(w->Zapis2), c.second);
  }
  form->ListBox1MouseDown(4);
  // A double click narrows the range to the single day of the last clicked line, 4.
  form->ListBox1DblClick();
  EXPECT_EQ(Text(w->BeginDat), Date(4));
  EXPECT_EQ(Text(w->EndDat), Date(4));

  // Shift+Down over a run of lines; a Down alone changes nothing.
  ShowForm();
  prompt.ClearEntries();
  form->ListBox1->setFocus();
  form->ListBox1->setCurrentRow(1);
  // Starting on row 1, two Shift+Down presses extend the range to row 3, giving Date(1) to
  // Date(3).
  QTest::keyClick(form->ListBox1, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(form->ListBox1, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Text(w->BeginDat), Date(1));
  EXPECT_EQ(Text(w->EndDat), Date(3));
  // A plain Down only moves the caret; the range stays from Date(1) to Date(3).
  QTest::keyClick(form->ListBox1, Qt::Key_Down);
  EXPECT_EQ(Text(w->BeginDat), Date(1));
  EXPECT_EQ(Text(w->EndDat), Date(3));
}

TEST_F(ArchiveWindowTest, ACancelledRefreshLeavesNoLinesOfTheOldList) {
  Load();
  form->ListBox1MouseDown(2);
  OnNextDialog<QFileDialog>([](QFileDialog* d) { d->reject(); });
  // Even a rejected dialog empties both the window's list and the shared archive file list.
  form->BitBtn1Click();
  EXPECT_EQ(form->ListBox1->count(), 0);
  EXPECT_TRUE(ArchiveFileList().Empty());
  // A click or a double click on nothing changes nothing.
  w->BeginDat->setText("x");
  // With the list empty, a click or double click leaves BeginDat as it was.
  form->ListBox1MouseDown(0);
  form->ListBox1DblClick();
  EXPECT_EQ(Text(w->BeginDat), "x");

  OnNextDialog<QFileDialog>([this](QFileDialog* d) {
    dialogdriver::ChooseFile(d, QString::fromStdString((dir / "Z0000.ej").string()));
  });
  // Choosing the archive file again refills the list with every file.
  form->BitBtn1Click();
  EXPECT_EQ(form->ListBox1->count(), static_cast<int>(names.size()));
}

TEST_F(ArchiveWindowTest, ConversionsRunOnAWorkerAndRefuseASecondStart) {
  Load();
  const fs::path text = work.Path() / "tekst";
  fs::create_directories(text);
  OnNextDialog<QFileDialog>([&](QFileDialog* d) {
    dialogdriver::ChooseFile(d, QString::fromStdString((text / "x.txt").string()));
  });
  // BitBtn2 converts each archive file into a .txt file in the chosen folder on a worker.
  // WaitConversion blocks until the worker ends or 20 s pass.
  form->BitBtn2Click();
  ASSERT_TRUE(form->WaitConversion(20000));
  EXPECT_EQ(form->ListBox1->count(), static_cast<int>(names.size()));
  std::uint64_t total = 0;
  // Each "Z....ej" becomes its stem plus ".txt", and Rozmiar must equal the sum of those files'
  // sizes.
  for (const std::string& n : names) total += fs::file_size(text / (fs::path(n).stem().string() + ".txt"));
  EXPECT_EQ(Text(form->Rozmiar), std::to_string(total));

  prompt.ClearEntries();
  // While this conversion runs, the window and the job both report busy. The three starts that
  // follow are each refused with one message.
  form->Button1Click();
  ASSERT_TRUE(form->Busy());
  EXPECT_TRUE(w->Job().busy);
  form->BitBtn2Click();
  form->BitBtn3Click();
  form->Button1Click();
  ASSERT_TRUE(form->WaitConversion(20000));
  EXPECT_FALSE(w->Job().busy);
  const std::vector<std::string> said = Texts();
  ASSERT_EQ(said.size(), 3u);
  // The refusals leave three messages: the first starts with its own text, and the second and
  // third are the same text.
  EXPECT_EQ(said[0].rfind("Ods\xB3uga archiwizacji jest zaj\xEAta", 0), 0u);
  EXPECT_EQ(said[1].rfind("Obs\xB3uga archiwizacji jest zaj\xEAta", 0), 0u);
  EXPECT_EQ(said[2], said[1]);
  // Each daily report gets its own file, e.g. report 12 becomes RD_0012.txt in dane_dobowe.
  for (const auto& day : journal.days) {
    char name[32];
    std::snprintf(name, sizeof name, "RD_%04d.txt", day.reportNumber);
    EXPECT_TRUE(fs::exists(dir / "dane_dobowe" / name)) << name;
  }
  int saved = 0;
  // The main list holds one "Zapisano plik:   RD_" line for each daily report.
  for (int i = 0; i < w->ListBox->count(); ++i)
    saved += app::Cp(w->ListBox->text(i)).rfind("Zapisano plik:   RD_", 0) == 0;
  EXPECT_EQ(saved, static_cast<int>(journal.days.size()));
}

TEST_F(ArchiveWindowTest, TheArchiveIsStagedAndTheStagingWindowShowsIt) {
  Load();
  // BitBtn3 asks one question, answered Ok here, and copies every file under cd/<unique number>.
  prompt.QueueAnswer(platform::Answer::Ok);
  form->BitBtn3Click();
  const fs::path staged = work.Path() / "cd" / "ABC1234567890";
  for (const std::string& n : names) EXPECT_TRUE(fs::exists(staged / n)) << n;
  EXPECT_EQ(prompt.Entries().size(), 1u);

  // A file that cannot be copied is counted and told.
  fs::remove_all(work.Path() / "cd");
  // With file 2 removed, one copy fails. The prompt then holds the question and a message counting
  // "1 z" the total, and the later files are still copied.
  fs::remove(dir / names[2]);
  prompt.ClearEntries();
  prompt.QueueAnswer(platform::Answer::Ok);
  form->BitBtn3Click();
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].rfind("Nie przepisano do bufora CD plik\xF3w: 1 z " + std::to_string(names.size()), 0), 0u)
      << Texts()[1];
  EXPECT_TRUE(fs::exists(staged / names[3]));

  fs::remove_all(work.Path() / "cd");
  fs::create_directories(work.Path() / "cd" / "ABC");
  // 1048576 plus 524288 bytes is 1572864 bytes, which is 1.50 in CDSize's units of 1048576 bytes.
  // The tree's top level holds the folder ABC and big.txt, with the folder first.
  std::ofstream(work.Path() / "cd" / "big.txt", std::ios::binary) << std::string(1048576, 'a');
  std::ofstream(work.Path() / "cd" / "ABC" / "half.txt", std::ios::binary) << std::string(524288, 'b');
  w->PokazZawartoscBuforaCDClick();
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(Text(info->CDSize), "1.50");
  ASSERT_EQ(info->TreeCDView->topLevelItemCount(), 2);
  EXPECT_EQ(info->TreeCDView->topLevelItem(0)->text(0), "ABC");
  // Opened out: the staged files show at once.
  EXPECT_TRUE(info->TreeCDView->topLevelItem(0)->isExpanded());
  EXPECT_EQ(info->TreeCDView->topLevelItem(0)->child(0)->text(0), "half.txt");
}

TEST_F(ArchiveWindowTest, ABurnWithoutDriveOrImageSaysSo) {
  if (!platform::ProgramAvailable("xorriso")) GTEST_SKIP() << "xorriso is not installed";
  // Step is run once here so that HasRecorder reflects this machine; machines that have a recorder
  // are skipped.
  w->CdService().Step();
  if (w->CdService().HasRecorder()) GTEST_SKIP() << "this machine has a recorder";
  OnNextDialog<QFileDialog>([](QFileDialog* d) { d->reject(); });
  w->Wypalenieplytki1Click();
  // With no recorder and the image dialog rejected, the burn leaves exactly the no-recorder save
  // error.
  EXPECT_EQ(Texts(), std::vector<std::string>{SaveErrorText(kSaveNoRecorder)});
  prompt.ClearEntries();
  w->Pokazoknosystemoweobslugi1Click();
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Dysk do zapisu nie jest okre\x9Clony przez system."});
}

TEST_F(ArchiveWindowTest, TheListIsStagedUnderTheUniqueNumber) {
  for (int i = 0; i < 6; ++i) w->ListBox->addItem(QString("wiersz %1").arg(i));
  ShowForm();
  prompt.ClearEntries();
  // With no unique number, the list is not staged and a single message says so.
  w->ENumerPF->clear();
  w->Job().outputPath = "raport.txt";
  w->Zapiszzawartooknawkatalogu1Click();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Nie jest okre\x9Clony numer unikatowy."});
  w->ENumerPF->setText("ABC1234567890");
  // Once the number is set, the list is saved as cd/<unique number>/<output path> and no further
  // message is added.
  w->Zapiszzawartooknawkatalogu1Click();
  EXPECT_TRUE(fs::exists(work.Path() / "cd" / "ABC1234567890" / "raport.txt"));
  EXPECT_EQ(Texts().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ArchiveWindowTest, TheRefreshTimersStagingGoesIntoTheStagingFolder) {
  for (int i = 0; i < 3; ++i) w->ListBox->addItem(QString("wiersz %1").arg(i));
  // After a fiscal-printer job the list is staged under the output name.
  w->Job().workerKind = 1;
  w->Job().outputName = "raport.txt";
  w->Job().outputPath = "AR_inne.txt";
  w->stageListForCd();
  EXPECT_EQ(testsupport::ReadFile(work.Path() / "cd" / "raport.txt"),
            "wiersz 0\r\nwiersz 1\r\nwiersz 2\r\n");
  // A job's output file is copied under its output path.
  const fs::path output = work.Path() / "out.txt";
  std::ofstream(output, std::ios::binary) << "wynik";
  // The file is copied into cd under the name given, and nothing is told to the user.
  w->stageFileForCd(output.string(), "AR_20261212_ABC_Plik.txt");
  EXPECT_EQ(testsupport::ReadFile(work.Path() / "cd" / "AR_20261212_ABC_Plik.txt"), "wynik");
  EXPECT_TRUE(Texts().empty());
}

}  // namespace

namespace {

// The archive of a module whose first file opened the copy: the date of the
// first daily report is the first day's, as the copy window shows it for
// the module.
TEST_F(ArchiveWindowTest, TheFirstDailyReportDateOfAnArchiveWithItsOpeningFile) {
  // This journal's archive holds two more files than daily reports, and its first daily report
  // date is the first day's.
  journal = fixtures::ModuleJournal(5);
  fs::remove_all(dir);
  fs::create_directories(dir);
  names = WriteArchive(journal, dir);
  Load();
  EXPECT_EQ(Text(form->Ilosc), std::to_string(journal.days.size() + 2));
  EXPECT_EQ(Text(w->EDataPierwszegoRD), journal.days.front().date);
  EXPECT_EQ(Text(w->EOstatniZapis), journal.days.back().date);
}

// Opened from the menu on a desktop of 1600 x 1000, the window stands at
// the top right corner beside the main window in its archive layout, inside
// the screen, and shows its lines whole.
TEST_F(ArchiveWindowTest, TheWindowStandsBesideTheMainWindow) {
  // The archive layout is set before showing, so the main window has its archive size when the
  // placement is checked.
  w->LayoutArchiveMode();
  ShowForm();
  const QSize size = form->frameGeometry().size();
  const QRect desktop(0, 0, 1600, 1000);
  const QRect mainWindow(desktop.topLeft(), w->frameGeometry().size());
  // On a 1600 x 1000 desktop, TopRightPlace puts the window's top right corner on the desktop's.
  // The window must stay inside the desktop and clear of the main window standing at the top left.
  const QRect placed(TopRightPlace(desktop, size), size);
  EXPECT_EQ(placed.topRight(), desktop.topRight());
  EXPECT_TRUE(desktop.contains(placed));
  EXPECT_FALSE(placed.intersects(mainWindow)) << mainWindow.width() << " + " << size.width();
  // On this screen it stands where the same rule puts it.
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // The real placement uses the primary screen's available area, not the whole screen.
  EXPECT_EQ(form->frameGeometry().topLeft(), TopRightPlace(screen->availableGeometry(), size));
  ASSERT_GT(form->ListBox1->count(), 0);
  // Every list line must fit inside the viewport's width, so no line is cut.
  for (int i = 0; i < form->ListBox1->count(); ++i)
    EXPECT_LE(form->ListBox1->fontMetrics().horizontalAdvance(form->ListBox1->item(i)->text()),
              form->ListBox1->viewport()->width())
        << i;
}

// The folder question opened from the menu starts in the user's files
// folder at first (never in the folder the program was started from), and
// in the folder chosen last after that.
TEST_F(ArchiveWindowTest, TheFolderQuestionStartsInTheLastFolderElseInTheUsersFiles) {
  // The user's files folder must exist for the first question to be able to start in it.
  fs::create_directories(work.UserFiles());
  auto canonical = [](const QString& path) {
    return QFileInfo(path).canonicalFilePath().toStdString();
  };
  auto starts = std::make_shared<std::vector<QString>>();
  auto ask = [&](bool choose) {
    auto answered = std::make_shared<bool>(false);
    const QString chosen = QString::fromStdString((dir / "Z0000.ej").string());
    OnNextDialog<QFileDialog>([starts, answered, choose, chosen](QFileDialog* d) {
      // Records the folder each question opens in, before it is answered.
      starts->push_back(d->directory().absolutePath());
      if (choose)
        dialogdriver::ChooseFile(d, chosen);
      else
        d->reject();
      *answered = true;
    });
    w->Archiwizacja1Click();
    ASSERT_TRUE(SpinUntil([answered] { return *answered; }, 60000));
    ASSERT_TRUE(SpinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000));
  };
  ask(true);
  ASSERT_TRUE(SpinUntil([this] { return Text(form->Ilosc) == std::to_string(names.size()); }, 60000));
  // After closing, the second question must start in the folder of the file chosen the first time,
  // and it is cancelled.
  form->close();
  ask(false);
  ASSERT_EQ(starts->size(), 2u);
  EXPECT_EQ(canonical((*starts)[0]),
            canonical(QString::fromStdString(work.UserFiles().string())));
  EXPECT_EQ(canonical((*starts)[1]), canonical(QString::fromStdString(dir.string())));
  // The first start must not be the process's current directory.
  EXPECT_NE(canonical((*starts)[0]), canonical(QDir::currentPath()));
}

}  // namespace
