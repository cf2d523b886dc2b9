// The document verification window offscreen: its controls, set-ups,
// layouts, examples, grid keys and the press of "Sprawdź" with a stand-in
// send operation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/Polish.h"
#include "platform/Prompt.h"
#include "tests/support/Qtapplication.h"
#include "tools/Documentcontrolform.h"
#include "tools/Documentexamples.h"
#include "tools/Documenttexts.h"

namespace {

namespace text = doccheck::text;
using doccheck::DocumentExamples;

// Passes a widget's UTF-16 text through Utf16ToCp1250Display so it can be compared directly with
// the narrow std::string constants from doccheck::text and the DocumentExamples table.
std::string Cp(const QString& s) { return Utf16ToCp1250Display(s.toStdU16String()); }

// What the stand-in send operation saw.
struct Sent {
  // Counts how often the send operation ran; each press of BWykonaj is expected to add exactly one
  // call, or none when the form refuses the request.
  int calls = 0;
  std::string request;
  std::string control;
  // True only when both BWykonaj and Przyklad were disabled at the moment of the call, which shows
  // the form turns them off for the length of a send.
  bool buttonsDisabled = false;
  // The value FakeSend returns; each case sets it before the press to choose which result the form
  // must react to.
  int answer = 0;
};
// FakeSend is handed to the form as a free function, so it can reach the test's state only through
// these globals; SetUp resets g_sent and points g_form at the new form.
Sent g_sent;
TDocumentControl_Form* g_form = nullptr;

// Records the serialized request, the control string and the button state, then returns the
// scripted answer so the form's handling of each result code can be checked.
int FakeSend(iBuffer* request, const char* control) {
  ++g_sent.calls;
  g_sent.request = request->ToString();
  g_sent.control = control;
  // Dereferences g_form, so this may only run between SetUp and TearDown, while a form exists.
  g_sent.buttonsDisabled = !g_form->BWykonaj->isEnabled() && !g_form->Przyklad->isEnabled();
  return g_sent.answer;
}

class DocumentWindowTest : public ::testing::Test {
 protected:
  // The prompt is installed before the form is built so that any message the form raises is
  // captured; g_sent is reset so a count or answer from an earlier test never carries over.
  void SetUp() override {
    testsupport::EnsureQtApp();
    platform::SetPrompt(&prompt);
    form = std::make_unique<TDocumentControl_Form>();
    g_form = form.get();
    g_sent = Sent{};
  }
  // g_form is cleared before the form is destroyed so FakeSend can never reach a dangling pointer,
  // and the prompt is uninstalled because it dies with the fixture.
  void TearDown() override {
    g_form = nullptr;
    form.reset();
    platform::SetPrompt(nullptr);
  }

  // Only the message texts, in the order they were shown; the caption of each entry is checked
  // separately in SendingAndItsResults.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }
  // All nine line edits of the window; a switch of document type must leave every one of them
  // empty.
  std::vector<QLineEdit*> Edits() {
    return {form->ENumerKontrolny, form->ENumerUnikatowy, form->EDataWydruku,
            form->EGodzinaWydruku, form->ENumerDokumentu, form->ENumerRaportu,
            form->EIloscParagonow, form->ESumaPtu,        form->ELacznaNaleznosc};
  }
  // The row is 1-based, matching the expectations in the tests, while the column is 0-based; a
  // missing item reads as an empty string, so Cell(4, 1) == "" holds both for a blank cell and for
  // no item at all.
  std::string Cell(int row, int col) {
    const QTableWidgetItem* i = form->TTabela->item(row - 1, col);
    return i ? Cp(i->text()) : std::string();
  }
  // Shows example row r of the table, walking the examples as "Przykład" does.
  void ShowExample(int r) {
    // Presses Przyklad at most 20 times so a walk that never reaches row r ends in a failed
    // assertion instead of looping forever.
    for (int i = 0; i < 20 && form->ExampleIndex() != r; ++i) form->Przyklad->click();
    ASSERT_EQ(form->ExampleIndex(), r);
  }

