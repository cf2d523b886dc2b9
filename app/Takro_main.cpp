/*
 * Builds and runs the main window: controls placed at fixed coordinates but widened to fit the
 * font, the menus, and four layouts (printer, electronic copy, archive, cash register). Each
 * layout shows or hides the entry fields and fills the operation menu from its table. The window
 * owns the single job record `job_` and hands it to a worker thread through StartJob or
 * StartArchiving. The constructor must build the controls before the menus, because BuildMenus
 * attaches its popup to ListBox. FormShow runs once, on the first show: it searches the ports and
 * the printer, then re-applies the current layout. Closing ends any job with a bounded wait before
 * the program quits.
 */
#include "app/Takro_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <algorithm>

#include "app/Fiscalmark.h"
#include "app/Forms.h"
#include "app/Listrows.h"
#include "archive/Archdoingclass.h"
#include "archive/Cdburnservice.h"
#include "archive/Archivereport.h"
#include "app/Maindevices.h"
#include "app/Qtbridge.h"
#include "app/Resultlist.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "device/Controlnames.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "tools/Windowtext.h"

using app::Qs;
namespace text = app::text;

namespace {

// Blue marks the editable date fields in printer mode and the document-number field in the copy
// and archive layouts.
const QColor kBlue(0, 0, 255);

// Sets three palette roles so the colour reaches label text, edit text and button text alike.
void SetFontColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
}

using toolwindow::MakeLabel;
using toolwindow::Named;

// The list's title in its larger font: "WYDRUK: " and beside it the caption
// of the job, which gets the list's width. The list is made wide enough for
// the longest caption a job gives.
void FitListTitle(QLabel* heading, QLabel* caption, QWidget* list) {
  // The heading is made at least as wide as "WYDRUK: " plus 4 pixels, and the caption is placed 2
  // pixels to its right.
  heading->resize(std::max(heading->width(), heading->fontMetrics().horizontalAdvance(
                                                 QStringLiteral("WYDRUK: ")) + 4),
                  heading->height());
  caption->move(heading->x() + heading->width() + 2, caption->y());
  const int longest = caption->fontMetrics().horizontalAdvance(
      QStringLiteral("Raport rozliczeniowy z kopii elektronicznej: ABC1234567890 "));
  // The space needed from the list's left edge to the end of the sample caption. The list is only
  // ever widened here, never narrowed, and the caption then reaches to the list's right edge.
  const int needed = caption->x() + longest + 4 - list->x();
  if (list->width() < needed) list->resize(needed, list->height());
  caption->resize(list->x() + list->width() - caption->x(), caption->height());
}

}  // namespace

// TakroForm is set only if it is still empty. With ownPrompt the window provides the process's
// prompt. BuildControls must come before BuildMenus and before rows_, because both use ListBox.
TTakroForm::TTakroForm(bool ownPrompt)
    : job_(std::make_unique<PrinterRDORepType>()), devices_(std::make_unique<MainDevices>()) {
  setObjectName("TakroForm");
  if (TakroForm == nullptr) TakroForm = this;
  setWindowTitle(Qs(text::kMainCaption));
  BuildControls();
  BuildMenus();
  rows_ = std::make_unique<app::ListWidgetRows>(ListBox);
  CreateFiscalMarkPictures(this);
  ConnectOutputActions();

  // Registered under "TakroForm" so that other code can find this window through
  // platform::FindWindow; the destructor unregisters it only if it is still this bridge.
  bridge_ = std::make_shared<app::QtWindowBridge>(this, "TakroForm");
  platform::RegisterWindow(bridge_);
  ConnectCdMenu();
  if (ownPrompt) {
    prompt_ = std::make_unique<app::QtPrompt>(this);
    platform::SetPrompt(prompt_.get());
  }

  // The job record at rest.
  PrinterRDORepType& job = *job_;
  // The record at rest: owned by this window's bridge, with no operation (-1) and not going
  // through the printer.
  job.owner = bridge_.get();
  job.widestLine = 40;
  job.operation = -1;
  job.viaPrinter = false;
  Workers().archiving = &RunArchivingJob;
  Workers().archiveReport = &RunArchiveJobThreaded;

  // The window's own point size is kept for the entry fields in FormShow and for the title here:
  // at 9 pt the title gets 9*130/100 = 11 pt, because of integer division.
  windowFontSize_ = font().pointSize();
  ListBox->clear();
  QFont lf = ListBox->font();
  // A fixed-pitch family so the report columns line up. printFont_ keeps the family at the list's
  // original size, taken before the list itself drops to 8 pt.
  lf.setFamily("Courier New");
  lf.setStyleHint(QFont::TypeWriter);
  printFont_ = lf;
  lf.setPointSize(8);
  ListBox->setFont(lf);
  SetFontColor(ListBox, Qt::black);

  QFont wf = WydrukL->font();
  wf.setPointSize(windowFontSize_ * 130 / 100);
  WydrukL->setFont(wf);
  WydrukL2->setFont(wf);
  FitListTitle(WydrukL2, WydrukL, ListBox);

  // The window sized around the list.
  const int frame = menuBar()->sizeHint().height();
  // The height adds the menu bar's height, and only half the margin below the list.
  resize(ListBox->x() + ListBox->width() + windowMargin_,
         frame + ListBox->y() + ListBox->height() + windowMargin_ / 2);

  if (UnattendedMode) {
    // Unattended mode widens the list and the window by 300 pixels and takes the port from the
    // command line, with speed 0.
    ListBox->resize(ListBox->width() + 300, ListBox->height());
    resize(width() + 300, height());
    job.SetPortName(CommandLinePort);
    job.speed = 0;
    chosenPortName_ = CommandLinePort;
  }
  // Runs after everything above, so the font-size box can read the list's font.
  FormCreate();
}

TTakroForm::~TTakroForm() {
  // Ends or abandons any worker first, so that no worker can still use the bridge, prompt or
  // drivers that are shut down and freed below.
  EndJobs();
  if (platform::FindWindow("TakroForm") == bridge_) platform::UnregisterWindow("TakroForm");
  if (prompt_) {
    prompt_->Shutdown();
    // The global prompt is cleared only if it still points at this window's prompt.
    if (&platform::Prompt() == prompt_.get()) platform::SetPrompt(nullptr);
  }
  if (bridge_) bridge_->Shutdown();
  // If EndJobs released the drivers and the record to an abandoned worker, these pointers are
  // already null and these resets do nothing.
  devices_.reset();
  job_.reset();
  if (TakroForm == this) TakroForm = nullptr;
}

platform::UiWindow* TTakroForm::Bridge() { return bridge_.get(); }

// Falls back to the application's font when no main window exists.
QFont MainWindowFont() { return TakroForm ? TakroForm->font() : QApplication::font(); }

void TTakroForm::PfComboChange(QComboBox* sender) {
  // While a job runs, its record is left alone; the choice is not stored for later either.
  if (sender && !job_->busy) job_->commandPrefixA = sender->currentIndex();
}

