// The main window's CD menu against a scripted disc writer: under which name
// the list is staged, when writing the disc asks for an image file, and what
// a save says while the writer is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Forms.h"
#include "app/Infocd.h"
#include "app/Resultlist.h"
#include "archive/Cdburnservice.h"
#include "archive/Savedatawindow.h"
#include "platform/Process.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Windowfixture.h"
#include "tests/archive/Scriptedwriter.h"
#include "tests/support/Readfile.h"

namespace fs = std::filesystem;

namespace {

using cdtest::kOneDrive;
using cdtest::ScriptedWriter;

// The fixture points the global InfoCD at its own TInfoCD and gives the window's CD service the
// scripted writer's runner. TearDown clears the global before freeing the object, so it never
// points at freed memory.
class CdMenuTest : public ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    info = std::make_unique<TInfoCD>();
    InfoCD = info.get();
    w->CdService().SetRunner(writer.Runner());
  }
  void TearDown() override {
    InfoCD = nullptr;
    info.reset();
    ShownWindowTest::TearDown();
  }
  // Every file staged, as paths below the staging folder.
  std::vector<std::string> Staged() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With an error_code, a missing "cd" folder ends the loop and yields an empty list instead of
    // throwing.
    for (fs::recursive_directory_iterator it(work.Path() / "cd", ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->is_regular_file()) out.push_back(fs::relative(it->path(), work.Path() / "cd"));
    }
    return out;
  }

  // Each case sets installed, devices and writeStatus to script what the writer reports.
  ScriptedWriter writer;
  std::unique_ptr<TInfoCD> info;
};

TEST_F(CdMenuTest, ALoadedFileIsStagedByItsNameUnderTheUniqueNumber) {
  const fs::path file = work.Path() / "dane" / "Raport.txt";
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "jeden\r\ndwa\r\n";
  OnNextDialog<QFileDialog>([file](QFileDialog* d) {
    dialogdriver::ChooseFile(d, QString::fromStdString(file.string()));
  });
  w->Wczytaj1Click();
  // Loading the file sets the job's output name to the file's path. This is the name the staged
  // copy keeps.
  ASSERT_EQ(w->Job().outputName, file.string());

  const struct {
    const char* unique;
    const char* staged;
  } cases[] = {{"ABC1234567890", "ABC1234567890/Raport.txt"}, {"", "Raport.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unique);
    // Each case starts with no staged files and no prompt entries, so Staged and Messages show
    // only this save.
    fs::remove_all(work.Path() / "cd");
    prompt.ClearEntries();
    w->ENumerPF->setText(c.unique);
    w->Zapiszzawartoscokna1Click();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Staged(), std::vector<std::string>{c.staged});
    // The copy is compared byte for byte, including its CR LF line ends.
    EXPECT_EQ(testsupport::ReadFile(work.Path() / "cd" / c.staged), "jeden\r\ndwa\r\n");
  }

  // The folder item likewise (it takes a list of five lines at least).
  for (int i = 3; i <= 5; ++i) w->ListBox->addItem(QString("wiersz %1").arg(i));
  fs::remove_all(work.Path() / "cd");
  prompt.ClearEntries();
  w->ENumerPF->setText("ABC1234567890");
  w->Zapiszzawartooknawkatalogu1Click();
  EXPECT_TRUE(Messages().empty());
  // The folder save stages the loaded file's name under the unique number as well.
  EXPECT_EQ(Staged(), std::vector<std::string>{"ABC1234567890/Raport.txt"});
}

TEST_F(CdMenuTest, WritingTheDiscAsksForAnImageOnlyWhenThereIsNoDrive) {
  const struct {
    const char* what;
    bool installed;
    const char* devices;
    int writeStatus;
    bool asks;
    int said;
  } cases[] = {
      {"no writer program", false, "", 0, false, kSaveNoWriter},
      {"a drive whose write fails", true, kOneDrive, 1, false, kSaveBurnFailed},
      {"no drive", true, "", 0, true, kSaveNoRecorder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writer.installed = c.installed;
    writer.devices = c.devices;
    writer.writeStatus = c.writeStatus;
    // Each case starts from state 0 rather than from what the previous case's write left.
    w->CdService().SetState(0);
    prompt.ClearEntries();
    bool asked = false;
    // The click opens any file dialog modally, and that dialog's loop keeps this timer firing.
    // Within about 5 ms the dialog is noted and rejected, so the click can return.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        asked = true;
        d->reject();
      }
    });
    watch.start();
    w->Wypalenieplytki1Click();
    watch.stop();
    EXPECT_EQ(asked, c.asks);
    // Every case, whether or not a dialog was asked for, ends with exactly one message: its own
    // save error.
    EXPECT_EQ(Messages(), std::vector<std::string>{SaveErrorText(c.said)});
  }
}

TEST_F(CdMenuTest, ASaveWhileTheWriterIsMissingStagesTheListAndSaysWhy) {
  writer.installed = false;
  for (int i = 0; i < 5; ++i) w->ListBox->addItem(QString("wiersz %1").arg(i));
  w->Job().outputName = "raport.txt";
  // Even with no writer, the five rows are staged under the job's output name before the missing
  // writer is reported.
  w->Zapiszzawartoscokna1Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{SaveErrorText(kSaveNoWriter)});
  EXPECT_EQ(Staged(), std::vector<std::string>{"raport.txt"});

  // Into the unique number's folder likewise.
  prompt.ClearEntries();
  w->ENumerPF->setText("ABC1234567890");
  w->Zapiszzawartooknawkatalogu1Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{SaveErrorText(kSaveNoWriter)});
  EXPECT_TRUE(fs::exists(work.Path() / "cd" / "ABC1234567890" / "raport.txt"));
}

}  // namespace