  platform::ScriptedPrompt prompt;
  std::unique_ptr<TDocumentControl_Form> form;
};

// Each named child is looked up by its object name, so renaming a widget in the form breaks this
// table before anything else does.
TEST_F(DocumentWindowTest, ControlsCaptionsAndHints) {
  form->SetupForAnyDevice();
  form->show();
  EXPECT_EQ(Cp(form->windowTitle()), text::kCaption);
  // A caption is compared with QLabel::text or QAbstractButton::text, whichever the widget turns
  // out to be; an entry with both pointers null would check only that the widget exists.
  struct Case {
    const char* name;
    const char* caption;  // null: not checked
    const char* hint;     // null: not checked
  };
  const Case cases[] = {
      {"ENumerKontrolny", nullptr, text::kHNumerKontrolny},
      {"LNumerKontrolny", text::kLNumerKontrolny, nullptr},
      {"ENumerUnikatowy", nullptr, text::kHNumerUnikatowy},
      {"LNumerUnikatowy", text::kLNumerUnikatowy, nullptr},
      {"EDataWydruku", nullptr, text::kHDataWydruku},
      {"EGodzinaWydruku", nullptr, text::kHGodzinaWydruku},
      {"LGodzinaWydruku", text::kLGodzinaWydruku, nullptr},
      {"ENumerDokumentu", nullptr, text::kHNumerDokumentu},
      {"LNumerDokumentu", "Numer domumentu", nullptr},
      {"ENumerRaportu", nullptr, text::kHNumerRaportu},
      {"LNumerRaportu", text::kLNumerRaportu, nullptr},
      {"EIloscParagonow", nullptr, text::kHIloscParagonow},
      {"LIloscParagonow", text::kLIloscParagonow, nullptr},
      {"ESumaPtu", nullptr, text::kHSumaPtu},
      {"ELacznaNaleznosc", nullptr, text::kHLacznaNaleznosc},
      {"LTabela", text::kLTabela, nullptr},
      {"GTypDokumentu", nullptr, text::kHTypDokumentu},
      {"RadioButton1", "Paragon", nullptr},
      {"RadioButton2", "Faktura", nullptr},
      {"RadioButton3", "Raport Dobowy", nullptr},
      {"RadioButton4", "Raport Dobowy z Fakturami", nullptr},
      {"Przyklad", text::kPrzyklad, text::kHPrzyklad},
      {"BWykonaj", text::kBWykonaj, text::kHBWykonaj},
      {"Opis", text::kWpiszDokument, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = form->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr);
    if (c.hint) {
      EXPECT_EQ(Cp(w->toolTip()), c.hint);
    }
    if (!c.caption) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      EXPECT_EQ(Cp(l->text()), c.caption);
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(Cp(b->text()), c.caption);
    }
  }
  EXPECT_NE(Cp(form->LNumerDokumentu->text()).find("domumentu"), std::string::npos);
  EXPECT_NE(Cp(form->ENumerDokumentu->toolTip()).find("tuz za"), std::string::npos);
  // Exactly the names Image1 to Image18 must exist as QLabel children; a picture is later found by
  // the name stored in its example row.
  for (int i = 1; i <= 18; ++i)
    EXPECT_NE(form->findChild<QLabel*>(QString("Image%1").arg(i)), nullptr) << i;
  // Digits only in the three number fields.
  for (QLineEdit* e : {form->ENumerDokumentu, form->ENumerRaportu, form->EIloscParagonow}) {
    // RadioButton3 makes the three number fields visible and empties them, so each field starts
    // blank; typing "0a6-9" must then drop the letter and the minus sign, leaving "069".
    form->RadioButton3->click();
    e->setFocus();
    QTest::keyClicks(e, "0a6-9");
    EXPECT_EQ(e->text(), "069") << e->objectName().toStdString();
  }
  // The button's own look.
  EXPECT_TRUE(form->BWykonaj->font().bold());
  // Compares point sizes, so the button's font must be set in points; a font set only in pixels
  // would report -1 here.
  EXPECT_GT(form->BWykonaj->font().pointSizeF(), form->ENumerKontrolny->font().pointSizeF());
}

