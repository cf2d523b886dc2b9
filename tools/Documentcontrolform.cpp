/*
 * Runs a Qt window in which the user picks a document type offered for a device model, types the
 * document's fields and a two-column grid or fills them from a sample, and sends a request built
 * from them. Setup or ClearSetup sets the model and type, and ApplyLayout then stacks the type's
 * fields under the type box in the order doccheck::LayoutFor gives, building the tab order as it
 * goes. Przyklad steps through samples with doccheck::NextExample, filling the fields and showing
 * the sample's picture beside the box. Grid keys reach TTabelaKeyPress through eventFilter and are
 * edited by doccheck::GridKey. BWykonaj turns the fields into a request with
 * doccheck::BuildRequest and hands it to sendOperation_.
 */
#include "tools/Documentcontrolform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>
#include <initializer_list>

#include "device/Polish.h"
#include "platform/Prompt.h"
#include "tools/Documentexamples.h"
#include "tools/Documentlayout.h"
#include "tools/Documentpictures.h"
#include "tools/Documenttexts.h"
#include "tools/Windowtext.h"

namespace text = doccheck::text;
using doccheck::DocumentExamples;

namespace {

// A null pointer is read as an empty text.
QString Qs(const char* cp1250) {
  return QString::fromStdU16String(Cp1250ToUtf16(cp1250 != nullptr ? cp1250 : ""));
}

std::u16string U16(const QString& s) { return s.toStdU16String(); }

using toolwindow::MakeLabel;
using toolwindow::Named;

// The digits-only validator accepts any run of the characters 0 to 9, the empty text included; it
// is parented to the edit and is deleted with it.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* hint, bool digitsOnly) {
  auto* e = Named<QLineEdit>(parent, name);
  if (hint != nullptr) e->setToolTip(Qs(hint));
  if (digitsOnly) {
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  }
  return e;
}

// The grid's cell text; rows counted with the heading row 0.
QString Cell(const QTableWidget* t, int row, int col) {
  // A cell that was never given an item reads as empty.
  const QTableWidgetItem* item = t->item(row - 1, col);
  return item != nullptr ? item->text() : QString();
}

void SetCell(QTableWidget* t, int row, int col, const QString& s) {
  // A missing item is created and handed to the table, so every cell written here has an item
  // afterwards.
  QTableWidgetItem* item = t->item(row - 1, col);
  if (item == nullptr) {
    item = new QTableWidgetItem();
    t->setItem(row - 1, col, item);
  }
  item->setText(s);
}

// Rows of the grid with the heading row.
int GridRows(const QTableWidget* t) { return t->rowCount() + 1; }

// The type box's top-left corner; every field is laid out from its left edge and below it.
constexpr int kTypeBoxTop = 10;
constexpr int kTypeBoxLeft = 10;

}  // namespace

