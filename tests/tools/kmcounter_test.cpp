// The paper-length counter window: presets and their file, the keys a preset
// edit keeps, "Przelicz", and the count's refusals and its end.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "device/Polish.h"
#include "journal/Papercount.h"
#include "platform/Prompt.h"
#include "tests/support/Qtapplication.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Kkilometercounter.h"
#include "tools/Kmparameters.h"

namespace {

// The exact bytes a fresh start writes: four runs of five values, each value followed by one space
// and decimals written with a comma.
const char* const kDefaultFile = "3 6 16 6 15 3 6 16 6 15 3 4,5 13,2 6 15 3 6 13,2 6 15 ";

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Binary mode keeps the bytes exactly as given, with no newline translation; the file is replaced.
void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Every test runs under each locale: numbers never depend on it.
class KMCounterTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The current locale is saved before switching so TearDown can restore it; a locale the system
  // lacks skips the test instead of failing it.
  void SetUp() override {
    testsupport::EnsureQtApp();
    // setlocale returns storage that a later call may overwrite, so the name is copied into a
    // std::string before the switch.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, GetParam()) == nullptr)
      GTEST_SKIP() << GetParam() << " is not installed (scripts/setup makes it)";
    platform::SetPrompt(&prompt);
  }
  void TearDown() override {
    // The window is destroyed first, while the test's prompt and locale are still in place, and
    // only then are those restored.
    window.reset();
    platform::SetPrompt(nullptr);
    std::setlocale(LC_ALL, saved_.c_str());
  }
  // A new window, as at a new start of the program.
  TKMCounterForm& Open() {
    // Each call builds a new window, which reads the parameters file again, so opening another one
    // shows what the previous window saved.
    window = std::make_unique<TKMCounterForm>();
    window->show();
    return *window;
  }
  std::string Text(const char* edit) const {
    return Utf16ToCp1250Display(window->Edit(edit)->text().toStdU16String());
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }

  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
  std::unique_ptr<TKMCounterForm> window;
  std::string saved_;
};

TEST_P(KMCounterTest, AFreshStartWritesTheDefaultsAndAValueSurvivesASave) {
  TKMCounterForm& w = Open();
  const auto file = kmcounter::ParametersPath();
  EXPECT_EQ(ReadFile(file), kDefaultFile);
  // Each preset field shows its design value from DesignValues.
  for (std::size_t i = 0; i < kmcounter::kPresetValues; ++i)
    EXPECT_EQ(Text(kmcounter::kPresetFields[i]), kmcounter::DesignValues()[i]);
  EXPECT_EQ(Text("Edit28"), "3");
  EXPECT_EQ(Text("Edit32"), "15");

  // "Marlok": its double row is 4,5 and its gap 13,2.
  w.ComboBox1->setCurrentIndex(2);
  EXPECT_EQ(Text("Edit29"), "4,5");
  EXPECT_EQ(Text("Edit30"), "13,2");

  w.Edit("Edit1")->setText("2,5");
  // Edit1 and Edit2 are written as the sixth and seventh values of the file; the 12 digits are cut
  // to their first 10, "1234567890".
  w.Edit("Edit2")->setText("123456789012");  // saved as its first 10
  QTest::mouseClick(w.Button3, Qt::LeftButton);
  EXPECT_EQ(ReadFile(file), "3 6 16 6 15 2,5 1234567890 16 6 15 3 4,5 13,2 6 15 3 6 13,2 6 15 ");

  Open();
  EXPECT_EQ(Text("Edit1"), "2,5");
  EXPECT_EQ(Text("Edit2"), "1234567890");
  EXPECT_EQ(Text("Edit9"), "4,5");
  EXPECT_TRUE(Messages().empty());
}