// For each setup: its model code, the document type reset to 1 with RadioButton1 checked, and
// which of the four type buttons are both shown and enabled.
TEST_F(DocumentWindowTest, SetupsOfferTheirDocumentTypes) {
  struct Case {
    void (TDocumentControl_Form::*setup)();
    int model;
    bool shown[4];
  };
  const Case cases[] = {
      {&TDocumentControl_Form::SetupForMarlok, 2, {true, false, true, false}},
      {&TDocumentControl_Form::SetupForQM7, 3, {true, false, true, false}},
      {&TDocumentControl_Form::SetupForQM7FV, 4, {true, true, false, true}},
      {&TDocumentControl_Form::SetupForDravon, 5, {true, false, true, false}},
      {&TDocumentControl_Form::SetupForRK560, 6, {true, true, false, true}},
      {&TDocumentControl_Form::SetupForUdex, 8, {true, true, false, true}},
      {&TDocumentControl_Form::SetupForAnyDevice, 1, {true, true, true, true}},
  };
  QRadioButton* buttons[] = {form->RadioButton1, form->RadioButton2, form->RadioButton3,
                             form->RadioButton4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // RadioButton3 is checked first, so finding RadioButton1 checked afterwards proves the setup
    // resets the selection rather than keeping it.
    form->RadioButton3->setChecked(true);
    (form.get()->*c.setup)();
    EXPECT_EQ(form->ModelCode(), c.model);
    EXPECT_EQ(form->DocumentType(), 1);
    EXPECT_TRUE(form->RadioButton1->isChecked());
    for (int i = 0; i < 4; ++i) {
      // Uses isHidden rather than isVisible because the form is never shown in this test; isHidden
      // reflects only the widget's own hide state.
      EXPECT_EQ(!buttons[i]->isHidden(), c.shown[i]) << i;
      EXPECT_EQ(buttons[i]->isEnabled(), c.shown[i]) << i;
    }
    EXPECT_TRUE(form->Przyklad->isEnabled());
    EXPECT_TRUE(form->BWykonaj->isEnabled());
  }
  // After ClearSetup all four type buttons are shown but disabled, and both action buttons are
  // off.
  form->ClearSetup();
  EXPECT_EQ(form->ModelCode(), 0);
  EXPECT_EQ(form->DocumentType(), 0);
  for (QRadioButton* b : buttons) {
    EXPECT_FALSE(b->isHidden());
    EXPECT_FALSE(b->isEnabled());
  }
  EXPECT_FALSE(form->Przyklad->isEnabled());
  EXPECT_FALSE(form->BWykonaj->isEnabled());
}

// The type box holds the offered types one under another, with no room for
// the others; with no example shown, the prompt to type stands beside the
// grid that takes the document.
TEST_F(DocumentWindowTest, TheTypeBoxKeepsNoRoomForTypesNotOfferedAndThePromptStandsByTheGrid) {
  struct Case {
    void (TDocumentControl_Form::*setup)();
    const char* name;
  };
  const Case cases[] = {{&TDocumentControl_Form::SetupForMarlok, "Marlok"},
                        {&TDocumentControl_Form::SetupForRK560, "RK560"},
                        {&TDocumentControl_Form::SetupForAnyDevice, "any"}};
  // Shown first, so isVisible and the geometry below reflect a real layout.
  form->show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (form.get()->*c.setup)();
    std::vector<QRadioButton*> shown;
    for (QRadioButton* b : {form->RadioButton1, form->RadioButton2, form->RadioButton3,
                            form->RadioButton4})
      if (b->isVisible()) shown.push_back(b);
    ASSERT_GE(shown.size(), 2u);
    // h is the first shown button's height; each gap from one button's bottom to the next one's
    // top must be under h / 2, e.g. with h = 20 every gap must be under 10 px.
    const int h = shown[0]->height();
    for (std::size_t i = 1; i < shown.size(); ++i)
      EXPECT_LT(shown[i]->y() - (shown[i - 1]->y() + h), h / 2) << i;
    // The space left inside the box below the last shown button must be less than one button
    // height, so hidden types leave no gap.
    EXPECT_LT(form->GTypDokumentu->height() - (shown.back()->y() + h), h);

    const QRect grid = form->TTabela->geometry();
    const QRect prompt = form->Opis->geometry();
    EXPECT_EQ(Cp(form->Opis->text()), text::kWpiszDokument);
    // The prompt must start at or just right of the grid's right edge (within 20 px) and lie
    // within the grid's vertical span.
    EXPECT_GE(prompt.left(), grid.right());
    EXPECT_LT(prompt.left() - grid.right(), 20);
    EXPECT_GE(prompt.top(), grid.top());
    EXPECT_LE(prompt.bottom(), grid.bottom());
  }
}

