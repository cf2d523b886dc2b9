// Saving, loading and copying the result list from the main window, and the
// font and colour settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <cstdlib>
#include <string>

#include "app/Outputtexts.h"
#include "app/Qtbridge.h"
#include "app/Resultlist.h"
#include "app/Settings.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Userfolders.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Windowfixture.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so line ends and single bytes compare exactly; a file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class SavingTest : public ShownWindowTest {
 protected:
  // Appends lines named w0, w1, ... after whatever the list already holds, so a second call
  // repeats names from w0: after AddLines(50000) and AddLines(1), row 50000 is another "w0".
  void AddLines(int n) {
    QStringList items;
    for (int i = 0; i < n; ++i) items << QString("w%1").arg(i);
    w->ListBox->addItems(items);
  }
  // The file dialog chooses path and accepts; returns what it showed.
  struct Shown {
    // Filled only when a file dialog actually opens; otherwise every field stays empty.
    QString name;
    QStringList filters;
    QString title;
  };
  // Registers a handler for the next QFileDialog only. The record is shared between the handler
  // and the caller, so the caller can read it after the click that opens the dialog. A negative
  // encoding leaves the dialog's Encoding list as it was.
  std::shared_ptr<Shown> ChooseFile(const fs::path& path, int encoding = -1) {
    auto shown = std::make_shared<Shown>();
    OnNextDialog<QFileDialog>([shown, path, encoding](QFileDialog* d) {
      shown->name = d->selectedFiles().value(0);
      shown->filters = d->nameFilters();
      shown->title = d->windowTitle();
      if (encoding >= 0) d->findChild<QComboBox*>("Encoding")->setCurrentIndex(encoding);
      // Without this, choosing a file that already exists could raise an extra overwrite question.
      d->setOption(QFileDialog::DontConfirmOverwrite);
      dialogdriver::ChooseFile(d, QString::fromStdString(path.string()));
    });
    return shown;
  }
};

TEST_F(SavingTest, SaveAsMazoviaThroughTheDialog) {
  // The items are given as single-byte text converted by app::Qs; the file must come out in the
  // coding picked in the dialog, not in this one.
  w->ListBox->addItem(app::Qs("Za\xBF\xF3\xB3\xE6"));
  w->ListBox->addItem(app::Qs("g\xEA\x9Cl\xB9 ja\x9F\xF1"));
  // The file name the dialog proposes and its filter come from this job name, not from the file
  // chosen below.
  w->Job().outputName = "Raport.txt";
  const fs::path cwd = fs::current_path();
  // The save runs with the work folder current, so a file written under a bare name would land
  // there, where the last check looks for one; the old folder is restored before the checks.
  fs::current_path(work.Path());
  const fs::path file = work.Path() / "wynik.txt";
  // Index 6 of the dialog's Encoding list.
  auto shown = ChooseFile(file, 6);
  w->ZapiszClick();
  fs::current_path(cwd);
  // Each list line is written followed by CR LF.
  EXPECT_EQ(ReadFile(file), "Za\xA7\xA2\x92\x8D\r\ng\x91\x9El\x86 ja\xA6\xA4\r\n");
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kSaveDone});
  EXPECT_TRUE(shown->name.endsWith("/Raport.txt")) << shown->name.toStdString();
  EXPECT_EQ(shown->filters, QStringList{"Raport Okresowy (*Raport.txt) (*Raport.txt)"});
  EXPECT_FALSE(fs::exists(work.Path() / "work.txt"));
}

TEST_F(SavingTest, SaveRefusedOrFailedSaysSo) {
  AddLines(1);
  w->ZapiszClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kNothingToSave});

  // Clears the recorded messages so the next check sees only the failed save's.
  prompt.ClearEntries();
  AddLines(1);
  // The folder "missing" does not exist, so the file cannot be opened: the save reports
  // kSaveFailed and then a second message carrying the system's error text.
  ChooseFile(work.Path() / "missing" / "r.txt", 0);
  w->ZapiszClick();
  const auto said = Messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], app::text::kSaveFailed);
  EXPECT_NE(said[1].find("No such file or directory"), std::string::npos) << said[1];
}

