// Every window of the program shows its texts whole in the font it is given:
// each visible label, button, check box, read-only field and chosen menu
// entry is wide enough for its text, and no text runs into a neighbour.
// With ODCZYT_SCREENSHOTS set to a directory, a picture of each window as
// checked is written there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/About.h"
#include "app/Archiwizacja.h"
#include "app/Infocd.h"
#include "app/Prnumber.h"
#include "app/Takro_main.h"
#include "app/Waitform.h"
#include "app/Welcome.h"
#include "platform/Prompt.h"
#include "tests/app/Dialogdriver.h"
#include "tests/app/Qtapp.h"
#include "tests/support/Tempworkdir.h"
#include "tools/Documentcontrolform.h"
#include "tools/Kkilometercounter.h"
#include "tools/Kopiaelektroniczna.h"
#include "tools/Verification_signature.h"

namespace {

// Rich text is turned into its plain text so markup is not measured; Qt::mightBeRichText only
// guesses, so plain text that looks like markup may be converted too.
QString Plain(const QString& text) {
  return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// A button's text as drawn: "&&" is one ampersand, a single one marks the
// shortcut and is not drawn.
QString Drawn(QString text) {
  // The pair becomes a private-use placeholder first, so removing single ampersands spares it:
  // "A&&&B" gives "A", placeholder, "&B", then "A", placeholder, "B", then "A&B".
  text.replace("&&", QString(QChar(0xE000)));
  text.remove('&');
  text.replace(QChar(0xE000), '&');
  return text;
}

// The width of the widest line, since a text with line breaks needs only that; an empty text gives
// 0.
int Advance(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

// Where a shown text needs room: the text, the width it needs and the width it
// has, and the rectangle it takes in its parent (for the neighbour check).
struct Shown {
  QWidget* widget = nullptr;
  QString text;
  // need is the text's advance and have the width the control leaves for it; need > have means the
  // text is cut.
  int need = 0;
  int have = 0;
  QRect ink;  // in the parent's coordinates
};

// Rebuilds the contents rectangle as the style lays it out for this line edit, counting the frame
// width only when the edit has a frame, then takes off its text margins.
int LineEditRoom(const QLineEdit* e) {
  QStyleOptionFrame panel;
  panel.initFrom(e);
  panel.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, e) : 0;
  QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &panel, e);
  r = r.marginsRemoved(e->textMargins());
  return r.width() - 2 * 2;  // the line edit's own margin on each side
}

// Returns false for controls that are not checked: wrapped, empty or picture labels, empty
// buttons, editable line edits outside a combo box, hidden-echo fields, editable or empty combos
// and all other widget types. The ink starts as the whole geometry and is narrowed for labels and
// check boxes.
bool Measure(QWidget* w, Shown* s) {
  s->widget = w;
  s->ink = w->geometry();
  const QFontMetrics fm = w->fontMetrics();
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->wordWrap() || l->text().isEmpty()) return false;
    if (!l->pixmap().isNull()) return false;
    s->text = Plain(l->text());
    s->need = Advance(fm, s->text);
    // The room is the contents rectangle less the label's margin on every side.
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    s->have = room.width();
    const int lines = static_cast<int>(s->text.count('\n')) + 1;
    // The text block is placed inside the room as the label's alignment places it, one font height
    // per line, then moved into the parent's coordinates.
    const QRect ink = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                          QSize(s->need, fm.height() * lines), room);
    s->ink = ink.translated(l->pos());
    return true;
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    if (b->text().isEmpty()) return false;
    s->text = Drawn(b->text());
    s->need = Advance(fm, s->text);
    QStyleOptionButton o;
    o.initFrom(b);
    // The style's button margin plus a frame on each side; an icon takes its own width and 4 px
    // more.
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &o, b) +
                       2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, b);
    s->have = b->width() - margin - (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
    return true;
  }
  if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
    auto* b = static_cast<QAbstractButton*>(w);
    if (b->text().isEmpty()) return false;
    s->text = Drawn(b->text());
    s->need = Advance(fm, s->text);
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
    const QRect r = b->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &o, b);
    s->have = r.width();
    // The text starts at the contents rectangle's left edge and takes its own width over the whole
    // button height.
    s->ink = QRect(r.left(), 0, s->need, b->height()).translated(b->pos());
    return true;
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Line edits are checked before combo boxes, so a combo's own line edit is measured here, with
    // the combo's rectangle as its ink.
    const bool inCombo = qobject_cast<QComboBox*>(e->parentWidget()) != nullptr;
    if (!e->isReadOnly() && !inCombo) return false;
    if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) return false;
    s->text = e->text();
    s->need = fm.horizontalAdvance(s->text);
    s->have = LineEditRoom(e);
    if (inCombo) s->ink = e->parentWidget()->geometry();
    return true;
  }
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable() || c->currentText().isEmpty()) return false;
    s->text = c->currentText();
    s->need = fm.horizontalAdvance(s->text);
    QStyleOptionComboBox o;
    o.initFrom(c);
    // The edit field is measured as for a non-editable combo, the only kind measured here.
    o.editable = false;
    s->have = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
    return true;
  }
  return false;
}