TEST_P(KMCounterTest, TheFileIsReadFieldByField) {
  struct Case {
    const char* bytes;
    std::vector<std::string> first;  // the first values, then 0 for the rest
  };
  // A point is accepted as a decimal mark; a last field needs no trailing space; "x" reads as 0,
  // "2,5e1" as 25 and "-1" stays -1; an empty file leaves every field at 0.
  const std::vector<Case> cases = {
      {"3 4.5 ", {"3", "4,5"}},                   // a point reads too, shown with a comma
      {"1 2", {"1", "2"}},                        // the end ends the last field
      {"7 x 2,5e1 -1 ", {"7", "0", "25", "-1"}},  // nothing readable is 0
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteFile(kmcounter::ParametersPath(), c.bytes);
    Open();
    for (std::size_t i = 0; i < kmcounter::kPresetValues; ++i) {
      EXPECT_EQ(Text(kmcounter::kPresetFields[i]), i < c.first.size() ? c.first[i] : "0") << i;
    }
    // The file must keep its exact bytes after loading, so opening the window never rewrites it.
    EXPECT_EQ(ReadFile(kmcounter::ParametersPath()), c.bytes);  // loading writes nothing
  }
}

TEST_P(KMCounterTest, APresetEditKeepsDigitsAndTheComma) {
  TKMCounterForm& w = Open();
  QLineEdit* e = w.Edit("Edit9");
  e->clear();
  e->setFocus();
  // Only digits and the comma are kept: '.', 'a', the space and ';' are dropped, leaving "45,1".
  QTest::keyClicks(e, "4.5a,1 ;");
  EXPECT_EQ(Text("Edit9"), "45,1");
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(Text("Edit9"), "45,");
}

TEST_P(KMCounterTest, RecalculateUsesTheCountsShownAndTheSelectedPreset) {
  TKMCounterForm& w = Open();
  // 1000 lines + 40 invoice lines, 100 documents + 10 invoices, 50 receipts,
  // 10 invoices, 5 reports; a count is cut to a whole number.
  const std::pair<const char*, const char*> counts[] = {
      {"Edit24", "50"}, {"Edit25", "10"}, {"Edit26", "110"}, {"Edit27", "1040,7"}, {"Edit33", "5"}};
  for (const auto& [edit, text] : counts) w.Edit(edit)->setText(text);
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  // The count 1040,7 is cut to 1040, so 1040·3 + 110·16 + 50·3 + 20·3 + 5·6 = 5120, times 0.000001
  // gives 0.00512, and adding 15 · 0.001 gives 0.02012; the text is compared through
  // PaperNumberText so its formatting is not fixed here.
  const double km = (1040 * 3 + 110 * 16 + 50 * 3 + 20 * 3 + 5 * 6) * 0.000001 + 15 * 0.001;
  EXPECT_EQ(Text("Edit23"), journal::PaperNumberText(km));

  // Nothing counted: the additional metres alone, from "Dravon" picked.
  for (const auto& [edit, text] : counts) w.Edit(edit)->setText("0");
  w.Edit("Edit17")->setText("12,5");
  w.ComboBox1->setCurrentIndex(3);
  QTest::mouseClick(w.Button2, Qt::LeftButton);
  // With every count at 0, 12,5 · 0.001 = 0,0125 is the only contribution.
  EXPECT_EQ(Text("Edit23"), "0,0125");
  EXPECT_TRUE(Messages().empty());
}

