// The archive directory is chosen with one dialog on both roads: the archive
// window's "Odśwież katalog" and the start of an archiving run from the main
// window's port choice.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QApplication>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Archiwizacja.h"
#include "app/Takro_main.h"
#include "archive/Archivereport.h"
#include "jobs/Workerslots.h"
#include "platform/Prompt.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Qtapp.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

std::string g_archivedInto;
std::atomic<int> g_runs{0};

// The archiving run's start and end duties; it notes where it would archive.
void NotingRun(PrinterRDORepType* job) {
  job->busy = true;
  g_archivedInto = job->archiveDirectory;
  ++g_runs;
  job->abort = true;
  job->busy = false;
}

// What a user sees of a file dialog.
struct Seen {
  std::string name;
  QString title;
  QStringList filters;
  QString proposed;
  bool operator==(const Seen&) const = default;
};

// Answers the next file dialog: notes it, then picks `file` (empty: cancels).
std::shared_ptr<Seen> Answer(const QString& file) {
  auto seen = std::make_shared<Seen>();
  OnNextDialog<QFileDialog>([seen, file](QFileDialog* d) {
    seen->name = d->objectName().toStdString();
    seen->title = d->windowTitle();
    seen->filters = d->nameFilters();
    seen->proposed = d->selectedFiles().isEmpty() ? QString() : d->selectedFiles().front();
    if (file.isEmpty()) {
      d->reject();
    } else {
      dialogdriver::ChooseFile(d, file);
    }
  });
  return seen;
}

class ArchiveChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    g_runs = 0;
    g_archivedInto.clear();
    w = std::make_unique<TTakroForm>(false);
    // (The main window puts the real workers in.)
    saved = Workers().archiving;
    Workers().archiving = &NotingRun;
    form = std::make_unique<TArchiwizacjaForm>();
    ArchiwizacjaForm = form.get();
    dir = work.Path() / "archiwum";
    fs::create_directories(dir);
  }
  void TearDown() override {
    ArchiwizacjaForm = nullptr;
    form.reset();
    w.reset();
    ArchiveFileList().Clear();
    Workers().archiving = saved;
    platform::SetPrompt(nullptr);
  }

  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
  WorkerFunction saved = nullptr;
  std::unique_ptr<TTakroForm> w;
  std::unique_ptr<TArchiwizacjaForm> form;
  fs::path dir;
};

TEST_F(ArchiveChoiceTest, BothRoadsAskWithTheArchiveWindowsSaveDialog) {
  const QString chosen = QString::fromStdString((dir / "Z0000.ej").string());
  // The window asks once it shows.
  auto first = Answer(chosen);
  form->show();
  ASSERT_TRUE(SpinUntil([first] { return !first->name.empty(); }, 5000));
  ASSERT_TRUE(SpinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000));

  const Seen expected{"SaveDialog2", QString::fromUtf8("Wpisz dowoln\u0105 nazw\u0119 w wybranym katalogu."),
                      {}, {}};
  auto refresh = Answer(QString());
  form->BitBtn1Click();
  ASSERT_FALSE(refresh->name.empty());
  EXPECT_EQ(refresh->name, expected.name);
  EXPECT_EQ(refresh->title, expected.title);
  EXPECT_TRUE(refresh->filters.front().startsWith("Pliki archiwizacyjne (*.ej)"));
  EXPECT_TRUE(refresh->proposed.endsWith("/Z0000.ej")) << refresh->proposed.toStdString();

  // The port choice asks the same; a cancel starts nothing.
  auto cancelled = Answer(QString());
  w->ComboComChange();
  ASSERT_FALSE(cancelled->name.empty());
  EXPECT_EQ(*cancelled, *refresh);
  EXPECT_EQ(g_runs, 0);

  auto confirmed = Answer(chosen);
  w->ComboComChange();
  ASSERT_TRUE(SpinUntil([] { return g_runs.load() == 1; }, 5000));
  EXPECT_EQ(*confirmed, *refresh);
  EXPECT_EQ(fs::path(g_archivedInto), fs::path(dir.string() + "/"));
}

}  // namespace