// Controls whose rectangles a text must keep clear of.
bool Solid(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
         qobject_cast<const QAbstractButton*>(w) != nullptr ||
         qobject_cast<const QAbstractItemView*>(w) != nullptr ||
         qobject_cast<const QProgressBar*>(w) != nullptr;
}

// One finding per text that is cut or crowded: "window: control: text (why)".
std::vector<std::string> TextsNotWhole(QWidget* window, const std::string& name) {
  // Two passes: first every visible descendant is measured and cut texts are reported; then each
  // measured label is compared with its visible siblings. An overlap between two labels is
  // reported once from each side.
  std::vector<std::string> found;
  std::vector<Shown> shown;
  const auto say = [&](const Shown& s, const std::string& why) {
    const QString control = s.widget->objectName().isEmpty()
                                ? QString::fromLatin1(s.widget->metaObject()->className())
                                : s.widget->objectName();
    found.push_back(name + ": " + control.toStdString() + ": \"" + s.text.toStdString() + "\" " + why);
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    Shown s;
    if (!Measure(w, &s)) continue;
    if (s.need > s.have)
      say(s, "needs " + std::to_string(s.need) + " px, has " + std::to_string(s.have));
    // A line edit inside a combo box is checked as the combo's text.
    if (qobject_cast<QComboBox*>(w->parentWidget()) == nullptr) shown.push_back(s);
  }
  // A text must not run under a neighbouring control, nor touch another text.
  for (const Shown& s : shown) {
    if (qobject_cast<QLabel*>(s.widget) == nullptr) continue;
    // Widened by one pixel on each side, so texts that merely touch count as running into each
    // other.
    const QRect ink = s.ink.adjusted(-1, 0, 1, 0);
    // Only direct children of the same parent are neighbours, so controls in different group boxes
    // are never compared.
    for (QWidget* other : s.widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == s.widget || !other->isVisible()) continue;
      QRect theirs;
      if (Solid(other)) {
        theirs = other->geometry();
      } else if (qobject_cast<QLabel*>(other) != nullptr) {
        Shown o;
        if (!Measure(other, &o)) continue;
        theirs = o.ink.adjusted(-1, 0, 1, 0);
      } else {
        // Other widgets, such as group boxes, are ignored.
        continue;
      }
      if (ink.intersects(theirs)) {
        const QString them = other->objectName().isEmpty()
                                 ? QString::fromLatin1(other->metaObject()->className())
                                 : other->objectName();
        say(s, "runs into " + them.toStdString());
      }
    }
  }
  return found;
}

void Screenshot(QWidget* w, const std::string& name) {
  // Nothing is written unless the variable is set; a failed save counts as a test failure.
  const QByteArray dir = qgetenv("ODCZYT_SCREENSHOTS");
  if (dir.isEmpty()) return;
  EXPECT_TRUE(w->grab().save(QString::fromUtf8(dir) + "/texts_" + QString::fromStdString(name) + ".png"))
      << name;
}

// The condition is never true, so this just runs the event loop for 30 ms, letting pending layout
// and resize events apply before measuring.
void SettleEvents() { SpinUntil([] { return false; }, 30); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

// The picture is taken after settling, so it shows the state that is measured; all findings go
// into one failure message.
void ExpectWhole(QWidget* window, const std::string& name) {
  SettleEvents();
  Screenshot(window, name);
  const auto cut = TextsNotWhole(window, name);
  EXPECT_TRUE(cut.empty()) << Joined(cut);
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class WindowTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    // Questions the windows raise go to the scripted prompt and are recorded.
    platform::SetPrompt(&prompt);
  }
  void TearDown() override { platform::SetPrompt(nullptr); }

  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
};