TEST_F(SavingTest, LoadingReplacesTheListAndMeasuresFromTheFirstLine) {
  const fs::path one = work.Path() / "one.txt";
  // One line of 18 characters; its CR LF is not counted in widestLine.
  std::ofstream(one, std::ios::binary) << "Jedyna linia pliku\r\n";
  ChooseFile(one);
  w->Wczytaj1Click();
  ASSERT_EQ(w->ListBox->count(), 1);
  EXPECT_EQ(w->Job().widestLine, 18);
  // Loading also makes the loaded file's full path the job's output name.
  EXPECT_EQ(w->Job().outputName, one.string());
  EXPECT_EQ(w->WydrukL->text(),
            app::Qs(app::text::kFileContents) + QString::fromStdString(one.string()) + " ");

  // Only the first 200 lines are measured.
  const fs::path many = work.Path() / "many.txt";
  {
    std::ofstream f(many, std::ios::binary);
    f << std::string(30, 'a') << "\r\n";
    // Row 0 has 30 characters and row 250 has 90, the rest one each: 500 rows in all. Row 250 lies
    // past the first 200 measured rows, so widestLine stays 30.
    for (int i = 1; i < 500; ++i) f << (i == 250 ? std::string(90, 'b') : "x") << "\r\n";
  }
  ChooseFile(many);
  w->Wczytaj1Click();
  EXPECT_EQ(w->ListBox->count(), 500);
  EXPECT_EQ(w->Job().widestLine, 30);

  // A rejected dialog reports kLoadCancelled and keeps the 500 rows loaded before.
  OnNextDialog<QFileDialog>([](QFileDialog* d) { d->reject(); });
  w->Wczytaj1Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kLoadCancelled});
  EXPECT_EQ(w->ListBox->count(), 500);
}