TDocumentControl_Form::TDocumentControl_Form(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("DocumentControl_Form");
  setWindowTitle(Qs(text::kCaption));
  // All three fonts start as the application font; UseFont later sets them together.
  displayFont_ = labelFont_ = gridFont_ = QApplication::font();

  ENumerKontrolny = MakeEdit(this, "ENumerKontrolny", text::kHNumerKontrolny, false);
  LNumerKontrolny = MakeLabel(this, "LNumerKontrolny", text::kLNumerKontrolny);
  ENumerUnikatowy = MakeEdit(this, "ENumerUnikatowy", text::kHNumerUnikatowy, false);
  LNumerUnikatowy = MakeLabel(this, "LNumerUnikatowy", text::kLNumerUnikatowy);
  EDataWydruku = MakeEdit(this, "EDataWydruku", text::kHDataWydruku, false);
  LDataWydruku = MakeLabel(this, "LDataWydruku", text::kLDataWydruku);
  EGodzinaWydruku = MakeEdit(this, "EGodzinaWydruku", text::kHGodzinaWydruku, false);
  LGodzinaWydruku = MakeLabel(this, "LGodzinaWydruku", text::kLGodzinaWydruku);
  ENumerDokumentu = MakeEdit(this, "ENumerDokumentu", text::kHNumerDokumentu, true);
  LNumerDokumentu = MakeLabel(this, "LNumerDokumentu", text::kLNumerDokumentu);
  ENumerRaportu = MakeEdit(this, "ENumerRaportu", nullptr, true);
  LNumerRaportu = MakeLabel(this, "LNumerRaportu", text::kLNumerRaportu);
  EIloscParagonow = MakeEdit(this, "EIloscParagonow", nullptr, true);
  LIloscParagonow = MakeLabel(this, "LIloscParagonow", text::kLIloscParagonow);
  ESumaPtu = MakeEdit(this, "ESumaPtu", nullptr, false);
  LSumaPtu = MakeLabel(this, "LSumaPtu", text::kLSumaPtu);
  ELacznaNaleznosc = MakeEdit(this, "ELacznaNaleznosc", text::kHLacznaNaleznosc, false);
  LLacznaNaleznosc = MakeLabel(this, "LLacznaNaleznosc", text::kLLacznaNaleznosc);

  TTabela = Named<QTableWidget>(this, "TTabela");
  TTabela->setColumnCount(2);
  TTabela->setRowCount(1);
  // With no edit triggers and no tab navigation, typing and Tab reach eventFilter and go through
  // TTabelaKeyPress instead of the table's own editor.
  TTabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TTabela->setSelectionMode(QAbstractItemView::SingleSelection);
  TTabela->setSelectionBehavior(QAbstractItemView::SelectItems);
  TTabela->setTabKeyNavigation(false);
  TTabela->setShowGrid(true);
  // Without a vertical header, the row captions live in column 0.
  TTabela->verticalHeader()->hide();
  TTabela->installEventFilter(this);
  LTabela = MakeLabel(this, "LTabela", text::kLTabela);

  GTypDokumentu = Named<QGroupBox>(this, "GTypDokumentu");
  GTypDokumentu->setTitle(Qs(text::kGTypDokumentu));
  GTypDokumentu->installEventFilter(this);
  RadioButton1 = Named<QRadioButton>(GTypDokumentu, "RadioButton1");
  RadioButton2 = Named<QRadioButton>(GTypDokumentu, "RadioButton2");
  RadioButton3 = Named<QRadioButton>(GTypDokumentu, "RadioButton3");
  RadioButton4 = Named<QRadioButton>(GTypDokumentu, "RadioButton4");
  RadioButton1->setText(Qs(text::kType1));
  RadioButton2->setText(Qs(text::kType2));
  RadioButton3->setText(Qs(text::kType3));
  RadioButton4->setText(Qs(text::kType4));
  Przyklad = Named<QPushButton>(GTypDokumentu, "Przyklad");
  Przyklad->setText(Qs(text::kPrzyklad));

  BWykonaj = Named<QPushButton>(this, "BWykonaj");
  BWykonaj->setText(Qs(text::kBWykonaj));
  BWykonaj->setToolTip(Qs(text::kHBWykonaj));
  Opis = MakeLabel(this, "Opis", text::kOpis);

  // One picture per sample document, named as its row names it.
  for (int i = 0; i < 18; ++i) {
    const std::string name = "Image" + std::to_string(i + 1);
    Image[i] = Named<QLabel>(this, name.c_str());
    // Each picture stays hidden until ShowExamplePicture shows the current example's one.
    Image[i]->hide();
  }
  // The examples table ends at a row of type 0; a row whose picture name matches no label draws
  // nothing.
  for (int r = 0; DocumentExamples[r].type != 0; ++r) {
    if (QLabel* p = Picture(DocumentExamples[r].picture)) {
      p->setPixmap(DrawExamplePrintout(DocumentExamples[r]));
      p->adjustSize();
    }
  }

  connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
  connect(RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
  connect(RadioButton4, &QRadioButton::clicked, this, [this] { RadioButton4Click(); });
  connect(Przyklad, &QPushButton::clicked, this, [this] { PrzykladClick(); });
  connect(BWykonaj, &QPushButton::clicked, this, [this] { BWykonajClick(); });
  // Only the press reaches eventFilter; its handler is empty and the press still goes on to the
  // edit.
  ENumerKontrolny->installEventFilter(this);

  // UseFont needs the buttons and the type box built above, since it sizes BWykonaj and refits the
  // box.
  UseFont(displayFont_);
  example_ = -1;
  clearOnLayout_ = true;
  // The window starts with no model: the types are visible but disabled, and both buttons are off.
  ClearSetup();
}

TDocumentControl_Form::~TDocumentControl_Form() = default;

// Searches the picture labels one by one by object name and returns null when none matches.
QLabel* TDocumentControl_Form::Picture(const char* name) const {
  for (QLabel* p : Image)
    if (p->objectName() == QLatin1String(name)) return p;
  return nullptr;
}

void TDocumentControl_Form::UseFont(const QFont& font) {
  displayFont_ = labelFont_ = gridFont_ = font;
  QFont big = font;
  big.setBold(true);
  // The button font is bold and 1.3 times the size, counted from 9 points when the font is sized
  // in pixels: 10 points gives 13.
  big.setPointSizeF((font.pointSizeF() > 0 ? font.pointSizeF() : 9.0) * 1.3);
  BWykonaj->setFont(big);
  QPalette p = BWykonaj->palette();
  p.setColor(QPalette::ButtonText, QColor(0, 128, 0));
  BWykonaj->setPalette(p);
  BWykonaj->adjustSize();
  // The button is at least 120 pixels wide however short its caption is.
  BWykonaj->resize(std::max(BWykonaj->width(), 120), BWykonaj->height());
  FitTypeBox();
}

// The type box is as wide as the widest line below it, so the labels right
// of their edits never reach the picture beside it.
void TDocumentControl_Form::FitTypeBox() {
  const QFontMetrics dm(displayFont_);
  const QFontMetrics lm(labelFont_);
  // Edit height follows the display font: the default edit height, minus its own font's height,
  // plus the display font's height.
  const int editHeight =
      QLineEdit().sizeHint().height() - QFontMetrics(font()).height() + dm.height();
  // Sixteen zeros plus 12 pixels of margin; the control-number edit is sized for 42 D's.
  const int editWidth = dm.horizontalAdvance(QString(16, QLatin1Char('0'))) + 12;
  for (QLineEdit* e : {ENumerUnikatowy, EDataWydruku, EGodzinaWydruku, ENumerDokumentu,
                       ENumerRaportu, EIloscParagonow, ESumaPtu, ELacznaNaleznosc})
    e->resize(editWidth, editHeight);
  ENumerKontrolny->resize(dm.horizontalAdvance(QString(42, QLatin1Char('D'))) + 12, editHeight);

  int widestLabel = 0;
  // The kDate, kSuma and kTotal texts are measured along with the field captions, so the box width
  // stays the same whichever of them is shown.
  for (const char* t : {text::kLNumerUnikatowy, text::kLDataWydruku, text::kLGodzinaWydruku,
                        text::kLNumerDokumentu, text::kLNumerRaportu, text::kLIloscParagonow,
                        text::kLSumaPtu, text::kLLacznaNaleznosc, text::kDate1, text::kDate2,
                        text::kDate3, text::kSuma2, text::kTotal1, text::kTotal2, text::kTotal3})
    widestLabel = std::max(widestLabel, lm.horizontalAdvance(Qs(t)));
  // Right of the grid: its caption, and under it the prompt to type.
  const int gridLine = 425 + 2 +
                       std::max(lm.horizontalAdvance(Qs(text::kLTabela)),
                                QFontMetrics(displayFont_).horizontalAdvance(Qs(text::kWpiszDokument)));
  const int width =
      std::max({editWidth + 2 + widestLabel, ENumerKontrolny->width(), gridLine}) + 10;

  // The offered types stand one under another, with no room left for the
  // types a device does not offer.
  const int rh = RadioButton1->sizeHint().height();
  // The buttons start 22 pixels down, under the box title, and only visible ones move y on: three
  // visible 20-pixel buttons end y at 88.
  int y = 22;
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
    r->move(12, y);
    r->adjustSize();
    if (!r->isHidden()) y += rh + 2;
  }
  Przyklad->adjustSize();
  Przyklad->resize(std::max(Przyklad->width(), 110), Przyklad->height());
  // Przyklad sits 12 pixels in from the box's right edge, centred on the height the buttons take.
  Przyklad->move(width - Przyklad->width() - 12, 22 + (y - 22 - Przyklad->height()) / 2);
  // The box is as tall as the buttons' run plus 8.
  GTypDokumentu->setGeometry(kTypeBoxLeft, kTypeBoxTop, width, y + 8);
  Opis->move(GTypDokumentu->x() + GTypDokumentu->width() + 5, GTypDokumentu->y());
}