void TTakroForm::PlComboChange(QComboBox* sender) {
  if (sender && !job_->busy) job_->commandPrefixB = sender->currentIndex();
}

// ---- Building the window ------------------------------------------------------

void TTakroForm::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName("Client");
  setCentralWidget(client);

  // The heights of a default edit and a default button; the rows step by the edit height plus 3.
  const int eh = QLineEdit().sizeHint().height();
  const int bh = QPushButton().sizeHint().height();
  const int rowStep = eh + 3;
  const int x0 = 8;
  int y = 8;
  // Widths follow the font: a field is as wide as the longest value it
  // shows, a control beside a label starts where the label's text ends.
  const QFontMetrics fm(font());
  // The frame an edit adds beyond its text: its default width minus 17 'x' widths. For example, a
  // hint of 120 with 'x' at 6 pixels gives 18, so fieldFor adds 18 + 2 to a sample's width.
  const int editFrame = QLineEdit().sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
  auto fieldFor = [&](const QString& sample) { return fm.horizontalAdvance(sample) + editFrame + 2; };
  auto rightOf = [](const QWidget* w) { return w->x() + w->width(); };
  const int gap = 8;

  // Port row.
  ComboCom = Named<QComboBox>(client, ctl::kComboCom);
  // The port combo and the hidden EComboCom share one place; Enter in EComboCom is passed to
  // EComboComKeyDown by eventFilter.
  ComboCom->setEditable(true);
  ComboCom->setInsertPolicy(QComboBox::NoInsert);
  ComboCom->setGeometry(x0, y, 190, bh);
  ComboCom->setEditText("Porty");
  EComboCom = Named<QLineEdit>(client, "EComboCom");
  EComboCom->setGeometry(x0, y, 190, bh);
  EComboCom->hide();
  SeekCom = Named<QPushButton>(client, "SeekCom");
  SeekCom->setText(Qs(text::kSeekCom));
  SeekCom->setGeometry(x0 + 196, y, 120, bh);
  Button1 = Named<QPushButton>(client, "Button1");
  Button1->setText("Czytaj");
  Button1->setGeometry(x0 + 322, y, 80, bh);
  AktualnyCom = Named<QLabel>(client, ctl::kAktualnyCom);
  AktualnyCom->setGeometry(Button1->x() + Button1->width() + 4, y, 110, bh);
  y += bh + 6;
  SeekPrinter = Named<QPushButton>(client, "SeekPrinter");
  SeekPrinter->setText(Qs(text::kSeekPrinter));
  SeekPrinter->setGeometry(x0, y, 190, bh);
  KEviaDr = Named<QCheckBox>(client, ctl::kKEviaDr);
  KEviaDr->setText(Qs(text::kKEviaDr));
  KEviaDr->setToolTip(Qs(text::kHintKEviaDr));
  KEviaDr->setGeometry(x0 + 200, y, std::max(300, KEviaDr->sizeHint().width()), bh);
  y += bh + 8;

  // Device fields, with the VAT rates in a column beside them. A device
  // field is wide enough for the longest identification the devices give.
  const int fw = 190;
  // A device field is at least 190 pixels and is widened to fit the longer of the two sample
  // identifications.
  int dw = fw;
  for (const char* sample : {"Kopia Elektroniczna EJ00012345 EJ3 V1.05 EJ via DR",
                             "DRAVON MINI 5 Nr. seryjny 78563412"})
    dw = std::max(dw, fieldFor(QString::fromLatin1(sample)));
  int vx = 400;
  struct DeviceRow {
    QLineEdit** field;
    const char* name;
    QLabel** label;
    const char* labelName;
    const char* caption;
  };
  // Each row holds pointers to the members it creates, so a single loop makes every field and
  // label and assigns them.
  const DeviceRow rows[] = {
      {&ETypDrukarki, ctl::kETypDrukarki, &Label4, "Label4", text::kTypUrz},
      {&EWersjaSoftu, ctl::kEWersjaSoftu, &WersjaOprogramowania, "WersjaOprogramowania",
       text::kWersja},
      {&ECzasDrukarki, ctl::kECzasDrukarki, &Czasdrukarki, "Czasdrukarki", text::kCzas},
      {&ENumerPF, ctl::kENumerPF, &NumerPF, "NumerPF", text::kNumerPF},
      {&EDataPierwszegoRD, ctl::kEDataPierwszegoRD, &DataPierwszegoRD, "DataPierwszegoRD",
       text::kDataPierwszego},
      {&EOstatniZapis, ctl::kEOstatniZapis, &OstatniZapis, "OstatniZapis", text::kOstatni},
      {&EFiskalny, ctl::kEFiskalny, &Label9, "Label9", text::kTryb},
      {&EIloscZerowan, ctl::kEIloscZerowan, &Label2, "Label2", text::kZerowania},
  };
  // Seven VAT labels; the seventh is named "Label5" but captioned "VAT G".
  static const char* const kVatLabels[7] = {"VatA", "VatB", "VatC",  "VatD",
                                            "VatE", "VatF", "Label5"};
  static const char* const kVatCaptions[7] = {"VAT A", "VAT B", "VAT C", "VAT D",
                                              "VAT E", "VAT F", "VAT G"};
  int i = 0;
  // A device value longer than its field shows its start, and the whole of
  // it in the field's tooltip.
  auto showWhole = [](QLineEdit* f) {
    f->setReadOnly(true);
    connect(f, &QLineEdit::textChanged, f, [f](const QString& t) {
      f->setCursorPosition(0);
      f->setToolTip(t);
    });
  };
  // The loop runs over eight device rows, and the first seven also create a VAT field and label.
  // Each label may push vx, the VAT column, further right.
  for (const DeviceRow& r : rows) {
    *r.field = Named<QLineEdit>(client, r.name);
    showWhole(*r.field);
    (*r.field)->setGeometry(x0, y, dw, eh);
    *r.label = MakeLabel(client, r.labelName, r.caption);
    // For example, dw 300 and a label 80 wide give max(400, 8 + 300 + 2 + 80 + 16) = 406.
    vx = std::max(vx, x0 + dw + 2 + (*r.label)->width() + 2 * gap);
    if (i < 7) {
      EVat[i] = Named<QLineEdit>(client, ctl::kEVat[i]);
      showWhole(EVat[i]);
      VatLabel[i] = MakeLabel(client, kVatLabels[i], kVatCaptions[i]);
    }
    ++i;
    y += rowStep;
  }

  // The entry column under EIloscZerowan; placed at first show.
  BeginDat = Named<QLineEdit>(client, ctl::kBeginDat);
  // Only BeginDat gets a place here; PlaceEntryColumn stacks the others under it.
  EndDat = Named<QLineEdit>(client, ctl::kEndDat);
  Paragon = Named<QLineEdit>(client, "Paragon");
  Zapis1 = Named<QLineEdit>(client, "Zapis1");
  Zapis2 = Named<QLineEdit>(client, "Zapis2");
  Zapis1RD = Named<QLineEdit>(client, "Zapis1RD");
  Zapis2RD = Named<QLineEdit>(client, "Zapis2RD");
  BeginDat->setGeometry(x0, y, fw, eh);
  Label1 = MakeLabel(client, "Label1", text::kLabel1);
  Label3 = MakeLabel(client, "Label3", text::kLabel3);
  Label13 = MakeLabel(client, "Label13", text::kLabel13);
  Label14 = MakeLabel(client, "Label14", text::kLabel14);
  Label16 = MakeLabel(client, "Label16", text::kLabel16);
  // The entry labels may push vx too, because VATname, VATvalue and ForName stand at vx beside the
  // entry rows.
  for (const QLabel* l : {Label1, Label3, Label13, Label14, Label16})
    vx = std::max(vx, x0 + fw + 2 + l->width() + 2 * gap);
  // The VAT fields line up with the device rows, starting at ETypDrukarki's row.
  for (int v = 0; v < 7; ++v) EVat[v]->setGeometry(vx, ETypDrukarki->y() + v * rowStep, 80, eh);
  // Called here so that the VAT and name-format controls below can take their rows from BeginDat,
  // EndDat and Paragon.
  PlaceEntryColumn();

  // Beside the entry column: the VAT letter and value, the name format.
  const int ex = vx;
  VATname = Named<QComboBox>(client, "VATname");
  VATname->setEditable(true);
  VATname->setInsertPolicy(QComboBox::NoInsert);
  VATname->setGeometry(ex, BeginDat->y(), 70, eh);
  VATvalue = Named<QLineEdit>(client, "VATvalue");
  VATvalue->setGeometry(ex, EndDat->y(), 40, eh);
  VATvalueL = MakeLabel(client, "VATvalueL", text::kVatValueL);
  VATvalueL->move(rightOf(VATvalue) + 2, EndDat->y() + (eh - VATvalueL->height()) / 2);
  ForName = Named<QComboBox>(client, "ForName");
  ForName->setEditable(true);
  ForName->setInsertPolicy(QComboBox::NoInsert);
  int forNameWidth = 140;
  for (const char* t : {text::kForName0, text::kForName1, text::kForName2, text::kForNameText})
    forNameWidth = std::max(forNameWidth, fieldFor(Qs(t)) + bh);
  ForName->setGeometry(ex, Paragon->y(), forNameWidth, eh);

  // The name field goes under Zapis2, the last field of the entry column.
  y = Zapis2->y() + Zapis2->height() + 3;
  PozName = Named<QLineEdit>(client, "PozName");
  PozName->setGeometry(x0, y, 300, eh);
  PozName->setMaxLength(200);
  Label17 = MakeLabel(client, "Label17", text::kLabel17Archive);
  Label17->move(rightOf(PozName) + 2, y + (eh - Label17->height()) / 2);
  y += rowStep + 4;

  // Output to a file and the print estimate.
  ZapisRaportow = Named<QCheckBox>(client, "ZapisRaportow");
  ZapisRaportow->setText(Qs(text::kZapisRaportow));
  ZapisRaportow->setGeometry(x0, y, std::max(150, ZapisRaportow->sizeHint().width() + gap), eh);
  CD = Named<QCheckBox>(client, "CD");
  CD->setText(Qs(text::kCDBox));
  CD->setGeometry(rightOf(ZapisRaportow), y, std::max(250, CD->sizeHint().width()), eh);
  y += rowStep;
  DoPliku = Named<QLineEdit>(client, "DoPliku");
  DoPliku->setReadOnly(true);
  DoPliku->setGeometry(x0, y, 420, eh);
  Katalog = Named<QPushButton>(client, "Katalog");
  Katalog->setText("Podaj plik");
  // The button is taller than the edit, so it is raised by half the difference to centre it on the
  // edit's row.
  Katalog->setGeometry(rightOf(DoPliku) + 6, y - (bh - eh) / 2,
                       std::max(100, Katalog->sizeHint().width()), bh);
  y += rowStep + 2;
  DRKolumn = Named<QCheckBox>(client, "DRKolumn");
  DRKolumn->setText(Qs(text::kDRKolumn));
  DRKolumn->setGeometry(x0, y, std::max(280, DRKolumn->sizeHint().width()), eh);
  FontSizeBox = Named<QComboBox>(client, "FontSizeBox");
  FontSizeBox->setEditable(true);
  FontSizeBox->setGeometry(rightOf(DRKolumn) + 10, y, 60, eh);
  FontSizeL = MakeLabel(client, "FontSizeL", text::kFontSize);
  FontSizeL->move(rightOf(FontSizeBox) + 2, y + (eh - FontSizeL->height()) / 2);
  y += rowStep;
  IloscStron = Named<QLineEdit>(client, "IloscStron");
  IloscStron->setReadOnly(true);
  IloscStron->setGeometry(x0, y, 50, eh);
  IloscStronL = MakeLabel(client, "IloscStronL", text::kIloscStron);
  IloscStronL->move(rightOf(IloscStron) + 2, y + (eh - IloscStronL->height()) / 2);
  IloscKolumn = Named<QLineEdit>(client, "IloscKolumn");
  IloscKolumn->setReadOnly(true);
  // Each estimate field starts at a fixed minimum x, or after the previous label plus a gap if
  // that is further right.
  IloscKolumn->setGeometry(std::max(x0 + 160, rightOf(IloscStronL) + gap), y, 50, eh);
  IloscKolumnL = MakeLabel(client, "IloscKolumnL", text::kIloscKolumn);
  IloscKolumnL->move(rightOf(IloscKolumn) + 2, y + (eh - IloscKolumnL->height()) / 2);
  Bajty = Named<QLineEdit>(client, "Bajty");
  Bajty->setReadOnly(true);
  Bajty->setGeometry(std::max(x0 + 330, rightOf(IloscKolumnL) + gap), y, 80, eh);
  BajtyL = MakeLabel(client, "BajtyL", text::kBajtyL);
  BajtyL->move(rightOf(Bajty) + 2, y + (eh - BajtyL->height()) / 2);
  y += rowStep + 6;

  // The operation menu and the job buttons.
  OdczytRO = Named<QPushButton>(client, "OdczytRO");
  OdczytRO->setText("Wykonaj");
  OdczytRO->setGeometry(x0, y, 130, bh);
  Przerwij = Named<QPushButton>(client, "Przerwij");
  Przerwij->setText("Przerwij");
  Przerwij->setGeometry(x0 + 136, y, 130, bh);
  SetFontColor(Przerwij, Qt::red);
  GlowneMenuL = MakeLabel(client, "GlowneMenuL", text::kMainMenu);
  GlowneMenuL->move(rightOf(Przerwij) + 14, y + (bh - GlowneMenuL->height()) / 2);
  Button2 = Named<QPushButton>(client, "Button2");
  // Button2 and Button3 stay hidden; their click handlers start the signature job (60) and tool
  // job 61.
  Button2->hide();
  Button3 = Named<QPushButton>(client, "Button3");
  Button3->hide();
  y += bh + 4;
  KodOperacji = Named<QComboBox>(client, "KodOperacji");
  KodOperacji->setEditable(true);
  KodOperacji->setInsertPolicy(QComboBox::NoInsert);
  KodOperacji->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // As wide as the longest operation of any table, so a chosen one shows whole.
  int widestOperation = 0;
  // Every operation table is scanned, each up to a null or empty text, for the widest operation
  // text.
  for (const OperationRecord* table :
       {PrinterOperations, CopyOperations, ArchiveOperations, CashRegisterOperations})
    for (const OperationRecord* r = table; r->text != nullptr && *r->text != 0; ++r)
      widestOperation = std::max(widestOperation, fm.horizontalAdvance(Qs(r->text)));
  {
    QStyleOptionComboBox o;
    o.initFrom(KodOperacji);
    o.editable = true;
    o.rect = QRect(0, 0, 540, bh);
    // The style's edit area inside a 540-pixel combo; 540 minus it is the frame and arrow. The
    // combo is the larger of 540 and the widest text plus 6 plus that frame.
    const int field =
        style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, KodOperacji)
            .width();
    KodOperacji->setGeometry(x0, y, std::max(540, widestOperation + 4 + 2 + (540 - field)), bh);
  }
  KodOperacji->hide();  // shown by the layouts

  // The result list and its title, right of the fields.
  int lx = 580;
  // The list starts 26 pixels right of the rightmost control made so far, and never left of 580.
  for (const QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    lx = std::max(lx, rightOf(w) + 26);
  WydrukL2 = Named<QLabel>(client, "WydrukL2");
  WydrukL2->setGeometry(lx, 8, 90, bh);
  WydrukL = Named<QLabel>(client, "WydrukL");
  WydrukL->setGeometry(lx + 92, 8, 400, bh);
  // The port label stretches up to 22 pixels before the list, just left of the progress bar.
  AktualnyCom->resize(lx - 22 - AktualnyCom->x(), bh);
  Postep = Named<QProgressBar>(client, "Postep");
  Postep->setOrientation(Qt::Vertical);
  Postep->setTextVisible(false);
  Postep->setRange(0, 100);
  ListBox = Named<app::ResultList>(client, "ListBox");
  ListBox->setUniformItemSizes(true);
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list runs from under its title down to the bottom of the operation menu's row.
  ListBox->setGeometry(lx, 8 + bh + 4, 560, y + bh - (8 + bh + 4));
  Postep->setGeometry(lx - 18, ListBox->y(), 14, ListBox->height());

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Timer1 ticks each second from the end of this method; Timer2's interval is set in FormShow.
  Timer1->setInterval(1000);
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");

  // Handlers.
  // A chosen operation shows from its start should the field be narrower.
  connect(KodOperacji, &QComboBox::currentIndexChanged, this,
          [this] { KodOperacji->lineEdit()->setCursorPosition(0); });
  // Connected after the cursor reset, so on each change the text is scrolled to its start first
  // and then the choice is mapped.
  connect(KodOperacji, &QComboBox::currentIndexChanged, this, [this] { KodOperacjiChange(); });
  connect(Paragon, &QLineEdit::textChanged, this, [this] { ParagonChange(); });
  // Both a picked row and typed text update the name format.
  connect(ForName, &QComboBox::currentIndexChanged, this, [this] { ForNameChange(); });
  connect(ForName, &QComboBox::editTextChanged, this, [this] { ForNameChange(); });
  connect(ListBox, &QAbstractItemView::doubleClicked, this, [this] { ListBoxDblClick(); });
  // The VAT letter is checked when a row is picked or editing ends, not on every key.
  connect(VATname, &QComboBox::activated, this, [this] { VATnameChange(); });
  connect(VATname->lineEdit(), &QLineEdit::editingFinished, this, [this] { VATnameChange(); });
  connect(VATvalue, &QLineEdit::textEdited, this, [this] { VATvalueChange(); });
  connect(Przerwij, &QPushButton::clicked, this, [this] { PrzerwijClick(); });
  connect(OdczytRO, &QPushButton::clicked, this, [this] { WykonajClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(SeekCom, &QPushButton::clicked, this, [this] { SeekComClick(); });
  connect(SeekPrinter, &QPushButton::clicked, this, [this] { SeekPrinterClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(ComboCom, &QComboBox::activated, this, [this] { ComboComChange(); });
  connect(KEviaDr, &QCheckBox::clicked, this, [this] { KEviaDrClick(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  // Enter in these three edits is handled in eventFilter.
  BeginDat->installEventFilter(this);
  EndDat->installEventFilter(this);
  EComboCom->installEventFilter(this);
  Timer1->start();
}

void TTakroForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  // Each action gets this window as parent and a name, so it can be looked up by name among the
  // window's children.
  auto add = [this](QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(Qs(caption));
    a->setObjectName(name);
    a->setParent(this);
    return a;
  };
  QMenu* plik = bar->addMenu(Qs(text::kMenuPlik));
  plik->setObjectName("Plik1");
  add(plik, "Drukuj1", text::kMenuDrukuj);
  add(plik, "Wybierzdrukark1", text::kMenuWybierz);
  add(plik, "Zapisz1", text::kMenuZapisz);
  add(plik, "Wczytaj1", text::kMenuWczytaj);
  plik->addSeparator();
  Zamknij1 = add(plik, "Zamknij1", text::kMenuZamknij);
  connect(Zamknij1, &QAction::triggered, this, [this] { close(); });

  QMenu* fonty = bar->addMenu(Qs(text::kMenuFonty));
  fonty->setObjectName("Fonty");
  add(fonty, "Fonty1", text::kMenuUstawienia);
  add(fonty, "Color1", text::kMenuColor);

  Archiwizacja1 = bar->addAction(Qs(text::kMenuArchiwum));
  Archiwizacja1->setObjectName("Archiwizacja1");
  connect(Archiwizacja1, &QAction::triggered, this, [this] { Archiwizacja1Click(); });

  QMenu* cd = bar->addMenu(Qs(text::kMenuCD));
  cd->setObjectName("CD1");
  add(cd, "Zapiszzawartoscokna1", text::kCD1);
  add(cd, "Zapiszzawartooknawkatalogu1", text::kCD2);
  add(cd, "Wypalenieplytki1", text::kCD3);
  add(cd, "Pokazoknosystemoweobslugi1", text::kCD4);
  add(cd, "PokazZawartoscBuforaCD", text::kCD5);

  QMenu* dodatki = bar->addMenu(Qs(text::kMenuDodatki));
  dodatki->setObjectName("Dodatki1");
  connect(add(dodatki, "Szczegoweinformacjeoportachzainstalowanych1", text::kTool1),
          &QAction::triggered, this, [this] { Szczegoweinformacjeoportachzainstalowanych1Click(); });
  connect(add(dodatki, "Informacjeowszystkichportachszeregowych1", text::kTool2),
          &QAction::triggered, this, [this] { Informacjeowszystkichportachszeregowych1Click(); });
  connect(add(dodatki, "WeryfikacjadokumentuKOLVAR1", text::kTool3), &QAction::triggered, this,
          [this] { WeryfikacjadokumentuKOLVAR1Click(); });
  // The system-information action is hidden and disabled, but its handler is still connected.
  QAction* sys = add(dodatki, "Informacjeokonfiguracjisystemu1", text::kTool4);
  sys->setVisible(false);
  sys->setEnabled(false);
  connect(sys, &QAction::triggered, this, [this] { Informacjeokonfiguracjisystemu1Click(); });
  connect(add(dodatki, "Signature_Verification", text::kTool5), &QAction::triggered, this,
          [this] { Signature_VerificationClick(); });
  connect(add(dodatki, "Licznikkilometr1", text::kTool6), &QAction::triggered, this,
          [this] { Licznikkilometr1Click(); });

  QAction* about = bar->addAction(Qs(text::kMenuO));
  about->setObjectName("Oprogramie1");
  connect(about, &QAction::triggered, this, [this] { OprogramieClick(); });

  // The list's context menu opens this popup at the clicked point, mapped to screen coordinates.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  add(PopupMenu1, "Drukuj_calosc", text::kPop1);
  add(PopupMenu1, "Drukuj_select", text::kPop2);
  add(PopupMenu1, "Kopiujdoschowka1", text::kPop3);
  add(PopupMenu1, "Kopiujfragmentdoschowka1", text::kPop4);
  ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(ListBox->mapToGlobal(p)); });
}

void TTakroForm::PlaceEntryColumn() {
  // BeginDat under EIloscZerowan; each next field directly under the one above,
  // as wide, high and far left as it.
  BeginDat->move(EIloscZerowan->x(), EIloscZerowan->y() + EIloscZerowan->height() + 5);
  // The column starts 5 pixels below EIloscZerowan, as high as that field; each next field takes
  // the place, size and height of the one above it.
  BeginDat->resize(BeginDat->width(), EIloscZerowan->height());
  QLineEdit* column[] = {BeginDat, EndDat, Paragon, Zapis1, Zapis2};
  for (int i = 1; i < 5; ++i) {
    QLineEdit* above = column[i - 1];
    column[i]->setGeometry(above->x(), above->y() + above->height(), above->width(),
                           above->height());
  }
  struct Pair {
    QLabel* label;
    QWidget* field;
  };
  const Pair pairs[] = {
      {Label1, BeginDat},
      {Label3, EndDat},
      {Label13, Paragon},
      {Label14, Zapis1},
      {Label16, Zapis2},
      {VatLabel[0], EVat[0]},
      {VatLabel[1], EVat[1]},
      {VatLabel[2], EVat[2]},
      {VatLabel[3], EVat[3]},
      {VatLabel[4], EVat[4]},
      {VatLabel[5], EVat[5]},
      {VatLabel[6], EVat[6]},
      {Label9, EFiskalny},
      {WersjaOprogramowania, EWersjaSoftu},
      {Czasdrukarki, ECzasDrukarki},
      {NumerPF, ENumerPF},
      {DataPierwszegoRD, EDataPierwszegoRD},
      {OstatniZapis, EOstatniZapis},
      {Label2, EIloscZerowan},
      {Label4, ETypDrukarki},
  };
  for (const Pair& p : pairs) {
    // adjustSize first, so the label's height fits its text before it is centred beside its field.
    p.label->adjustSize();
    p.label->move(p.field->x() + p.field->width() + 2,
                  p.field->y() + (p.field->height() - p.label->height()) / 2);
  }
  // The daily-report numbers share the file numbers' rows: each pair is as
  // wide as BeginDat.
  const int half = BeginDat->width() / 2;
  // The report-number fields take the right half of the Zapis rows, e.g. BeginDat 191 wide gives x
  // + 95 and width 96. Zapis1 and Zapis2 keep their full width here until LayoutCopyMode halves
  // them.
  Zapis1RD->setGeometry(Zapis1->x() + half, Zapis1->y(), BeginDat->width() - half,
                        Zapis1->height());
  Zapis2RD->setGeometry(Zapis2->x() + half, Zapis2->y(), BeginDat->width() - half,
                        Zapis2->height());
}

// ---- Life -----------------------------------------------------------------------

void TTakroForm::FormCreate() {
  FontSizeBox->clear();
  // Offers sizes from 3 to 14 points.
  for (int s = 3; s <= 14; ++s) FontSizeBox->addItem(QString::number(s));
  FontSizeBox->setEditText(QString::number(ListBox->font().pointSize()));
  FontSizeBox->setEditText("7");
}

void TTakroForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // FormShow runs only on the first show; later shows only pass through to the base class.
  if (!firstShowDone_) {
    firstShowDone_ = true;
    FormShow();
  }
}

void TTakroForm::FormShow() {
  ListBox->clear();
  for (QLineEdit* f : {BeginDat, EndDat, VATvalue, Paragon, Zapis1, Zapis2, Zapis1RD, Zapis2RD}) {
    QFont ff = f->font();
    // The entry fields take the window's size only when it is positive.
    ff.setPointSize(windowFontSize_ > 0 ? windowFontSize_ : ff.pointSize());
    f->setFont(ff);
  }
  WydrukL->setText(QString());
  WydrukL2->setText("WYDRUK: ");
  repaint();

  // The port and printer searches run once, at the first show; the welcome window is closed after
  // them.
  SeekComClick();
  SeekPrinterClick();
  CloseIfShowing(PowitalneGlbForm);

  PlaceEntryColumn();
  BeginDat->setToolTip(Qs(text::kHintDate1));
  EndDat->setToolTip(Qs(text::kHintDate2));
  SeekPrinter->setToolTip(Qs(text::kHintSeek));
  ListBox->setToolTip(Qs(text::kHintList));

  // While set, ClearDeviceFields keeps the fields that the searches just filled, while the current
  // layout is applied again.
  reapplyingLayout_ = true;
  switch (layoutMode_) {
    case kLayoutPrinter:
      LayoutPrinterMode();
      break;
    case kLayoutCopy:
      LayoutCopyMode();
      break;
    case kLayoutArchive:
      LayoutArchiveMode();
      break;
    case kLayoutCashRegister:
      LayoutCashRegisterMode();
      break;
    default:
      break;
  }
  reapplyingLayout_ = false;

  // A run stopped while the first search ran goes no further.
  if (runAborted_) return;
  // runAborted_ is set by AbortRun and FormClose; with it set, no port is chosen, no watchdog
  // starts and no archive window opens.
  if (!CommandLinePort.empty() && UnattendedMode) ComboComChange();

  Timer2->stop();
  // The watchdog is given the command-line minutes and the number of archiving starts so far.
  watchdog_.Start(CommandLineMinutes, archivingStarts_);
  // Ticks of kIntervalMs on the program's clock.
  Timer2->setInterval(std::max(
      1, static_cast<int>(UnattendedWatchdog::kIntervalMs / platform::Clock::TimeScale())));
  // The interval is divided by the clock's time scale, so a scale of 2 halves it; it is kept at 1
  // ms or more.
  Timer2->start();

  // Unattended mode opens the archive window directly.
  if (UnattendedMode) Archiwizacja1Click();
}

void TTakroForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  FormResize();
}

void TTakroForm::FormResize() {
  QWidget* client = centralWidget();
  if (client == nullptr) return;
  // The list is stretched to 2 pixels from the client's right and bottom edges, each side only
  // when the result is positive; the progress bar and the title follow it.
  const int w = client->width() - 2 - ListBox->x();
  if (w > 0) ListBox->resize(w, ListBox->height());
  const int h = client->height() - 2 - ListBox->y();
  if (h > 0) ListBox->resize(ListBox->width(), h);
  Postep->setGeometry(Postep->x(), ListBox->y(), Postep->width(), ListBox->height());
  WydrukL->resize(std::max(0, ListBox->x() + ListBox->width() - WydrukL->x()), WydrukL->height());
}

void TTakroForm::closeEvent(QCloseEvent* e) {
  FormClose();
  QMainWindow::closeEvent(e);
}

void TTakroForm::FormClose() {
  // A running job ends first: it may be using the printer's pass-through.
  runAborted_ = true;
  // runAborted_ is set first, so a FormShow still in progress stops before its watchdog and
  // archive steps.
  EndJobs();
  closed_ = true;
  // The pass-through is left only after the worker has ended or been abandoned, and only if the
  // record still exists.
  if (job_ && devices_ && job_->viaPrinter) {
    devices_->LeaveJournalPassThrough();
    job_->viaPrinter = false;
  }
  // Ends the event loop even when a worker had to be abandoned.
  QCoreApplication::quit();
}

void TTakroForm::EndJobs() {
  // No record means EndJobs already gave it up, or the window is being destroyed.
  if (!job_) return;
  const bool running = jobThread_.Running() || archivingThread_.Running() || job_->busy;
  if (!running) {
    // With nothing running, this only waits on both threads before returning.
    jobThread_.WaitFor(-1);
    archivingThread_.WaitFor(-1);
    return;
  }
  // From here StartJob and StartArchiving refuse every start.
  closed_ = true;  // no new job from now on
  job_->abort = true;
  // A worker waiting for an answer or a read of the window gets the
  // unattended answer now; whatever else it sends is dropped.
  if (prompt_) prompt_->Shutdown();
  if (bridge_) bridge_->Shutdown();
  // This thread waits now: a worker's call for it through any other window
  // (the archive window reloading after a run) must not wait in turn.
  const app::WorkerWaitRelease release;
  // && stops early: if the job thread does not end in time, the archiving thread is not waited
  // for, and both are abandoned below.
  const bool ended = jobThread_.WaitFor(kCloseWaitMs) && archivingThread_.WaitFor(kCloseWaitMs);
  if (!ended) {
    // The worker did not stop: the program is ending, so leave it the record
    // and the drivers rather than free them under it.
    jobThread_.Abandon();
    archivingThread_.Abandon();
    (void)job_.release();
    (void)devices_.release();
  }
}

// ---- Jobs -----------------------------------------------------------------------

bool TTakroForm::StartJob(WorkerFunction worker,
                          const std::function<void(PrinterRDORepType&)>& fill) {
  // Refuses when the window is closed, the record is gone, or a device search holds the port.
  if (closed_ || !job_) return false;
  if (deviceSearchRunning_) {
    Message(text::kSearchRunning);
    return false;
  }
  // The start sets the owner to this window's bridge and then applies the request. A refused start
  // shows a message only when the record is busy; any other refusal is silent.
  if (!jobThread_.Start(job_.get(), worker, [this, &fill](PrinterRDORepType& job) {
        job.owner = bridge_.get();
        if (fill) fill(job);
      })) {
    if (job_->busy) Message(text::kJobBusy);
    return false;
  }
  return true;
}

bool TTakroForm::StartArchiving(const std::function<void(PrinterRDORepType&)>& fill) {
  // Unlike StartJob, the busy check and the writing of the request happen here, on this thread,
  // before the start.
  if (closed_ || !job_) return false;
  if (deviceSearchRunning_) {
    Message(text::kSearchRunning);
    return false;
  }
  if (job_->busy) {
    Message(text::kJobBusy);
    return false;
  }
  // The request is written while the record is still idle; the start itself
  // takes `busy` atomically.
  job_->owner = bridge_.get();
  if (fill) fill(*job_);
  if (!archivingThread_.Start(job_.get())) {
    Message(text::kJobBusy);
    return false;
  }
  // Only successful starts are counted; FormShow passes the count to the watchdog.
  ++archivingStarts_;
  return true;
}

void TTakroForm::AbortRun(int signo) {
  // Marks the run as stopped and asks the job to stop, giving the signal number as the cause.
  runAborted_ = true;
  if (job_) RequestStop(*job_, StopCause::Signal, signo);
}

void TTakroForm::PrzerwijClick() {
  // A running job is stopped only after the user confirms, and the wait window is then closed;
  // with no job running, the user is told so.
  if (job_->busy) {
    if (platform::Prompt().Question(text::kAbortAsk, text::kAbortCaption)) {
      RequestStop(*job_, StopCause::User);
      platform::CloseWaitWindow();
    }
  } else {
    platform::Prompt().Message(text::kAbortNone, text::kAbortCaption);
  }
}

void TTakroForm::Message(const char* t) { platform::Prompt().Message(t, text::kMainCaption); }

// ---- Layouts ------------------------------------------------------------------

void TTakroForm::ShowField(QWidget* w, bool shown) {
  // A hidden field is also disabled, so it cannot take focus or input.
  w->setVisible(shown);
  w->setEnabled(shown);
}

void TTakroForm::ShowFields(std::initializer_list<QWidget*> ws, bool shown) {
  for (QWidget* w : ws) ShowField(w, shown);
}

void TTakroForm::CloseIfShowing(QWidget* w) {
  if (Showing(w)) w->close();
}

void TTakroForm::ClearDeviceFields() {
  // During a re-applied layout the device and entry fields keep their text; the list, its 8 pt
  // font and the colours are reset every time.
  if (!reapplyingLayout_) {
    for (QLineEdit* f : {ETypDrukarki, EWersjaSoftu, ECzasDrukarki, EDataPierwszegoRD, ENumerPF})
      f->clear();
    for (QLineEdit* f : EVat) f->clear();
    for (QLineEdit* f : {EFiskalny, EOstatniZapis, EIloscZerowan, BeginDat, EndDat, Paragon, Zapis1,
                         Zapis2, Zapis1RD, Zapis2RD, PozName, VATvalue})
      f->clear();
  }
  ListBox->clear();
  QFont lf = ListBox->font();
  lf.setPointSize(8);
  ListBox->setFont(lf);
  SetFontColor(ListBox, Qt::black);
  SetFontColor(Przerwij, Qt::red);
  Przerwij->repaint();
}

void TTakroForm::LayoutCommon(int mode) {
  // Every layout starts here; layoutMode_ is what FormShow re-applies at the first show.
  ClearDeviceFields();
  layoutMode_ = mode;
  AktualnyCom->clear();
  WydrukL->clear();
}

void TTakroForm::FitHeight() {
  // The frame is everything above and around the client (menu bar, borders). The height is fixed
  // to the bottom of the operation menu plus 2, and set as the minimum too.
  const int frame = height() - centralWidget()->height();
  const int h = KodOperacji->y() + KodOperacji->height() + frame + 2;
  setMinimumHeight(h);
  resize(width(), h);
}

namespace {

void SetDateFields(QLineEdit* a, QLineEdit* b, bool shown, bool editable, const QColor& c) {
  // Each date field is shown, enabled, made read-only or not, and coloured together.
  for (QLineEdit* f : {a, b}) {
    f->setVisible(shown);
    f->setEnabled(shown);
    f->setReadOnly(!editable);
    SetFontColor(f, c);
  }
}

// Refills a choice box without firing its change handler; -1 leaves no row
// chosen and shows editText instead.
void ResetChoices(QComboBox* box, const QStringList& items = {}, const QString& editText = {}) {
  // Signals are blocked so that clearing and refilling do not run the change handlers, such as
  // KodOperacjiChange or ForNameChange.
  box->blockSignals(true);
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(-1);
  box->setEditText(editText);
  box->blockSignals(false);
}

// The seven VAT rate letters, A to G, offered in VATname.
const QStringList kVatLetters = {"A", "B", "C", "D", "E", "F", "G"};

}  // namespace

void TTakroForm::LayoutPrinterMode() {
  LayoutCommon(kLayoutPrinter);
  CloseIfShowing(ArchiwizacjaForm);
  Postep->setValue(Postep->minimum());
  // Only the printer layout makes the dates editable, and shows them in blue.
  SetDateFields(BeginDat, EndDat, true, true, kBlue);
  ShowField(Label1, true);
  ShowField(Label3, true);
  ShowFields({Paragon, Label13, Zapis1, Zapis2, Label14, Label16, Zapis1RD, Zapis2RD, PozName,
              Label17, VATname, VATvalue, VATvalueL, Katalog},
             false);
  // The name formats are emptied and hidden; the output file and its button are hidden too.
  ResetChoices(ForName);
  ShowField(ForName, false);
  DoPliku->clear();
  ShowField(DoPliku, false);
  ShowField(KodOperacji, true);
  FillOperationMenu(PrinterOperations);
  CloseIfShowing(KopiaElektronicznaForm);
  FitHeight();
}

void TTakroForm::LayoutCopyMode() {
  LayoutCommon(kLayoutCopy);
  CloseIfShowing(ArchiwizacjaForm);
  Postep->setValue(Postep->minimum());
  const QColor normal = palette().color(QPalette::WindowText);
  // The copy layout shows the dates read-only, in the window's text colour.
  SetDateFields(BeginDat, EndDat, true, false, normal);
  ShowFields({Label1, Label3, Paragon, Label13, Zapis1, Zapis2, Label14, Label16, Zapis1RD,
              Zapis2RD, PozName, Label17, DoPliku, Katalog},
             true);
  SetFontColor(Paragon, kBlue);
  // File and daily-report numbers side by side.
  const int half = BeginDat->width() / 2;
  // Zapis1 and Zapis2 take the left half of the row so that the report numbers fit beside them.
  Zapis1->resize(half, Zapis1->height());
  Zapis2->resize(half, Zapis2->height());
  Zapis1RD->setGeometry(Zapis1->x() + half, Zapis1->y(), BeginDat->width() - half,
                        Zapis1->height());
  Zapis2RD->setGeometry(Zapis2->x() + half, Zapis2->y(), BeginDat->width() - half,
                        Zapis2->height());
  PozName->clear();
  PozName->setReadOnly(false);
  Label17->setText(Qs(text::kLabel17Copy));
  Label17->adjustSize();
  // Three name formats, with no row chosen and the prompt text showing.
  ResetChoices(ForName, {Qs(text::kForName0), Qs(text::kForName1), Qs(text::kForName2)},
               Qs(text::kForNameText));
  ShowField(ForName, true);
  ResetChoices(VATname, kVatLetters, "VAT");
  ShowField(VATname, true);
  // Only the VAT letter is offered in the copy layout; the VAT value and its label stay hidden.
  ShowField(VATvalue, false);
  ShowField(VATvalueL, false);
  DoPliku->clear();
  ShowField(KodOperacji, true);
  FillOperationMenu(CopyOperations);
  FitHeight();
}

void TTakroForm::LayoutArchiveMode() {
  LayoutCommon(kLayoutArchive);
  CloseIfShowing(KopiaElektronicznaForm);
  Postep->setValue(Postep->minimum());
  const QColor normal = palette().color(QPalette::WindowText);
  SetDateFields(BeginDat, EndDat, true, false, normal);
  // The archive layout shows the file numbers at full width and hides the report numbers.
  ShowFields({Label1, Label3, Paragon, Label13, Zapis1, Zapis2, Label14, Label16, PozName, Label17,
              VATvalue, VATvalueL, DoPliku, Katalog},
             true);
  SetFontColor(Paragon, kBlue);
  Zapis1->resize(BeginDat->width(), Zapis1->height());
  Zapis2->resize(BeginDat->width(), Zapis2->height());
  ShowField(Zapis1RD, false);
  ShowField(Zapis2RD, false);
  PozName->clear();
  PozName->setReadOnly(false);
  Label17->setText(Qs(text::kLabel17Archive));
  Label17->adjustSize();
  ShowField(ForName, false);
  ResetChoices(VATname, kVatLetters, "VAT");
  ShowField(VATname, true);
  DoPliku->clear();
  // The archive operations are filled in by whoever opens the archive; the
  // menu is shown so that they can be chosen once there.
  ResetChoices(KodOperacji);
  // With no table and code -1, "Wykonaj" refuses until Archiwizacja1Click fills the archive
  // operations.
  menuTable_ = nullptr;
  currentOperation_ = -1;
  ShowField(KodOperacji, true);
  FitHeight();
}

void TTakroForm::LayoutCashRegisterMode() {
  LayoutCommon(kLayoutCashRegister);
  CloseIfShowing(ArchiwizacjaForm);
  Postep->setValue(Postep->minimum());
  // The cash-register layout hides the dates and every entry field; only the output file and its
  // button stay.
  SetDateFields(BeginDat, EndDat, false, false, palette().color(QPalette::WindowText));
  ShowFields({Label1, Label3, Paragon, Label13, Zapis1, Zapis2, Label14, Label16, Zapis1RD,
              Zapis2RD, PozName, Label17, VATname, VATvalue, VATvalueL},
             false);
  ResetChoices(ForName);
  ShowField(ForName, false);
  ShowField(DoPliku, true);
  ShowField(Katalog, true);
  DoPliku->clear();
  ShowField(KodOperacji, true);
  FillOperationMenu(CashRegisterOperations);
  CloseIfShowing(KopiaElektronicznaForm);
  FitHeight();
}

// ---- The operation menu ---------------------------------------------------------

void TTakroForm::FillOperationMenu(OperationRecord* table) {
  // Signals are blocked while the menu is refilled, so KodOperacjiChange is not run by clearing
  // it.
  KodOperacji->blockSignals(true);
  KodOperacji->clear();
  // AssignMenuPlaces decides which rows appear and in what order, with invoice operations only
  // when the record asks for them.
  const auto rows = AssignMenuPlaces(table, job_ && job_->showInvoiceOperations);
  QStringList items;
  for (const OperationRecord* r : rows) items.push_back(Qs(r->text));
  KodOperacji->addItems(items);
  // No row is chosen, but the first row's text is shown and its code is taken, so "Wykonaj"
  // without a choice runs the table's first row.
  KodOperacji->setCurrentIndex(-1);
  KodOperacji->setEditText(Qs(table[0].text));
  KodOperacji->lineEdit()->setCursorPosition(0);
  KodOperacji->blockSignals(false);
  menuTable_ = table;
  MarkRequiredFields(table[0]);
  currentOperation_ = table[0].code;
}

void TTakroForm::SelectOperation(OperationRecord* table, int position) {
  // The menu position is mapped back to a table row, because the menu's order need not follow the
  // table. Position -1, or a position without a row, leaves no operation.
  const OperationRecord* row = RowAtMenuPlace(table, position);
  if (row == nullptr) {
    currentOperation_ = -1;
    return;
  }
  currentOperation_ = row->code;
  MarkRequiredFields(*row);
}

void TTakroForm::MarkRequiredFields(const OperationRecord& row) {
  // Fields the operation requires are painted red; all the others go back to the window's text
  // colour.
  const QColor normal = palette().color(QPalette::WindowText);
  auto paint = [&](bool set, std::initializer_list<QWidget*> ws) {
    for (QWidget* w : ws) SetFontColor(w, set ? QColor(Qt::red) : normal);
  };
  paint(row.required[kFirstDate], {Label1});
  paint(row.required[kSecondDate], {Label3});
  paint(row.required[kNumber], {Label13});
  paint(row.required[kFirstNumber], {Label14});
  paint(row.required[kSecondNumber], {Label16});
  paint(row.required[kName], {Label17, ForName});
  paint(row.required[kVatLetter], {VATname});
  paint(row.required[kVatValue], {VATvalue, VATvalueL});
}

void TTakroForm::KodOperacjiChange() {
  // The choice is a row of the table that filled the menu, whichever window
  // is showing now.
  if (menuTable_ == nullptr) {
    // With no table, as in the archive layout before the menu is filled, no operation is chosen.
    currentOperation_ = -1;
    return;
  }
  SelectOperation(menuTable_, KodOperacji->currentIndex());
}

void TTakroForm::Archiwizacja1Click() {
  // Refuses when no archive window exists, when a job is running, or when the window is already
  // open.
  if (ArchiwizacjaForm == nullptr) return;
  if (job_->busy) {
    Message(text::kArchBusy);
    return;
  }
  if (Showing(ArchiwizacjaForm)) {
    Message(text::kArchOnlyOne);
    return;
  }
  // The layout empties the menu and clears menuTable_, so the archive table has to be filled in
  // after it, not before.
  LayoutArchiveMode();
  ArchiwizacjaForm->show();
  FillOperationMenu(ArchiveOperations);
  ArchiveWindowShown();
}

// ---- Entry fields -------------------------------------------------------------

bool TTakroForm::eventFilter(QObject* watched, QEvent* e) {
  // Enter in a date field replaces its text with the normalised date; Enter in EComboCom goes to
  // EComboComKeyDown. Either way the key is consumed.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter && (watched == BeginDat || watched == EndDat)) {
      // BeginDatKeyDown: Enter normalises the date.
      auto* f = static_cast<QLineEdit*>(watched);
      f->setText(Qs(NormaliseDate(app::Cp(f->text()))));
      return true;
    }
    if (enter && watched == EComboCom) {
      EComboComKeyDown(13);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TTakroForm::ParagonChange() {
  // Anything but digits is removed, e.g. "12a3" becomes "123". The blocker stops the rewrite from
  // running this handler again.
  const std::string t = app::Cp(Paragon->text());
  const std::string d = DigitsOnly(t);
  if (d != t) {
    const QSignalBlocker block(Paragon);
    Paragon->setText(Qs(d));
  }
}

void TTakroForm::ForNameChange() {
  // A chosen row whose text has since been edited counts as a free format (-1). The record gets
  // the format only while no job runs.
  nameFormat_ = ForName->currentIndex();
  if (ForName->currentIndex() >= 0 &&
      ForName->currentText() != ForName->itemText(ForName->currentIndex()))
    nameFormat_ = -1;
  if (!job_->busy) job_->nameFormat = nameFormat_;
}

void TTakroForm::ListBoxDblClick() {
  // Copies the double-clicked row, trimmed, into the name field.
  const int row = ListBox->currentRow();
  if (row < 0) return;
  PozName->setText(Qs(TrimBlanks(app::Cp(ListBox->text(row)))));
}

void TTakroForm::VATnameChange() {
  const QString typed = VATname->currentText();
  // findText gives -1 for text that is not one of the rows; VatLetterOf then works from the typed
  // text alone.
  int index = VATname->findText(typed);
  const char letter = VatLetterOf(index, app::Cp(typed));
  if (letter == 0) {
    // The placeholder and an empty field choose nothing; any other text is
    // no rate letter.
    if (typed.isEmpty() || typed == "VAT") return;
    Message(text::kVatLetterBad);
    return;
  }
  // The letter is always kept in the window, but it reaches the record only while no job runs.
  vatLetter_ = letter;
  if (!job_->busy) job_->vatLetter = letter;
}

void TTakroForm::VATvalueChange() {
  // An empty message accepts the value. Otherwise the message is shown, and the field is replaced
  // only when the checked text differs from what is there.
  const VatValueCheck c = CheckVatValue(app::Cp(VATvalue->text()));
  if (c.message.empty()) return;
  Message(c.message.c_str());
  if (c.text != app::Cp(VATvalue->text())) VATvalue->setText(Qs(c.text));
}