TEST_F(DocumentWindowTest, LayoutsPlaceTheirFieldsTopDownWithLabelsBeside) {
  form->SetupForAnyDevice();
  form->show();
  // order lists the widgets that must stack from the type box down, each 2 px below the previous
  // and aligned with the box's left edge; hidden lists those the type hides.
  struct Case {
    QRadioButton* button;
    std::vector<QWidget*> order;
    std::vector<QWidget*> hidden;
    int gridRows;
    const char* dateCaption;
  };
  const Case cases[] = {
      {form->RadioButton1,
       {form->EDataWydruku, form->TTabela, form->ESumaPtu, form->ELacznaNaleznosc,
        form->EGodzinaWydruku, form->LNumerKontrolny, form->ENumerKontrolny, form->ENumerUnikatowy},
       {form->ENumerDokumentu, form->ENumerRaportu, form->EIloscParagonow},
       1,
       text::kDate1},
      {form->RadioButton2,
       {form->EDataWydruku, form->TTabela, form->ESumaPtu, form->ELacznaNaleznosc},
       {form->ENumerDokumentu, form->ENumerRaportu, form->EIloscParagonow},
       1,
       text::kDate2},
      {form->RadioButton3,
       {form->ENumerDokumentu, form->EDataWydruku, form->ENumerRaportu, form->TTabela,
        form->ELacznaNaleznosc, form->EIloscParagonow, form->EGodzinaWydruku, form->LNumerKontrolny,
        form->ENumerKontrolny, form->ENumerUnikatowy},
       {form->ESumaPtu},
       8,
       text::kDate3},
      {form->RadioButton4,
       {form->ENumerDokumentu, form->EDataWydruku, form->ENumerRaportu, form->TTabela},
       {form->ESumaPtu},
       16,
       text::kDate3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cp(c.button->text()));
    // Every field typed before the switch is emptied by it.
    for (QLineEdit* e : Edits()) e->setText("123");
    c.button->click();
    for (QLineEdit* e : Edits()) EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    for (QWidget* w : c.hidden) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // top starts at the type box's bottom edge; with the box at y = 10 and 100 high, the first
    // widget must sit at y = 112, and if it is 20 high the next at y = 134.
    int top = form->GTypDokumentu->y() + form->GTypDokumentu->height();
    for (QWidget* w : c.order) {
      EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
      EXPECT_EQ(w->y(), top + 2) << w->objectName().toStdString();
      EXPECT_EQ(w->x(), form->GTypDokumentu->x());
      top = w->y() + w->height();
    }
    EXPECT_EQ(Cp(form->LDataWydruku->text()), c.dateCaption);
    // Each label stands right of its edit, centred on it.
    const std::pair<QLineEdit*, QLabel*> pairs[] = {{form->EDataWydruku, form->LDataWydruku},
                                                    {form->ENumerUnikatowy, form->LNumerUnikatowy},
                                                    {form->EGodzinaWydruku, form->LGodzinaWydruku}};
    for (const auto& [edit, label] : pairs) {
      // The label sits 2 px right of its edit and is centred on it: an edit 24 high with a label
      // 16 high gives an offset of (24 - 16) / 2 = 4.
      EXPECT_EQ(label->x(), edit->x() + edit->width() + 2);
      EXPECT_EQ(label->y(), edit->y() + (edit->height() - label->height()) / 2);
      // ... and short of the pictures' column.
      EXPECT_LE(label->x() + label->width(),
                form->GTypDokumentu->x() + form->GTypDokumentu->width());
    }
    EXPECT_EQ(form->TTabela->rowCount(), c.gridRows);
    // Single-row grids are not checked for labels; in the multi-row grids the first row label is
    // fixed and the last one depends on the count, 8 rows giving kExempt and 16 giving kExemptFV.
    if (c.gridRows > 1) {
      EXPECT_EQ(Cell(1, 0), "SPRZED. OPODATK. PTU A");
      EXPECT_EQ(Cell(c.gridRows, 0), c.gridRows == 8 ? text::kExempt : text::kExemptFV);
    }
    // The send button sits 10 px below ENumerUnikatowy, with the offset measured by
    // ENumerKontrolny's height, and the window ends 50 px below the button.
    EXPECT_EQ(form->BWykonaj->y(),
              form->ENumerUnikatowy->y() + form->ENumerKontrolny->height() + 10);
    EXPECT_EQ(form->height(), form->BWykonaj->y() + form->BWykonaj->height() + 50);
  }
}