// ---- Set-ups ----------------------------------------------------------------------

void TDocumentControl_Form::Setup(int model) {
  // Every model starts on the receipt type, with RadioButton1 checked.
  model_ = model;
  type_ = doccheck::kReceipt;
  const doccheck::OfferedTypes offered = doccheck::TypesFor(model);
  QRadioButton* buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
  // offered is read at indexes 1 to 4, one per button. A type the model does not offer is hidden
  // and disabled, and FitTypeBox then closes the gap it leaves.
  for (int t = 1; t <= 4; ++t) {
    buttons[t - 1]->setVisible(offered.offered[t]);
    buttons[t - 1]->setEnabled(offered.offered[t]);
  }
  RadioButton1->setChecked(true);
  Przyklad->setEnabled(true);
  BWykonaj->setEnabled(true);
  FitTypeBox();
  // The form is laid out again with the fields cleared and no example.
  ApplyLayout(true, -1);
}

void TDocumentControl_Form::SetupForMarlok() { Setup(doccheck::kModelMarlok); }
void TDocumentControl_Form::SetupForQM7() { Setup(doccheck::kModelQM7); }
void TDocumentControl_Form::SetupForQM7FV() { Setup(doccheck::kModelQM7FV); }
void TDocumentControl_Form::SetupForDravon() { Setup(doccheck::kModelDravon); }
void TDocumentControl_Form::SetupForRK560() { Setup(doccheck::kModelRK560); }
void TDocumentControl_Form::SetupForUdex() { Setup(doccheck::kModelUdex); }
void TDocumentControl_Form::SetupForAnyDevice() { Setup(doccheck::kModelAny); }