// The same sentence in every coding the loader takes shows as the same
// letters; a file without a mark is judged by its bytes.
TEST_F(SavingTest, LoadingShowsTheSameSentenceFromEveryCoding) {
  const QString sentence = QString::fromUtf8("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84");
  std::string le;
  std::string be;
  // Writes each UTF-16 code unit as two bytes in both orders, CR LF included: '\r' (0x000D)
  // becomes 0D 00 for LE and 00 0D for BE.
  for (const QChar ch : sentence + "\r\n") {
    const auto u = ch.unicode();
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  const std::string utf8 = sentence.toUtf8().toStdString() + "\r\n";
  // The cases with a mark start with the standard byte-order marks EF BB BF, FF FE and FE FF;
  // every other case has none and is told apart by its bytes alone.
  const struct {
    const char* coding;
    std::string bytes;
  } cases[] = {
      {"UTF-8 without a mark", utf8},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16 LE", "\xFF\xFE" + le},
      {"UTF-16 BE", "\xFE\xFF" + be},
      {"UTF-7", "Za+AXwA8wFCAQc g+ARkBWw-l+AQU ja+AXoBRA-\r\n"},
      {"Windows-1250", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\n"},
      {"ISO-8859-2", "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1\r\n"},
      {"CP852", "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4\r\n"},
      {"Mazovia", "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4\r\n"},
      {"device codes", "Za\x1F\x1C\x1A\x18 g\x19\x1Dl\x17 ja\x1E\x1B\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coding);
    const fs::path file = work.Path() / "zdanie.txt";
    // Truncating rewrites the same file for each case; an ASSERT failure below ends the whole
    // test, not just this case.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    ChooseFile(file);
    w->Wczytaj1Click();
    ASSERT_EQ(w->ListBox->count(), 1);
    EXPECT_EQ(w->ListBox->texts(), QStringList{sentence});
  }
}

TEST_F(SavingTest, OutputFileChoiceGetsItsExtensionForTheJob) {
  const struct {
    const char* chosen;
    const char* name;
  } cases[] = {{"raport", "raport.txt"}, {"r.TXT", "r.TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Both flags are cleared first so that the click itself must turn them on.
    w->ZapisRaportow->setChecked(false);
    w->Job().toFile = false;
    const fs::path chosen = work.Path() / c.chosen;
    ChooseFile(chosen);
    w->KatalogClick();
    // The field shows the path as chosen, while outputName gets ".txt" only when there is no
    // extension: "raport" becomes "raport.txt", and "r.TXT" stays as it is.
    EXPECT_EQ(w->DoPliku->text().toStdString(), chosen.string());
    EXPECT_EQ(w->Job().outputName, c.name);
    // The output folder is the chosen file's folder with a trailing "/".
    EXPECT_EQ(w->Job().outputDirectory, work.Path().string() + "/");
    EXPECT_TRUE(w->Job().toFile);
    EXPECT_TRUE(w->ZapisRaportow->isChecked());
  }
}

// Output files named without a folder go to the documents folder the
// desktop names, else ~/Documents, else home.
TEST(UserFolders, TheDocumentsFolderWhenThereIsOneElseHome) {
  testsupport::TempWorkDir dir;
  // Keeps a variable's value, or nothing when it is unset, so the end of the test can restore or
  // unset it.
  const auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::optional<std::string>() : std::optional<std::string>(v);
  };
  const auto home = keep("HOME");
  const auto config = keep("XDG_CONFIG_HOME");
  // A fresh home with no Documents folder, and a config folder with no user-dirs.dirs yet.
  const fs::path user = dir.Path() / "uzytkownik";
  fs::create_directories(user);
  fs::create_directories(dir.Path() / "config");
  ::setenv("HOME", user.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);

  const auto folder = [] { return app::DocumentsFolder().toStdString(); };
  EXPECT_EQ(folder(), user.string());
  fs::create_directories(user / "Documents");
  EXPECT_EQ(folder(), (user / "Documents").string());
  fs::create_directories(user / "Dokumenty");
  // The user-dirs.dirs entry, with $HOME in it, wins over the ~/Documents that now exists.
  std::ofstream(dir.Path() / "config" / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n";
  EXPECT_EQ(folder(), (user / "Dokumenty").string());

  // Failed EXPECT checks do not return, so the environment is restored even after one.
  for (const auto& [name, value] : {std::pair{"HOME", home}, std::pair{"XDG_CONFIG_HOME", config}}) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
}

TEST_F(SavingTest, ClipboardTakesAtMost50000Lines) {
  QClipboard* clip = QApplication::clipboard();
  // 50000 lines is the most that copies; each is followed by CR LF.
  AddLines(50000);
  w->CopyToClipboard(1);
  const QString all = clip->text();
  EXPECT_TRUE(all.startsWith("w0\r\nw1\r\n"));
  EXPECT_TRUE(all.endsWith("w49999\r\n"));
  EXPECT_TRUE(Messages().empty());

  // A known text shows that a refused copy leaves the clipboard untouched.
  clip->setText("before");
  // Makes 50001 rows; the new row 50000 is a second "w0".
  AddLines(1);
  w->CopyToClipboard(1);
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kTooMuchToCopy});
  EXPECT_EQ(clip->text(), "before");

  // The selected run: 50001 lines refused, the last line copied through the end.
  prompt.ClearEntries();
  // Rows 0 to 50000, 50001 in all, with the caret on the last one.
  SelectRows(0, 50000);
  SetCaret(50000);
  w->CopyToClipboard(2);
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kTooMuchToCopy});
  w->ListBox->clearSelection();
  // Three rows, the last being the second "w0", give the three lines expected.
  SelectRows(49998, 50000);
  w->CopyToClipboard(2);
  EXPECT_EQ(clip->text(), "w49998\r\nw49999\r\nw0\r\n");
}