// With this setup the first three presses of Przyklad show examples 7, 8 and 9; a fourth returns
// to no example (index -1) and empties the form, and a fifth starts again at 7.
TEST_F(DocumentWindowTest, ExampleWalkFillsTheFormThenEmptiesIt) {
  form->SetupForRK560();
  form->show();
  for (int row : {7, 8, 9}) {
    SCOPED_TRACE(row);
    form->Przyklad->click();
    // Each field shown is compared with that row of DocumentExamples, so changing the table
    // changes what this test expects.
    const doccheck::DocumentExampleType& r = DocumentExamples[row];
    EXPECT_EQ(form->ExampleIndex(), row);
    EXPECT_EQ(Cp(form->Opis->text()), r.description);
    EXPECT_EQ(Cp(form->ENumerKontrolny->text()), r.controlNumber);
    EXPECT_EQ(Cp(form->ENumerUnikatowy->text()), r.uniqueNumber);
    EXPECT_EQ(Cp(form->ELacznaNaleznosc->text()), r.total);
    EXPECT_EQ(form->TTabela->rowCount(), r.itemCount);
    EXPECT_EQ(Cell(1, 0), r.items[0][0]);
    // The picture beside the type box, the window tall enough for it.
    auto* picture = form->findChild<QLabel*>(r.picture);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    // The picture is placed 5 px right of the type box and 20 px below its top, and the window is
    // widened to the picture's right edge plus 50 px.
    EXPECT_EQ(picture->x(), form->GTypDokumentu->x() + form->GTypDokumentu->width() + 5);
    EXPECT_EQ(picture->y(), form->GTypDokumentu->y() + 20);
    EXPECT_GE(form->height(), 590);
    EXPECT_GE(form->height(), form->BWykonaj->y() + form->BWykonaj->height());
    EXPECT_EQ(form->width(), picture->x() + picture->width() + 50);
  }
  form->Przyklad->click();
  EXPECT_EQ(form->ExampleIndex(), -1);
  EXPECT_EQ(Cp(form->Opis->text()), text::kWpiszDokument);
  EXPECT_LE(form->Opis->x() + form->Opis->width(), form->width());  // not cut off
  for (QLineEdit* e : Edits()) EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
  for (QLabel* p : form->Image) EXPECT_FALSE(p->isVisible());
  form->Przyklad->click();
  EXPECT_EQ(form->ExampleIndex(), 7);

  // A report's example keeps its row labels and fills the amounts.
  form->SetupForMarlok();
  // With this setup and type, the walk reaches example 10 and then ends: NextExample returns -1
  // and the document number is emptied again.
  form->RadioButton3->click();
  form->Przyklad->click();
  EXPECT_EQ(form->ExampleIndex(), 10);
  EXPECT_EQ(Cell(1, 0), "SPRZED. OPODATK. PTU A");
  // The report keeps its row labels while the amount column is filled only where the example gives
  // a value, which leaves row 4's amount blank.
  EXPECT_EQ(Cell(1, 1), "0,02");
  EXPECT_EQ(Cell(4, 1), "");
  EXPECT_EQ(Cp(form->ENumerDokumentu->text()), "000069");
  EXPECT_EQ(form->NextExample(), -1);
  EXPECT_TRUE(form->ENumerDokumentu->text().isEmpty());
}