void TDocumentControl_Form::ClearSetup() {
  model_ = doccheck::kModelNone;
  for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
    // All four buttons stay visible but disabled, so the box keeps its full height when there is
    // no model.
    b->setVisible(true);
    b->setEnabled(false);
  }
  RadioButton1->setChecked(true);
  type_ = doccheck::kNoDocument;
  Przyklad->setEnabled(false);
  BWykonaj->setEnabled(false);
  FitTypeBox();
  ApplyLayout(true, -1);
  // The fields are hidden and emptied after the layout, so nothing typed survives a cleared setup.
  HideFields(true);
}

// ---- Layout -----------------------------------------------------------------------

void TDocumentControl_Form::HideFields(bool clear) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           ENumerKontrolny, LNumerKontrolny, EDataWydruku, LDataWydruku, ENumerDokumentu,
           LNumerDokumentu, ESumaPtu, LSumaPtu, ELacznaNaleznosc, LLacznaNaleznosc, ENumerRaportu,
           LNumerRaportu, EIloscParagonow, LIloscParagonow})
    w->hide();
  if (!clear) return;
  for (QLineEdit* e : {ENumerKontrolny, ENumerUnikatowy, EDataWydruku, ENumerDokumentu, ESumaPtu,
                       ELacznaNaleznosc, EGodzinaWydruku, ENumerRaportu, EIloscParagonow})
    e->clear();
  ClearGridItems();
  Opis->setText(Qs(text::kWpiszDokument));
  Opis->adjustSize();
}

// Each placed edit joins the tab chain after the previous one. A label goes to the right of its
// edit, centred on the edit's height, or stands alone at the given point.
void TDocumentControl_Form::PlaceField(QLineEdit* edit, QLabel* label, int top, int left) {
  if (edit != nullptr) {
    edit->setFont(displayFont_);
    edit->move(left, top);
    edit->show();
    // The edit is cleared only on a clearing layout; a layout that keeps the fields leaves an
    // example's texts in place.
    if (clearOnLayout_) edit->clear();
    if (lastInTabOrder_ != nullptr) setTabOrder(lastInTabOrder_, edit);
    lastInTabOrder_ = edit;
    ++tabOrder_;
  }
  if (label != nullptr) {
    label->setFont(labelFont_);
    label->adjustSize();
    if (edit != nullptr) {
      label->move(edit->x() + edit->width() + 2,
                  edit->y() + (edit->height() - label->height()) / 2);
    } else {
      label->move(left, top);
    }
    label->show();
  }
}

void TDocumentControl_Form::ClearGridItems() {
  // Empties both columns of every row, creating items where none exist; the row count does not
  // change.
  for (int r = 1; r < GridRows(TTabela); ++r)
    for (int c = 0; c < 2; ++c) SetCell(TTabela, r, c, QString());
}

void TDocumentControl_Form::FitGridColumns() {
  // A pixel-sized font counts as three quarters of its pixel size, and at least 1.
  const int size = gridFont_.pointSize() > 0 ? gridFont_.pointSize()
                                             : std::max(1, gridFont_.pixelSize() * 3 / 4);
  const int unit = size + 1;
  for (int c = 0; c < 2; ++c) {
    qsizetype longest = 2;
    if (const QTableWidgetItem* h = TTabela->horizontalHeaderItem(c))
      longest = std::max(longest, h->text().size());
    for (int r = 1; r < GridRows(TTabela); ++r)
      longest = std::max(longest, Cell(TTabela, r, c).size());
    // Each column gets one unit per character of its longest text, at least 2 characters: at 9
    // points, a 10-character cell makes the column 100 pixels wide.
    TTabela->setColumnWidth(c, unit * static_cast<int>(longest));
  }
  // Rows are two units tall, and the grid is kept 425 pixels wide whatever its columns take.
  for (int r = 0; r < TTabela->rowCount(); ++r) TTabela->setRowHeight(r, unit * 2);
  TTabela->resize(425, TTabela->height());
}