TEST_P(KMCounterTest, AFieldThatHoldsNoNumberIsNamedAndTheResultStays) {
  TKMCounterForm& w = Open();
  w.Edit("Edit23")->setText("1,5");
  struct Case {
    const char* edit;
    const char* text;
    const char* label;
  };
  const Case cases[] = {
      {"Edit20", "",
       "Odst\xEAp pomi\xEA"
       "dzy dokumentami:"},  // an emptied preset edit
      {"Edit25", "abc", "Ilo\x9C\xE6 faktur:"},
      {"Edit26", "-3", "Ilo\x9C\xE6 dokument\xF3w (+ faktury):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    const QString before = w.Edit(c.edit)->text();
    w.Edit(c.edit)->setText(c.text);
    prompt.ClearEntries();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    // Each bad field (empty, letters or negative) gives exactly one message built from that
    // field's label, Edit23 keeps its previous "1,5" and all three buttons stay enabled.
    EXPECT_EQ(Messages(), std::vector<std::string>{journal::UnreadableFieldText(c.label)});
    EXPECT_EQ(Text("Edit23"), "1,5");
    EXPECT_TRUE(w.Button1->isEnabled() && w.Button2->isEnabled() && w.Button3->isEnabled());
    // The field is restored so the next case fails only because of its own field.
    w.Edit(c.edit)->setText(before);
  }
}

TEST_P(KMCounterTest, WithoutASourceOnlyTheResultsAndTheLabelChange) {
  TKMCounterForm& w = Open();
  w.Edit("Edit24")->setText("12");
  w.Edit("Edit23")->setText("3,5");
  int started = 0;
  // Both starters count their calls, so started == 0 proves neither was invoked.
  w.startCopyCount = w.startArchiveCount = [&] { return ++started > 0; };
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  // The red notice replaces the unique number, and the eight result fields are reset to "0".
  EXPECT_EQ(w.Label31->text(), "Brak Kopii/Archiwum.");
  EXPECT_EQ(w.Label31->palette().color(QPalette::WindowText), QColor(Qt::red));
  for (const char* e :
       {"Edit3", "Edit5", "Edit24", "Edit25", "Edit23", "Edit26", "Edit27", "Edit33"})
    EXPECT_EQ(Text(e), "0") << e;
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(w.Button1->isEnabled());
}

// The buttons stay off until the count has ended; a refused start leaves the
// window as it was.
TEST_P(KMCounterTest, TheButtonsWaitForTheCountToEnd) {
  TKMCounterForm& w = Open();
  bool running = false;
  bool refuse = false;
  int started = 0;
  w.copyWindowShowing = [] { return true; };
  w.uniqueNumber = [] { return std::string("ABC 12345678"); };
  w.startCopyCount = [&] {
    if (refuse) return false;
    ++started;
    running = true;
    return true;
  };
  int asked = 0;
  // Counts how often the window polls the running count, so the test can wait for polls rather
  // than for a fixed time.
  w.countRunning = [&] {
    ++asked;
    return running;
  };

  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(w.Label31->text(), "ABC 12345678");
  EXPECT_EQ(w.Label31->palette().color(QPalette::WindowText), QColor(Qt::black));
  for (QPushButton* b : {w.Button1, w.Button2, w.Button3}) EXPECT_FALSE(b->isEnabled());
  // A second press while the count runs must not start another one; started stays at 1.
  w.Button1Click();  // a second press while it runs
  // The window's watch has looked at the running count since (or, wrongly,
  // let the buttons back).
  const int askedBefore = asked;
  // Waits, for up to 60 s, until the window has polled at least twice more or has re-enabled
  // Button1, then checks that the buttons stayed off.
  ASSERT_TRUE(testsupport::SpinUntil(
      [&] { return asked >= askedBefore + 2 || w.Button1->isEnabled(); }, 60000));
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(w.Button1->isEnabled());

  running = false;
  // Once the count reports it has ended, a later poll must turn all three buttons back on.
  EXPECT_TRUE(testsupport::SpinUntil([&] { return w.Button1->isEnabled(); }, 60000));
  EXPECT_TRUE(w.Button2->isEnabled() && w.Button3->isEnabled());

  w.Edit("Edit24")->setText("7");
  refuse = true;
  // A refused start leaves Edit24's "7" as typed, Button1 enabled and the progress bar at 0.
  w.Button1Click();
  EXPECT_EQ(Text("Edit24"), "7");
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_EQ(w.ProgressBar1->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, KMCounterTest, ::testing::Values("C", "pl_PL.UTF-8"),
                         [](const auto& info) {
                           return std::string(info.param[0] == 'C' ? "C" : "Polish");
                         });

}  // namespace