// For every type, walks all of its examples through NextExample until it returns -1 and builds a
// request for each one; 18 are built in all, with no message shown.
TEST_F(DocumentWindowTest, EveryExampleBuildsItsRequest) {
  form->SetupForAnyDevice();
  form->show();
  int built = 0;
  for (QRadioButton* b :
       {form->RadioButton1, form->RadioButton2, form->RadioButton3, form->RadioButton4}) {
    b->click();
    while (form->NextExample() >= 0) {
      SCOPED_TRACE(form->ExampleIndex());
      iBuffer request;
      ASSERT_TRUE(form->BuildRequest(request));
      const std::string r = request.ToString();
      // Every request ends with CR LF followed by the byte 0x1A.
      EXPECT_EQ(r.substr(r.size() - 3), "\r\n\x1A");
      const auto& row = DocumentExamples[form->ExampleIndex()];
      // The request must open with the unique number with its spaces removed, then CR LF; a unique
      // number "AB 12" would have to open the request as "AB12\r\n".
      std::string unique = row.uniqueNumber;
      unique.erase(std::remove(unique.begin(), unique.end(), ' '), unique.end());
      EXPECT_EQ(r.substr(0, unique.size() + 2), unique + "\r\n");
      ++built;
    }
  }
  EXPECT_EQ(built, 18);
  EXPECT_TRUE(Messages().empty());
}

// Typing edits the current cell, Backspace removes the last character, Return moves to the next
// column, and Tab or Return in the last cell appends a row and moves to its first column.
TEST_F(DocumentWindowTest, GridKeysEditTheWindowsOwnCells) {
  form->SetupForQM7();
  form->show();
  // The system clipboard is seeded so the final check can show that the window's copy and paste
  // never touched it.
  QApplication::clipboard()->setText("system");
  QTableWidget* t = form->TTabela;
  t->setFocus();
  t->setCurrentCell(0, 0);
  QTest::keyClicks(t, "Buraki");
  // "Buraki" less its last letter leaves "Burak" in the first cell.
  QTest::keyClick(t, Qt::Key_Backspace);
  QTest::keyClick(t, Qt::Key_Return);  // to the letter column
  QTest::keyClicks(t, "A");
  QTest::keyClick(t, Qt::Key_Tab);  // TAB in the last cell: a new line
  EXPECT_EQ(t->rowCount(), 2);
  EXPECT_EQ(t->currentRow(), 1);
  EXPECT_EQ(t->currentColumn(), 0);
  EXPECT_EQ(Cell(1, 0), "Burak");
  EXPECT_EQ(Cell(1, 1), "A");
  // Copy the name into the second line through the window's own clipboard.
  t->setCurrentCell(0, 0);
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  t->setCurrentCell(1, 0);
  QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Cell(2, 0), "Burak");
  EXPECT_EQ(QApplication::clipboard()->text(), "system");
  // The first Return moves from column 0 to column 1 of row 2; the second, now in the last cell,
  // appends row 3.
  QTest::keyClick(t, Qt::Key_Return);
  QTest::keyClick(t, Qt::Key_Return);  // Enter in the last cell: another line
  EXPECT_EQ(t->rowCount(), 3);
  EXPECT_EQ(Cell(3, 0), "");
}