void TDocumentControl_Form::ApplyLayout(bool clearFields, int example) {
  // -2 keeps the current example; any other value, -1 included, replaces it.
  if (example != -2) example_ = example;
  const int x = GTypDokumentu->x();
  clearOnLayout_ = clearFields;
  // The tab chain starts afresh with each layout.
  tabOrder_ = 0;
  lastInTabOrder_ = nullptr;
  // A clearing layout empties the fields it does not place as well.
  HideFields(clearFields);

  const doccheck::DocumentLayout* layout = doccheck::LayoutFor(type_);
  if (layout == nullptr) {
    // A type with no layout shows no picture and also hides the unique-number, time and grid
    // widgets that HideFields leaves shown.
    example_ = -1;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ENumerUnikatowy, LNumerUnikatowy, EGodzinaWydruku, LGodzinaWydruku, TTabela, LTabela})
      w->hide();
    ShowExamplePicture();
    return;
  }

  LDataWydruku->setText(Qs(layout->dateCaption));
  if (layout->sumaPtuCaption != nullptr) LSumaPtu->setText(Qs(layout->sumaPtuCaption));
  LLacznaNaleznosc->setText(Qs(layout->totalCaption));

  using doccheck::Field;
  // Fields stack 2 pixels apart from just under the type box; each placed widget moves top to just
  // below itself.
  int top = GTypDokumentu->y() + GTypDokumentu->height() + 2;
  for (Field f : layout->fields) {
    QWidget* placed = nullptr;
    auto place = [&](QLineEdit* e, QLabel* l) {
      PlaceField(e, l, top, x);
      placed = e != nullptr ? static_cast<QWidget*>(e) : l;
    };
    switch (f) {
      case Field::kDate:
        place(EDataWydruku, LDataWydruku);
        break;
      case Field::kSumaPtu:
        place(ESumaPtu, LSumaPtu);
        break;
      case Field::kTotal:
        place(ELacznaNaleznosc, LLacznaNaleznosc);
        break;
      case Field::kTime:
        place(EGodzinaWydruku, LGodzinaWydruku);
        break;
      case Field::kControlLabel:
        place(nullptr, LNumerKontrolny);
        break;
      case Field::kControl:
        place(ENumerKontrolny, nullptr);
        break;
      case Field::kUnique:
        place(ENumerUnikatowy, LNumerUnikatowy);
        break;
      case Field::kDocumentNumber:
        place(ENumerDokumentu, LNumerDokumentu);
        break;
      case Field::kReportNumber:
        place(ENumerRaportu, LNumerRaportu);
        break;
      case Field::kReceiptCount:
        place(EIloscParagonow, LIloscParagonow);
        break;
      case Field::kGrid: {
        TTabela->setFont(gridFont_);
        ClearGridItems();
        // The layout's gridRows counts the heading row, so the table gets one row fewer.
        TTabela->setRowCount(layout->gridRows - 1);
        TTabela->setToolTip(Qs(layout->gridHint));
        TTabela->setHorizontalHeaderLabels({Qs(layout->headings[0]), Qs(layout->headings[1])});
        // The first clearing empties the rows kept from before; this one gives the newly added
        // rows their items.
        ClearGridItems();
        for (std::size_t i = 0; i < layout->rowLabels.size(); ++i)
          SetCell(TTabela, static_cast<int>(i) + 1, 0, Qs(layout->rowLabels[i]));
        FitGridColumns();
        // The height comes from the layout; the width of 425 was set by FitGridColumns.
        TTabela->setGeometry(x, top, TTabela->width(), layout->gridHeight);
        TTabela->show();
        if (lastInTabOrder_ != nullptr) setTabOrder(lastInTabOrder_, TTabela);
        lastInTabOrder_ = TTabela;
        ++tabOrder_;
        LTabela->setFont(labelFont_);
        LTabela->adjustSize();
        LTabela->move(x + TTabela->width() + 2, top);
        LTabela->show();
        placed = TTabela;
        break;
      }
    }
    // An entry with only a label moves top by the label's height.
    if (placed != nullptr) top = placed->y() + placed->height() + 2;
  }

  // The button is placed from the unique-number edit's position, not from the last field placed.
  BWykonaj->move(x, ENumerUnikatowy->y() + ENumerKontrolny->height() + 10);
  resize(width(), BWykonaj->y() + BWykonaj->height() + 50);

  // An example's texts are filled only after the fields are placed, because a clearing placement
  // would wipe them.
  if (example_ >= 0) FillFromExample(example_);
  ShowExamplePicture();
  if (example_ < 0) {
    Opis->setText(Qs(text::kWpiszDokument));
    Opis->adjustSize();
    // With no example the prompt stands beside the grid, under its caption.
    Opis->move(LTabela->x(), LTabela->y() + LTabela->height() + 4);
    // Wide enough for the type box and for "Wpisz dokument" beside it.
    resize(
        std::max(GTypDokumentu->x() + GTypDokumentu->width() + 20, Opis->x() + Opis->width() + 10),
        height());
  }
}