TEST_F(SavingTest, ClipboardSelectionWithoutARun) {
  QClipboard* clip = QApplication::clipboard();
  AddLines(10);
  w->CopyToClipboard(2);
  EXPECT_EQ(Messages(), std::vector<std::string>{app::text::kNothingSelectedCopy});
  // A selection before the caret's search start: no run, an empty text.
  clip->setText("before");
  // Unlike a refused copy, this one replaces the clipboard's text with an empty one.
  SelectRows(0, 0);
  SetCaret(9);
  w->CopyToClipboard(2);
  EXPECT_EQ(clip->text(), "");
}

class SettingsTest : public SavingTest {
 protected:
  void SetUp() override {
    SavingTest::SetUp();
    // The dialogs in Polish, as the program shows them.
    app::InstallPolishTranslations();
    // Points user-scope INI settings into the work folder, so every value written lands there.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(work.Path().string()));
  }
  // The stored integer for key in the program's group, or -1 when the key is absent.
  int Value(const char* key) {
    auto s = app::settings::Open();
    return s->value(QString(app::settings::kGroup) + "/" + key, -1).toInt();
  }
};

TEST_F(SettingsTest, FontAndColourAreAppliedAndWritten) {
  // Kept to show that a chosen font changes the window's font but not the list's.
  const QFont listFont = w->ListBox->font();
  QFont chosen("DejaVu Sans", 12);
  chosen.setBold(true);
  chosen.setItalic(true);
  // The style by the name the dialog lists it under, as a click there picks
  // it (a name made from weight and slant comes out translated, and matches
  // none of the font's styles).
  chosen.setStyleName(QFontInfo(chosen).styleName());
  OnNextDialog<QFontDialog>([chosen](QFontDialog* d) {
    d->setCurrentFont(chosen);
    d->accept();
  });
  w->Fonty1Click();
  EXPECT_EQ(w->font().pointSize(), 12);
  EXPECT_EQ(w->ListBox->font(), listFont);
  // Bold counts 1 and italic 2 in the stored style, so bold italic gives 3 (see FontStyleToInt
  // below).
  EXPECT_EQ(Value(app::settings::kFontStyle), 3);
  EXPECT_EQ(Value(app::settings::kFontSize), 12);
  auto s = app::settings::Open();
  EXPECT_EQ(s->value("kolvar/fontName").toString(), w->font().family());

  OnNextDialog<QColorDialog>([](QColorDialog* d) {
    d->setCurrentColor(QColor(0x12, 0x34, 0x56));
    d->accept();
  });
  w->Color1Click();
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
  // The colour is stored with red in the lowest byte: red 0x12, green 0x34 and blue 0x56 give
  // 0x563412.
  EXPECT_EQ(Value(app::settings::kFontColor), 0x563412);

  // A cancelled dialog changes nothing.
  OnNextDialog<QColorDialog>([](QColorDialog* d) {
    d->setCurrentColor(Qt::red);
    d->reject();
  });
  w->Color1Click();
  EXPECT_EQ(Value(app::settings::kFontColor), 0x563412);

  // The next start shows the design font: nothing is read back.
  const QFont design = TTakroForm(false).font();
  EXPECT_NE(design.pointSize(), 12);
}

// Underline and strike-out together add 12 and bold adds 1 more, so the three give 12 + 1 = 13.
TEST(FontStyle, BitsOfTheStyle) {
  QFont f;
  EXPECT_EQ(FontStyleToInt(f), 0);
  f.setStrikeOut(true);
  f.setUnderline(true);
  EXPECT_EQ(FontStyleToInt(f), 12);
  f.setBold(true);
  EXPECT_EQ(FontStyleToInt(f), 13);
}

}  // namespace