TEST_F(DocumentWindowTest, DoubleClickOnTheTypeBoxOffersEveryTypeUntilClosed) {
  form->SetupForQM7();
  form->show();
  // A double click 5 px inside the box's top-left corner switches the form to model code 1 with
  // every type offered; closing the window then resets model, type and example to 0, 0 and -1.
  QTest::mouseDClick(form->GTypDokumentu, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(form->ModelCode(), 1);
  EXPECT_FALSE(form->RadioButton2->isHidden());
  EXPECT_FALSE(form->RadioButton4->isHidden());
  form->close();
  EXPECT_EQ(form->ModelCode(), 0);
  EXPECT_EQ(form->DocumentType(), 0);
  EXPECT_EQ(form->ExampleIndex(), -1);
}

TEST_F(DocumentWindowTest, SendingAndItsResults) {
  form->SetupForQM7();
  form->show();
  // Example 2 supplies the request whose fields the expected string below spells out in order.
  ShowExample(2);

  // No send operation: no device to ask.
  form->BWykonaj->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{text::kNoCommunication});
  prompt.ClearEntries();

  // From here on each press calls FakeSend exactly once, and its answer selects the message: -1
  // gives kNoCommunication, 1 kPrintedHere, 2 kNotPrintedHere, while 0 and 5 give none.
  form->SetSendOperation(&FakeSend);
  struct Case {
    int answer;
    const char* message;  // null: none
  };
  const Case cases[] = {{-1, text::kNoCommunication},
                        {1, text::kPrintedHere},
                        {2, text::kNotPrintedHere},
                        {0, nullptr},
                        {5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    g_sent = Sent{};
    g_sent.answer = c.answer;
    form->BWykonaj->click();
    EXPECT_EQ(g_sent.calls, 1);
    // Both buttons were off during the call and are back on once it returns, whatever the answer.
    EXPECT_TRUE(g_sent.buttonsDisabled);
    EXPECT_TRUE(form->BWykonaj->isEnabled());
    EXPECT_TRUE(form->Przyklad->isEnabled());
    EXPECT_EQ(g_sent.request,
              "ABC00000000\r\n2012-06-19\r\nBurak czerwony\r\nA\r\n0,00\r\n10,00\r\n14:31\r\n\x1A");
    // The control argument is example 2's control number exactly as shown in its field.
    EXPECT_EQ(g_sent.control, DocumentExamples[2].controlNumber);
    EXPECT_EQ(Messages(),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // Every message is shown under the window's caption.
    for (const auto& e : prompt.Entries()) EXPECT_EQ(e.caption, text::kCaption);
    prompt.ClearEntries();
  }
}

TEST_F(DocumentWindowTest, RefusedRequestsSendNothing) {
  form->SetupForQM7();
  form->SetSendOperation(&FakeSend);
  form->show();
  ShowExample(2);

  // "1e20" is refused with one message naming the total field, built from the three text pieces;
  // nothing is sent and the text stays as typed.
  form->ELacznaNaleznosc->setText("1e20");
  form->BWykonaj->click();
  EXPECT_EQ(g_sent.calls, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(text::kAmountTooLarge1) +
                                                 text::kTotal1 + text::kAmountTooLarge2});
  EXPECT_EQ(Cp(form->ELacznaNaleznosc->text()), "1e20");  // left as typed
  prompt.ClearEntries();

  // With every field emptied the press reports kEmptyTable instead of sending.
  form->RadioButton1->click();  // empties every field
  form->BWykonaj->click();
  EXPECT_EQ(g_sent.calls, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{text::kEmptyTable});
}

TEST_F(DocumentWindowTest, ControlNumberCarriesNoControlByte) {
  form->SetupForQM7();
  form->SetSendOperation(&FakeSend);
  form->show();
  ShowExample(2);
  // The five characters between "786D" and "0B" reach the send operation as three '?' characters,
  // so no CR, LF or byte above 0x7F is passed on.
  form->ENumerKontrolny->setText(QString::fromUtf16(u"786D\u011A\u011B\r\n\u00FF0B"));
  form->BWykonaj->click();
  EXPECT_EQ(g_sent.control, "786D???0B");
}

}  // namespace