void TDocumentControl_Form::FillFromExample(int r) {
  // An index outside the examples is ignored. A row's item count is clamped to 0 to 16, so 20
  // items fill 16 rows.
  if (r < 0 || r >= doccheck::kDocumentExampleCount) return;
  const doccheck::DocumentExampleType& row = DocumentExamples[r];
  Opis->setText(Qs(row.description));
  Opis->adjustSize();
  // An example's description stands over its picture.
  Opis->move(GTypDokumentu->x() + GTypDokumentu->width() + 5, GTypDokumentu->y());
  ENumerUnikatowy->setText(Qs(row.uniqueNumber));
  EDataWydruku->setText(Qs(row.date));
  EGodzinaWydruku->setText(Qs(row.time));
  const int n = std::clamp(row.itemCount, 0, 16);
  // Receipts and invoices take the grid's size from the example and fill both columns. Other types
  // keep the layout's row captions and fill only column 1, never past the rows that already exist.
  if (type_ == doccheck::kReceipt || type_ == doccheck::kInvoice) {
    TTabela->setRowCount(n);
    for (int i = 1; i <= n; ++i) {
      SetCell(TTabela, i, 0, Qs(row.items[i - 1][0]));
      SetCell(TTabela, i, 1, Qs(row.items[i - 1][1]));
    }
    ESumaPtu->setText(Qs(row.sumaPtu));
  } else {
    ENumerDokumentu->setText(Qs(row.documentNumber));
    ENumerRaportu->setText(Qs(row.reportNumber));
    EIloscParagonow->setText(Qs(row.receiptCount));
    for (int i = 1; i <= n && i < GridRows(TTabela); ++i)
      SetCell(TTabela, i, 1, Qs(row.items[i - 1][1]));
  }
  ELacznaNaleznosc->setText(Qs(row.total));
  ENumerKontrolny->setText(Qs(row.controlNumber));
  // The columns are refitted to the texts just filled.
  FitGridColumns();
}

void TDocumentControl_Form::ShowExamplePicture() {
  // Every picture except the current example's is hidden; with example_ at -1, all of them are.
  for (int r = 0; DocumentExamples[r].type != 0; ++r) {
    QLabel* p = Picture(DocumentExamples[r].picture);
    if (p == nullptr) continue;
    if (r != example_) {
      p->hide();
      continue;
    }
    p->move(GTypDokumentu->x() + GTypDokumentu->width() + 5, GTypDokumentu->y() + 20);
    p->show();
    // The window keeps the fields and the button whole however short the
    // picture is.
    const int h =
        std::max({p->y() + p->height() + 50, 590, BWykonaj->y() + BWykonaj->height() + 50});
    // The window is at least 590 tall, and 50 pixels taller than both the picture and the button
    // need.
    resize(p->x() + p->width() + 50, h);
  }
}

// ---- Examples ---------------------------------------------------------------------

int TDocumentControl_Form::NextExample() {
  // doccheck::NextExample chooses the next step from the model, type and current example; the
  // step's result is returned unchanged.
  const doccheck::ExampleStep step = doccheck::NextExample(model_, type_, example_);
  switch (step.action) {
    case doccheck::ExampleStep::kClearSetup:
      ClearSetup();
      break;
    case doccheck::ExampleStep::kShow:
      example_ = step.index;
      // A sample is laid out without clearing, keeping example_ as it was just set.
      ApplyLayout(false, -2);
      break;
    case doccheck::ExampleStep::kEmptyForm:
      example_ = -1;
      // An empty form clears the fields and keeps example_ at -1.
      ApplyLayout(true, -2);
      break;
    case doccheck::ExampleStep::kNothing:
      example_ = -1;
      break;
  }
  return step.result;
}

void TDocumentControl_Form::PrzykladClick() { NextExample(); }

// ---- Type buttons and the type box ------------------------------------------------

void TDocumentControl_Form::TypeClick(int type) {
  // A type click clears the fields and drops any example.
  type_ = type;
  ApplyLayout(true, -1);
}

void TDocumentControl_Form::RadioButton1Click() { TypeClick(doccheck::kReceipt); }
void TDocumentControl_Form::RadioButton2Click() { TypeClick(doccheck::kInvoice); }
void TDocumentControl_Form::RadioButton3Click() { TypeClick(doccheck::kDailyReport); }
void TDocumentControl_Form::RadioButton4Click() { TypeClick(doccheck::kDailyReportWithInvoices); }

void TDocumentControl_Form::GTypDokumentuDblClick() {
  // A double click on the type box offers every type; when the any-device model is already set, it
  // does nothing.
  if (model_ != doccheck::kModelAny) SetupForAnyDevice();
}

void TDocumentControl_Form::ENumerKontrolnyClick() {}

// ---- The grid's keys --------------------------------------------------------------