// The main window in each layout, with the longest values its devices give.
TEST_F(WindowTextsTest, MainWindowInEveryLayout) {
  StandInWindows windows;
  TTakroForm w(false);
  w.show();
  struct Case {
    const char* name;
    std::function<void()> layout;
    const char* type;
    const char* mode;
    const char* caption;
  };
  // Each case lays the window out and fills its fields with long values, so texts are checked at
  // their widest.
  const Case cases[] = {
      {"main_1_printer", [&] { w.LayoutPrinterMode(); }, "QM-7 EJ 2 Nr. seryjny ABC12345678",
       "fiskalny (tryb szkoleniowy)", "Raport okresowy z drukarki fiskalnej: ABC1234567890 "},
      {"main_2_copy", [&] { w.LayoutCopyMode(); }, "Kopia Elektroniczna EJ00012345 EJ3 V1.05 EJ1.05",
       "Kopia zamkni\xc4\x99ta", "Kopia Elektroniczna: ABC1234567890 Electronic Journal: "},
      {"main_3_archive", [&] { w.LayoutArchiveMode(); }, "Kopia Elektroniczna EJ0001234 EJ3 V1.05 EJ1.05",
       "Kopia otwarta", "Raport rozliczeniowy z kopii elektronicznej: ABC1234567890 "},
      {"main_4_cash_register", [&] { w.LayoutCashRegisterMode(); }, "DRAVON MINI 5 Nr. seryjny 78563412",
       "fiskalny", "Pami\xc4\x99\xc4\x87 fiskalna: ABC12345678 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.layout();
    // The archive layout's operation menu is filled here before measuring.
    if (std::string(c.name) == "main_3_archive") w.FillOperationMenu(ArchiveOperations);
    w.ETypDrukarki->setText(U(c.type));
    w.EWersjaSoftu->setText("FAKTURY");
    w.ECzasDrukarki->setText("2026-11-30 18:45");
    w.ENumerPF->setText("ABC1234567890");
    w.EDataPierwszegoRD->setText("2015-03-12");
    w.EOstatniZapis->setText("2026-11-30");
    w.EFiskalny->setText(U(c.mode));
    w.EIloscZerowan->setText("200");
    const char* rates[] = {"23,00", "8,00", "5,00", "0,00", "nakt", "nakt", "zw"};
    for (int i = 0; i < 7; ++i) w.EVat[i]->setText(rates[i]);
    w.WydrukL->setText(U(c.caption));
    w.IloscStron->setText("1234");
    w.IloscKolumn->setText("2");
    w.Bajty->setText("123456");
    w.AktualnyCom->setText(U("Wyszukiwanie urz\xc4\x85" "dzenia..."));
    ExpectWhole(&w, c.name);
    // Every operation of the menu, once chosen, shows whole from its start.
    for (int i = 0; i < w.KodOperacji->count(); ++i) {
      w.KodOperacji->setCurrentIndex(i);
      QLineEdit* e = w.KodOperacji->lineEdit();
      EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), LineEditRoom(e))
          << c.name << ": KodOperacji: \"" << e->text().toStdString() << "\"";
    }
  }
}

// The first menu text after a layout is put into the menu's field; it shows
// from its start even where the field is narrower than the text.
TEST_F(WindowTextsTest, TheOperationMenuShowsTheStartOfItsText) {
  StandInWindows windows;
  TTakroForm w(false);
  w.show();
  w.LayoutPrinterMode();
  // A fixed 120 px field is narrower than the texts, so a cursor position of 0 shows the field is
  // scrolled to the text's start.
  w.KodOperacji->setFixedWidth(120);
  w.FillOperationMenu(PrinterOperations);
  SettleEvents();
  EXPECT_EQ(w.KodOperacji->lineEdit()->cursorPosition(), 0);
  // The start is still shown after a later choice.
  w.KodOperacji->setCurrentIndex(5);
  SettleEvents();
  EXPECT_EQ(w.KodOperacji->lineEdit()->cursorPosition(), 0);
}