void TDocumentControl_Form::TTabelaKeyPress(char16_t& key) {
  // A grid with no rows takes no keys.
  if (TTabela->rowCount() == 0) return;
  // Rows are counted from 1 here, with the heading as row 0; with no current cell, editing starts
  // at row 1, column 0.
  int row = TTabela->currentRow() + 1;
  int col = TTabela->currentColumn();
  if (row < 1 || col < 0) {
    row = 1;
    col = 0;
  }
  doccheck::GridKeyState s;
  s.rows = GridRows(TTabela);
  s.row = row;
  s.col = col;
  s.cell = U16(Cell(TTabela, row, col));
  // The copy buffer lives in cellClipboard_ between keys, so text copied from one cell can be
  // pasted into another later.
  s.clipboard = cellClipboard_;
  doccheck::GridKey(s, key);
  cellClipboard_ = s.clipboard;
  if (s.cellChanged) {
    SetCell(TTabela, row, col, QString::fromStdU16String(s.cell));
    FitGridColumns();
  }
  // An appended row raises the table to s.rows - 1 rows, gets empty items and takes row 0's
  // height.
  if (s.rowAppended) {
    TTabela->setRowCount(s.rows - 1);
    SetCell(TTabela, s.rows - 1, 0, QString());
    SetCell(TTabela, s.rows - 1, 1, QString());
    TTabela->setRowHeight(s.rows - 2, TTabela->rowHeight(0));
  }
  TTabela->setCurrentCell(s.row - 1, s.col);
  // The key is consumed.
  key = 0;
}

bool TDocumentControl_Form::eventFilter(QObject* watched, QEvent* e) {
  if (watched == GTypDokumentu && e->type() == QEvent::MouseButtonDblClick) {
    GTypDokumentuDblClick();
    return true;
  }
  if (watched == ENumerKontrolny && e->type() == QEvent::MouseButtonPress) {
    ENumerKontrolnyClick();
    return false;
  }
  if (watched == TTabela && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    char16_t key = 0;
    const bool ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
    // Grid keys become ASCII control codes: Ctrl+C is 3, Ctrl+V 22, Enter 13, Tab 9 and Backspace
    // 8.
    if (ctrl && k->key() == Qt::Key_C) {
      key = 3;
    } else if (ctrl && k->key() == Qt::Key_V) {
      key = 22;
    } else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      key = 13;
    } else if (k->key() == Qt::Key_Tab) {
      key = 9;
    } else if (k->key() == Qt::Key_Backspace) {
      key = 8;
    } else if (!ctrl && !k->text().isEmpty() && k->text().at(0).unicode() >= 32 &&
               k->text().at(0).unicode() != 127) {
      // Printable text typed without Ctrl, excluding characters below space and DEL, is fed in one
      // character at a time and consumed.
      for (QChar c : k->text()) {
        char16_t typed = c.unicode();
        TTabelaKeyPress(typed);
      }
      return true;
    }
    if (key != 0) {
      TTabelaKeyPress(key);
      return true;
    }
  }
  // Anything not taken above goes on to the default filter.
  return QWidget::eventFilter(watched, e);
}

// ---- Life -------------------------------------------------------------------------

void TDocumentControl_Form::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TDocumentControl_Form::closeEvent(QCloseEvent* e) {
  FormClose();
  QWidget::closeEvent(e);
}

void TDocumentControl_Form::FormShow() {
  setFont(displayFont_);
  if (!RadioButton1->isChecked() && !RadioButton2->isChecked() && !RadioButton3->isChecked() &&
      !RadioButton4->isChecked())
    RadioButton1->setChecked(true);
  Przyklad->setFont(BWykonaj->font());
  Przyklad->adjustSize();
  Przyklad->resize(std::max(Przyklad->width(), 110), Przyklad->height());
  ENumerRaportu->setToolTip(Qs(text::kHNumerRaportu));
  EIloscParagonow->setToolTip(Qs(text::kHIloscParagonow));
  ESumaPtu->setToolTip(Qs(text::kHSumaPtu));
  Przyklad->setToolTip(Qs(text::kHPrzyklad));
  GTypDokumentu->setToolTip(Qs(text::kHTypDokumentu));
  FitTypeBox();
  // Lays the form out with clearing but keeps the current example.
  ApplyLayout(true, -2);
  Opis->setFont(displayFont_);
  Opis->adjustSize();
  clearOnLayout_ = false;

  // Centred on the screen's free area, its top edge never above it.
  if (QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // The window is centred in the free area; a window taller or wider than the area is aligned to
    // its top or left edge. An area 1000 pixels tall and a window 600 tall give a top 200 pixels
    // below the area's top.
    const int top = area.top() + std::max(0, (area.height() - height()) / 2);
    const int left = area.left() + std::max(0, (area.width() - width()) / 2);
    move(left, top);
  }
}

void TDocumentControl_Form::FormClose() {
  // Closing forgets the model, type and example; the widgets keep their state until the next
  // layout.
  model_ = doccheck::kModelNone;
  type_ = doccheck::kNoDocument;
  example_ = -1;
}

// ---- The request ------------------------------------------------------------------

doccheck::DocumentFields TDocumentControl_Form::Fields() const {
  doccheck::DocumentFields f;
  f.type = type_;
  f.model = model_;
  f.uniqueNumber = U16(ENumerUnikatowy->text());
  f.date = U16(EDataWydruku->text());
  f.time = U16(EGodzinaWydruku->text());
  f.documentNumber = U16(ENumerDokumentu->text());
  f.reportNumber = U16(ENumerRaportu->text());
  f.receiptCount = U16(EIloscParagonow->text());
  f.sumaPtu = U16(ESumaPtu->text());
  f.total = U16(ELacznaNaleznosc->text());
  // Every grid row goes in as a caption-and-value pair, from row 1 on.
  for (int r = 1; r < GridRows(TTabela); ++r)
    f.rows.emplace_back(U16(Cell(TTabela, r, 0)), U16(Cell(TTabela, r, 1)));
  return f;
}

std::string TDocumentControl_Form::AmountFieldName(const doccheck::RequestOutcome& o) const {
  // Captions are read back from the labels, so the message names the field as the window shows it.
  auto caption = [](const QLabel* l) { return Utf16ToCp1250Display(U16(l->text())); };
  switch (o.field) {
    case doccheck::AmountField::kSumaPtu:
      return caption(LSumaPtu);
    case doccheck::AmountField::kTotal:
      return caption(LLacznaNaleznosc);
    case doccheck::AmountField::kGridRow: {
      const std::u16string label = U16(Cell(TTabela, o.gridRow, 0));
      // A grid row without a caption is named by kTableRow followed by its number: row 3 gives
      // kTableRow followed by 3.
      return label.empty() ? text::kTableRow + std::to_string(o.gridRow)
                           : Utf16ToCp1250Display(label);
    }
    case doccheck::AmountField::kNone:
      break;
  }
  return {};
}

bool TDocumentControl_Form::BuildRequest(iBuffer& request) {
  // With no type there is nothing to build, so the example is dropped and the setup cleared.
  if (type_ == doccheck::kNoDocument) {
    example_ = -1;
    ClearSetup();
    return false;
  }
  const doccheck::RequestOutcome o = doccheck::BuildRequest(Fields(), request);
  switch (o.status) {
    case doccheck::RequestStatus::kReady:
      return true;
    case doccheck::RequestStatus::kEmptyTable:
      Message(text::kEmptyTable);
      return false;
    case doccheck::RequestStatus::kAmountTooLarge:
      Message(std::string(text::kAmountTooLarge1) + AmountFieldName(o) + text::kAmountTooLarge2);
      return false;
    // kNoDocument gives false with no message.
    case doccheck::RequestStatus::kNoDocument:
      break;
  }
  return false;
}

void TDocumentControl_Form::BWykonajClick() {
  iBuffer request;
  if (!BuildRequest(request)) return;
  int result = -1;
  if (sendOperation_ != nullptr) {
    const std::string control = doccheck::ToRequestText(U16(ENumerKontrolny->text()));
    // No second press and no other type while the device is busy with this one.
    const bool typesEnabled = GTypDokumentu->isEnabled();
    const bool sendEnabled = BWykonaj->isEnabled();
    GTypDokumentu->setEnabled(false);
    BWykonaj->setEnabled(false);
    result = sendOperation_(&request, control.c_str());
    // The earlier enabled states come back once the call returns.
    GTypDokumentu->setEnabled(typesEnabled);
    BWykonaj->setEnabled(sendEnabled);
  }
  // With no sendOperation_, result stays at -1 and is shown as no communication; results other
  // than -1, 1 and 2 show nothing.
  if (result == -1) {
    Message(text::kNoCommunication);
  } else if (result == 1) {
    Message(text::kPrintedHere);
  } else if (result == 2) {
    Message(text::kNotPrintedHere);
  }
}

void TDocumentControl_Form::Message(const std::string& t) {
  platform::Prompt().Message(t, text::kCaption);
}

std::u16string TDocumentControl_Form::NormaliseDocumentNumber(const std::u16string& t) {
  return doccheck::NormaliseDocumentNumber(t);
}

std::u16string TDocumentControl_Form::NormaliseReportNumber(const std::u16string& t) {
  return doccheck::NormaliseReportNumber(t);
}

std::u16string TDocumentControl_Form::NormaliseReceiptCount(const std::u16string& t) {
  return doccheck::NormaliseReceiptCount(t, model_);
}

std::u16string TDocumentControl_Form::RemoveBlanks(const std::u16string& t) {
  return doccheck::RemoveBlanks(t);
}

const char* TDocumentControl_Form::ToMazoviaText(const std::u16string& name) {
  // The returned pointer points into conversion_, so it holds only until the next call.
  conversion_.Assign(doccheck::ToMazoviaText(name).c_str());
  return conversion_.Data();
}