TEST_F(WindowTextsTest, SmallWindows) {
  TPR_number number;
  number.show();
  ExpectWhole(&number, "pr_number");

  TWaitForm wait;
  wait.show();
  ExpectWhole(&wait, "wait");

  TLicencjaForm about;
  about.makerAddress = "https://127.0.0.1/";
  about.Label7->setText(about.makerAddress);
  about.show();
  ExpectWhole(&about, "about");

  TPowitalneGlbForm welcome(false, nullptr);
  // The step never runs, because the forms are never reported ready.
  welcome.calls.allFormsCreated = [] { return false; };
  welcome.show();
  ExpectWhole(&welcome, "welcome");
}

TEST_F(WindowTextsTest, ToolWindows) {
  StandInWindows windows;
  TTakroForm w(false);

  TKopiaElektronicznaForm copy;
  // The tool window takes the main window's font before it is measured.
  copy.setFont(w.font());
  copy.show();
  // A Directory line as the module lists it: 58 characters.
  const QString line = "Z0007.ABC1234567890  D  2015-03-12        7     1234  OK  ";
  ASSERT_EQ(line.size(), 58);
  copy.ListBox->addItem(line);
  copy.EFlashCapacity->setText("2147483648");
  copy.EFreeSpace->setText("2147483648");
  copy.EInvalidBlocks->setText("1048576");
  copy.EOcupancy->setText("2147483648");
  copy.Label5->setText(U("Zaj\xc4\x99to\xc5\x9b\xc4\x87 dysku 100.00 %"));
  ExpectWhole(&copy, "copy");
  QListWidget* list = copy.ListBox;
  // The list is checked on its own because list items are not among the measured controls.
  EXPECT_LE(list->fontMetrics().horizontalAdvance(line), list->viewport()->width())
      << "copy: ListBox: a Directory line does not show whole";

  TSignature_form signature;
  signature.show();
  // 40-character values fill the widest fields.
  signature.Edit4->setText("81FB37D0CE1A24A8E421C3211E18493C2C8437B9");
  signature.Edit2->setText("81FB37D0CE1A24A8E421C3211E18493C2C8437B9");
  signature.Edit3->setText("0084");
  signature.Edit1->setText("1234");
  ExpectWhole(&signature, "signature");

  TKMCounterForm counter;
  counter.show();
  counter.Label31->setText("ABC1234567890");
  for (const char* e : {"Edit3", "Edit5", "Edit24", "Edit25", "Edit33", "Edit26", "Edit27"})
    counter.Edit(e)->setText("1234567");
  counter.Edit("Edit23")->setText("12,3456789012345");
  ExpectWhole(&counter, "kmcounter");

  // The staging window as the CD menu shows it, over a staged archive.
  const std::filesystem::path staged = work.Path() / "cd" / "ABC1234567890";
  // Two files in a staged folder under the work folder give the window something to list.
  std::filesystem::create_directories(staged);
  for (const char* name : {"Z0000.ABC1234567890_2015-03-12.ej", "Z0001.ABC1234567890_2015-03-13.ej"})
    std::ofstream(staged / name) << "x";
  TInfoCD info;
  // The global points at this window only while it is used and is cleared before the window is
  // destroyed.
  InfoCD = &info;
  w.PokazZawartoscBuforaCDClick();
  ExpectWhole(&info, "infocd");
  InfoCD = nullptr;
}

TEST_F(WindowTextsTest, DocumentVerificationInEachDocumentType) {
  TDocumentControl_Form form;
  form.SetupForAnyDevice();
  form.show();
  QRadioButton* types[] = {form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4};
  for (int i = 0; i < 4; ++i) {
    // Each of the four document types is checked with and without an example shown.
    types[i]->click();
    ExpectWhole(&form, "document_type_" + std::to_string(i + 1));
    // With an example shown, too.
    form.NextExample();
    ExpectWhole(&form, "document_type_" + std::to_string(i + 1) + "_example");
  }
}

TEST_F(WindowTextsTest, ArchiveWindow) {
  StandInWindows windows;
  TTakroForm w(false);
  TArchiwizacjaForm archive;
  ArchiwizacjaForm = &archive;
  // Showing the window opens a file dialog; the dialog is rejected, and the test waits up to 5 s
  // until no modal window remains.
  OnNextDialog<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->reject(); });
  archive.show();
  SpinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
  ExpectWhole(&archive, "archive");
  ArchiwizacjaForm = &windows.archive;
}

}  // namespace
