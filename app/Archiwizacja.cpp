/*
 * The archive window lists the archive files of one folder and runs whole-folder actions on them.
 * BitBtn1Click picks the folder, from a dialog or from the command line in unattended mode, and
 * LoadArchiveDirectory fills the list and the main window's fields from LoadArchiveDirectoryView;
 * presses in the list write begin and end dates and numbers into the main window. Text conversion,
 * daily-data conversion and the paper count run on the single worker_ thread started by
 * StartWorker and report back through the shared gate_, while the copy to the CD buffer runs on
 * the GUI thread. busy_ refuses overlapping actions within this window, and the main window's
 * Job().busy refuses actions during a reading run.
 */
#include "app/Archiwizacja.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include "app/Forms.h"
#include "app/Infocd.h"
#include "app/Listselection.h"
#include "app/Programstart.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Userfolders.h"
#include "archive/Archiveconvert.h"
#include "archive/Archiveloader.h"
#include "archive/Archivereport.h"
#include "archive/Cdburnservice.h"
#include "archive/Pturate.h"
#include "archive/Savedatawindow.h"
#include "jobs/Jobrecord.h"
#include "journal/Papercount.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tools/Kopiaelektroniczna.h"

namespace {

// Title of every message box raised through Message.
constexpr const char* kCaption = "Obs\xB3uga plik\xF3w archiwalnych.";
constexpr const char* kRefreshBusy = "Nie mog\xEA uruchomi\xE6 tej funkcji przy\naktywnym w\xB9tku odczytu.";
constexpr const char* kTextBusy = "Ods\xB3uga archiwizacji jest zaj\xEAta inn\xB9 czynno\x9C" "ci\xB9.\rUruchom po zako\xF1" "czeniu.";
constexpr const char* kOtherBusy = "Obs\xB3uga archiwizacji jest zaj\xEAta inn\xB9 czynno\x9C" "ci\xB9.\rUruchom po zako\xF1" "czeniu.";
constexpr const char* kEmptyList = "Pusty katalog. Zamknij i uruchom ponownie okno.";
constexpr const char* kNoTextFolder = "Wczytaj najpierw katalog.";
constexpr const char* kAskCopy = "Czy mam przepisa\xE6 dane do bufora CD?\nProces mo\xBF" "e potrwa\xE6 par\xEA minut.";
constexpr const char* kCopyFailed = "Nie przepisano do bufora CD plik\xF3w: ";
constexpr const char* kTextFailed = "Nie skonwertowano plik\xF3w: ";
constexpr const char* kDailyFailed = "Nie zapisano danych dobowych plik\xF3w: ";
constexpr const char* kDialogTitle = "Wpisz dowoln\xB9 nazw\xEA w wybranym katalogu.";
constexpr const char* kArchiveFilter = "Pliki archiwizacyjne (*.ej);;Wszystkie pliki (*)";
constexpr const char* kTextFilter = "Pliki tekstowe (*.txt);;Wszystkie pliki (*)";
// The longest list line of an archive: after the text conversion, a file
// token, a blank, the unique number and two size columns.
constexpr int kLongestListLine = 5 + 1 + 13 + 10 + 10;

// Paths travel as UTF-8 std::string; Qu and U8 convert them to and from QString.
QString Qu(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }
std::string U8(const QString& text) { return text.toUtf8().toStdString(); }

// The folder part of a name, with its closing separator.
std::string FolderOf(const std::string& name) {
  // Cuts after the last slash, backslash or colon: "C:\\arch\\Z0001.ej" gives "C:\\arch\\",
  // "D:file" gives "D:", and a bare "name" gives an empty string.
  const std::size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// All three figure boxes are 120 by 24; the layout copies Capacity's size for the other two.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const char* hint) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setToolTip(app::Qs(hint));
  e->resize(120, 24);
  return e;
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(app::Qs(text), parent);
  l->setObjectName(name);
  l->adjustSize();
  return l;
}

// Every button is 200 by 28; the tooltip is optional.
QPushButton* Button(QWidget* parent, const char* name, const char* text, const char* hint) {
  auto* b = new QPushButton(app::Qs(text), parent);
  b->setObjectName(name);
  if (hint != nullptr) b->setToolTip(app::Qs(hint));
  b->resize(200, 28);
  return b;
}

}  // namespace

// Null when ArchiwizacjaForm is null or is not this window type.
TArchiwizacjaForm* ArchiveWindow() { return dynamic_cast<TArchiwizacjaForm*>(ArchiwizacjaForm); }

TArchiwizacjaForm::TArchiwizacjaForm(QWidget* parent)
    : QWidget(parent, Qt::Window), gate_(std::make_shared<app::Gate>()) {
  setObjectName("ArchiwizacjaForm");
  setWindowTitle(app::Qs(kCaption));
  setFont(MainWindowFont());
  BitBtn2 = Button(this, "BitBtn2", "Konwertuj na tekst",
                   "Konwertyje wszystkie pliki do wybranego katalogu na tekst.");
  Button1 = Button(this, "Button1", "Konwertuj dane dobowe", nullptr);
  BitBtn1 = Button(this, "BitBtn1", "Od\x9Cwie\xBF katalog",
                   "Wywo\xB3uje ponownie procedur\xEA \xB3" "adowania plik\xF3w archiwizacyjnych.");
  BitBtn3 = Button(this, "BitBtn3", "Do bufora CD",
                   "Przepisanie wszystkich plik\xF3w skompresowanych do bufora zapisu CD.");
  Button2 = Button(this, "Button2", "Button2", nullptr);
  Button3 = Button(this, "Button3", "Button3", nullptr);
  // Hidden, but their click handlers stay connected and the methods stay public, so another window
  // can still call them.
  Button2->setVisible(false);
  Button3->setVisible(false);
  Capacity = ReadOnlyEdit(this, "Capacity", "Rozmiar wszystkich plik\xF3w Kopii skompresowanych.");
  Rozmiar = ReadOnlyEdit(this, "Rozmiar",
                         "Rozmiar plik\xF3w tekstowych. Pojawia si\xEA po skonwertowaniu katalogu na tekst.");
  Ilosc = ReadOnlyEdit(this, "Ilosc", "Ilo\x9C\xE6 plik\xF3w zawartych w katalogu.");
  Label1 = Label(this, "Label1", "Rozmiar plik\xF3w EJ  ");
  Label2 = Label(this, "Label2", "Rozmiar plik\xF3w tekstowych  ");
  Label3 = Label(this, "Label3", "Ilo\x9C\xE6 plik\xF3w w katalogu  ");
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  // Extended selection lets ListBox1KeyUp read a run of selected rows as a range.
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setToolTip(app::Qs("Katalog z plikami archiwizacyjnymi. Nale\xBFy wybra\xE6 wiersz."));
  // Key releases in the list reach eventFilter.
  ListBox1->installEventFilter(this);

  // The column of buttons and figures on the left, the list below them.
  int y = 2;
  // Buttons stack 2 pixels apart: with height 28 they sit at y 2, 32, 62 and 92, leaving y at 122
  // for Capacity.
  for (QPushButton* b : {BitBtn2, Button1, BitBtn1, BitBtn3}) {
    b->move(2, y);
    y += b->height() + 2;
  }
  Capacity->move(2, y);
  // The figures follow with no gap, at 122, 146 and 170, and the list starts 4 pixels lower, at
  // 198.
  Rozmiar->setGeometry(2, Capacity->y() + Capacity->height(), Capacity->width(), Capacity->height());
  Ilosc->setGeometry(2, Rozmiar->y() + Rozmiar->height(), Capacity->width(), Capacity->height());
  ListBox1->move(2, Ilosc->y() + Ilosc->height() + 4);
  // Each label right of its figure; the window as wide as they need.
  resize(width(), 560);
  FitWidth();

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(ListBox1, &QListWidget::pressed, this,
          [this](const QModelIndex& index) { ListBox1MouseDown(index.row()); });
  connect(ListBox1, &QListWidget::doubleClicked, this, [this] { ListBox1DblClick(); });

  // The end of every archiving run reloads the window.
  ArchiveDirectoryLoader = [this](PrinterRDORepType*) { LoadArchiveDirectoryFromRun(); };
  // Lets the main window ask whether any archive file is loaded.
  if (TakroForm != nullptr)
    TakroForm->SetArchiveFileCheck([] { return !ArchiveFileList().Empty(); });
}

TArchiwizacjaForm::~TArchiwizacjaForm() {
  // abort_ and the closed gate come before the join, so a running worker is asked to stop and sees
  // gate->closing; the hooks are removed afterwards so nothing calls into the destroyed window.
  abort_ = true;
  gate_->Close();
  JoinWorker();
  ArchiveDirectoryLoader = nullptr;
  if (TakroForm != nullptr) TakroForm->SetArchiveFileCheck({});
}

void TArchiwizacjaForm::Message(const char* text) {
  platform::Prompt().Message(text, kCaption);
}

void TArchiwizacjaForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous shows come from the window system, such as restoring from minimised; they do not
  // rerun the setup or the folder prompt.
  if (!e->spontaneous()) FormShow();
}

void TArchiwizacjaForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TArchiwizacjaForm::closeEvent(QCloseEvent* e) {
  // The base handler accepts the close, so FormClose cannot stop the window from closing.
  FormClose();
  QWidget::closeEvent(e);
}

void TArchiwizacjaForm::FormShow() {
  setFont(MainWindowFont());
  QFont listFont = MainWindowFont();
  // The list borrows the font of the copy window's list when that window and its child exist, so
  // both lists match.
  if (KopiaElektronicznaForm != nullptr) {
    if (auto* copyList = KopiaElektronicznaForm->findChild<QWidget*>("ListBox"))
      listFont = copyList->font();
  }
  ListBox1->setFont(listFont);
  // Refitted after the font change, because the list's width comes from its font metrics.
  FitWidth();
  // Top right of the screen, beside the main window where the screen has
  // room for both.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(TopRightPlace(screen->availableGeometry(), frameGeometry().size()));
  // The archive folder starts as the folder part of the main window's DoPliku text, but only when
  // no run holds the job.
  if (TakroForm != nullptr && !TakroForm->Job().busy) {
    TakroForm->Job().archiveDirectory = FolderOf(U8(TakroForm->DoPliku->text()));
    textFolder_ = TakroForm->Job().archiveDirectory;
  }
  currentRecord_ = -1;
  lastFileNumber_ = 0;
  // Unattended runs load at once; otherwise a zero timer opens the folder dialog once the window
  // is on screen, and skips it if the window was hidden in the meantime.
  if (UnattendedMode) {
    BitBtn1Click();
  } else {
    // The directory is asked for once the window shows.
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) BitBtn1Click();
    });
  }
}

void TArchiwizacjaForm::FitWidth() {
  int right = 0;
  for (QPushButton* b : {BitBtn2, Button1, BitBtn1, BitBtn3})
    right = std::max(right, b->x() + b->width());
  // Each label is centred vertically on its figure box and placed 2 pixels to its right.
  for (auto [edit, label] : {std::pair{Capacity, Label1}, {Rozmiar, Label2}, {Ilosc, Label3}}) {
    label->adjustSize();
    label->move(edit->x() + edit->width() + 2, edit->y() + (edit->height() - label->height()) / 2);
    right = std::max(right, label->x() + label->width());
  }
  // The list shows its longest line whole beside a scroll bar.
  const int line =
      ListBox1->fontMetrics().horizontalAdvance(QString(kLongestListLine, QLatin1Char('0')));
  const int list = line + 2 * ListBox1->frameWidth() + 8 +
                   ListBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  right = std::max(right, ListBox1->x() + list);
  resize(right + 2, height());
}

void TArchiwizacjaForm::FormResize() {
  // The list takes the rest of the window below its top, never less than 10 by 10.
  ListBox1->resize(std::max(width() - 4, 10), std::max(height() - ListBox1->y() - 2, 10));
}

void TArchiwizacjaForm::FormClose() {
  // Ignored while an action of this window runs.
  if (busy_) return;
  if (UnattendedMode) {
    // A run still going ends the program through the watchdog.
    if (TakroForm == nullptr || !TakroForm->Job().busy) QCoreApplication::quit();
    return;
  }
  // busy_ is set around the call so a close reached again from inside it returns early.
  busy_ = true;
  if (TakroForm != nullptr) TakroForm->LayoutPrinterMode();
  busy_ = false;
}

std::string TArchiwizacjaForm::AskFolder(const char* dialogName, const char* filter,
                                         const std::string& start) {
  // A folder never given, given relative to nothing in particular, or not
  // made yet (the dialog would fall back to wherever the program was
  // started): the user's files folder.
  const bool usable = !start.empty() && QDir::isAbsolutePath(Qu(start)) && QDir(Qu(start)).exists();
  const QString folder = usable ? Qu(start) : app::UserFilesFolder();
  QFileDialog dialog(this, app::Qs(kDialogTitle), folder, QString::fromLatin1(filter));
  dialog.setObjectName(dialogName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Only for the archive dialog, a sample file name is preselected so that accepting the dialog in
  // the wanted folder needs no typing; only the folder part of the result is used.
  if (std::string(dialogName) == "SaveDialog2") dialog.selectFile("Z0000.ej");
  // A cancel, or no selection, gives an empty string, which every caller treats as nothing chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return FolderOf(U8(dialog.selectedFiles().front()));
}

std::string TArchiwizacjaForm::AskArchiveDirectory() {
  // The dialog opens at the last archive folder chosen here, or else at the job's archive folder.
  std::string start = lastArchiveFolder_;
  if (start.empty() && TakroForm != nullptr) start = TakroForm->Job().archiveDirectory;
  const std::string folder = AskFolder("SaveDialog2", kArchiveFilter, start);
  // Only a successful choice is remembered, so a cancel keeps the earlier folder.
  if (!folder.empty()) lastArchiveFolder_ = folder;
  return folder;
}

void TArchiwizacjaForm::BitBtn1Click() {
  // Refused, in this order, when there is no main window, when a run holds the job, and when
  // another action of this window runs.
  if (TakroForm == nullptr) return;
  if (TakroForm->Job().busy) {
    Message(kRefreshBusy);
    return;
  }
  if (busy_) {
    Message(kOtherBusy);
    return;
  }
  if (UnattendedMode) {
    // Unattended: the old list is cleared and the command-line folder is loaded without a dialog.
    ArchiveFileList().Clear();
    TakroForm->Job().archiveDirectory = CommandLineDirectory;
    LoadArchiveDirectory();
    return;
  }
  const std::string folder = AskArchiveDirectory();
  if (folder.empty()) {
    // Nothing loaded: the window shows no files either.
    ArchiveFileList().Clear();
    ListBox1->clear();
    currentRecord_ = -1;
    lastFileNumber_ = 0;
    Ilosc->setText("0");
    Capacity->setText("0");
    return;
  }
  TakroForm->Job().archiveDirectory = folder;
  LoadArchiveDirectory();
}

void TArchiwizacjaForm::LoadArchiveDirectoryFromRun() {
  // LoadArchiveDirectory runs the archive engine and can overwrite the job's result, so the run's
  // result is saved first and restored afterwards.
  app::CallOnGui<bool>(gate_, [this] {
    // The run's outcome stays what the run made it.
    const std::int32_t outcome = TakroForm != nullptr ? TakroForm->Job().result : 0;
    LoadArchiveDirectory();
    if (TakroForm != nullptr) TakroForm->Job().result = outcome;
    return true;
  }, false);
}

void TArchiwizacjaForm::LoadArchiveDirectory() {
  TTakroForm* main = TakroForm;
  if (main == nullptr) return;
  PrinterRDORepType& job = main->Job();
  // Outside a run the load holds the record (it runs the archive engine).
  const JobBusyGuard guard(job);
  ListBox1->clear();
  currentRecord_ = -1;
  QProgressBar* bar = main->Postep;
  // The bar starts at its minimum and moves one step per loader callback, wrapping back: with a 0
  // to 100 bar, 100 is followed by 0.
  bar->setValue(bar->minimum());
  ArchiveDirectoryView view;
  try {
    view = LoadArchiveDirectoryView(job, ArchiveFileList(), [bar] {
      bar->setValue(bar->value() >= bar->maximum() ? bar->minimum() : bar->value() + 1);
    });
  } catch (const std::bad_alloc&) {
    ArchiveFileList().Clear();
    view = ArchiveDirectoryView();
    Message(kJobOutOfMemory);
  } catch (const std::length_error&) {
    ArchiveFileList().Clear();
    view = ArchiveDirectoryView();
    Message(kJobOutOfMemory);
  }
  bar->setValue(bar->minimum());
  uniqueNumber_ = view.uniqueNumber;
  Capacity->setText(QString::number(view.totalSize));
  // The main window's device fields now describe the archive: its folder, "offline" and its unique
  // number.
  main->ETypDrukarki->setText(app::Qs("Archiwum: ") + Qu(job.archiveDirectory));
  main->EFiskalny->setText("offline");
  main->ENumerPF->setText(app::Qs(view.uniqueNumber));
  main->EWersjaSoftu->clear();
  if (view.count > 0) {
    main->EDataPierwszegoRD->setText(QString::fromLatin1(view.firstDate.c_str()));
    main->EOstatniZapis->setText(QString::fromLatin1(view.lastDate.c_str()));
    lastFileNumber_ = view.lastNumber;
    if (view.closingLoaded) {
      // Rates of another archive are never left standing.
      for (int i = 0; i < 7; ++i)
        main->EVat[i]->setText(view.ratesKnown ? QString::fromLatin1(FormatPtuRate(view.rates[static_cast<std::size_t>(i)]).c_str()) : QString());
      main->EWersjaSoftu->setText(QString::fromLatin1(view.softwareText.c_str()));
    }
  } else {
    main->EDataPierwszegoRD->clear();
    main->EOstatniZapis->clear();
    for (QLineEdit* e : main->EVat) e->clear();
    lastFileNumber_ = 0;
  }
  for (const std::string& line : view.lines) ListBox1->addItem(app::Qs(line));
  Ilosc->setText(QString::number(view.count));
  main->FillOperationMenu(ArchiveOperations);
  // Unattended: the main window's timer step is queued to run after this load returns.
  if (UnattendedMode) QTimer::singleShot(0, main, [main] { main->Timer2Timer(); });
}

void TArchiwizacjaForm::SetRange(bool begin, int index) {
  const FileDirType* record = ArchiveFileList().At(index);
  // Nothing is set when there is no record at that index or no main window.
  if (record == nullptr || TakroForm == nullptr) return;
  const QString date = QString::fromLatin1(FormatFileDate(*record).c_str());
  const QString number = QString::number(record->number);
  // The begin side fills BeginDat and Zapis1, the end side EndDat and Zapis2.
  if (begin) {
    TakroForm->BeginDat->setText(date);
    TakroForm->Zapis1->setText(number);
  } else {
    TakroForm->EndDat->setText(date);
    TakroForm->Zapis2->setText(number);
  }
}

void TArchiwizacjaForm::ListBox1MouseDown(int index) {
  const int count = ArchiveFileList().Count();
  if (index < 0 || count == 0 || TakroForm == nullptr) return;
  // A row past the last record is clamped to the last record.
  currentRecord_ = std::min(index, count - 1);
  const std::string d = FormatFileDate(*ArchiveFileList().At(currentRecord_));
  const std::string b = U8(TakroForm->BeginDat->text());
  const std::string e = U8(TakroForm->EndDat->text());
  // Dates compare as strings: an empty begin or an earlier date moves the begin, else an empty end
  // or a later date moves the end, and a date inside the range moves the begin.
  if (b.empty() || d < b) {
    SetRange(true, currentRecord_);
  } else if (e.empty() || e < d) {
    SetRange(false, currentRecord_);
  } else {
    SetRange(true, currentRecord_);
  }
}

void TArchiwizacjaForm::ListBox1DblClick() {
  const FileDirType* record = ArchiveFileList().At(currentRecord_);
  if (record == nullptr) return;
  SetRange(true, currentRecord_);
  SetRange(false, currentRecord_);
  // If the signature window is open, its Edit1 receives the file's number.
  if (auto signature = platform::FindWindow("Signature_form")) {
    if (signature->HasControl("Edit1")) signature->SetText("Edit1", std::to_string(record->number));
  }
}

void TArchiwizacjaForm::ListBox1KeyUp(int key, Qt::KeyboardModifiers modifiers) {
  // Only Up or Down with Shift, Alt or Ctrl, that is, when the keyboard extends a selection; the
  // first and last selected rows become begin and end.
  if (!(modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))) return;
  if (key != Qt::Key_Up && key != Qt::Key_Down) return;
  int first = 0;
  int last = 0;
  GetSelectedRun(ListBox1, &first, &last);
  const int count = std::min(ListBox1->count(), ArchiveFileList().Count());
  // Both rows must fall inside the list and the file list, which can differ in length.
  if (first < count && last < count) {
    SetRange(true, first);
    SetRange(false, last);
  }
}

bool TArchiwizacjaForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListBox1 && e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    ListBox1KeyUp(k->key(), k->modifiers());
  }
  // The key event is only observed and is not consumed.
  return QWidget::eventFilter(watched, e);
}

// Gives one message and false on the first refusal: this window busy, no main window or a run
// holds the job, or an empty file list.
bool TArchiwizacjaForm::MayConvert(const char* busyText) {
  if (busy_) {
    Message(busyText);
    return false;
  }
  if (TakroForm == nullptr || TakroForm->Job().busy) {
    Message(kRefreshBusy);
    return false;
  }
  if (ArchiveFileList().Empty()) {
    Message(kEmptyList);
    return false;
  }
  return true;
}

void TArchiwizacjaForm::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TArchiwizacjaForm::StartWorker(std::function<void()> work) {
  // A joinable std::thread cannot be assigned to without terminating the program, so the previous
  // worker is joined first.
  JoinWorker();
  busy_ = true;
  // abort_ is reset for each new action, since a previous one may have set it.
  abort_ = false;
  worker_ = std::thread(std::move(work));
}

// Pumps events for at most ms milliseconds while busy_ stays set; a finished worker is joined, and
// the return value is true when the window is idle.
bool TArchiwizacjaForm::WaitConversion(int ms) {
  const std::int64_t end = platform::Clock::MonotonicMs() + ms;
  while (busy_ && platform::Clock::MonotonicMs() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    platform::Clock::Sleep(1);
  }
  if (!busy_) JoinWorker();
  return !busy_;
}

void TArchiwizacjaForm::BitBtn2Click() {
  if (!MayConvert(kTextBusy)) return;
  if (UnattendedMode) {
    // Unattended: the text goes to the command-line folder without a dialog.
    textFolder_ = CommandLineDirectory;
  } else {
    const std::string folder = AskFolder("SaveDialog1", kTextFilter, textFolder_);
    if (folder.empty()) return;
    textFolder_ = folder;
  }
  if (textFolder_.empty()) {
    Message(kNoTextFolder);
    return;
  }
  ListBox1->clear();
  // The records are copied here, on the GUI thread, and the worker reads only these copies.
  std::vector<FileDirType> records;
  std::vector<ArchiveFileRef> files;
  for (int i = 0; i < ArchiveFileList().Count(); ++i) {
    records.push_back(*ArchiveFileList().At(i));
    // Each file carries its index, which the progress callback uses to find the matching record.
    files.push_back({records.back().fileName, i});
  }
  const std::string directory = TakroForm->Job().archiveDirectory;
  const std::string folder = textFolder_;
  QProgressBar* bar = TakroForm->Postep;
  const int low = bar->minimum();
  const int high = bar->maximum();
  auto gate = gate_;
  StartWorker([this, gate, records, files, directory, folder, bar, low, high] {
    const int count = static_cast<int>(files.size());
    int failures = 0;
    const std::uint64_t total = ConvertArchiveToText(
        directory, files, folder,
        [&](int index, std::int64_t size) {
          const std::string line =
              ArchiveTextListLine(records[static_cast<std::size_t>(index)], size < 0 ? 0 : size);
          // Computed in 64 bits: with a 0 to 100 bar, file 3 of 12 sets 25; count is above zero
          // because MayConvert refused an empty list.
          const int position = low + static_cast<int>(static_cast<std::int64_t>(high - low) * index / count);
          app::RunOnGui(gate, [this, line, bar, position] {
            ListBox1->addItem(app::Qs(line));
            bar->setValue(position);
          });
        },
        &abort_, &failures);
    // One final GUI call writes the total text size, resets the bar, clears busy_ and reports the
    // number of failed files.
    app::RunOnGui(gate, [this, total, failures, bar, low] {
      Rozmiar->setText(QString::number(total));
      bar->setValue(low);
      busy_ = false;
      if (failures > 0) Message((std::string(kTextFailed) + std::to_string(failures)).c_str());
    });
    // When the gate is closing, the worker clears busy_ itself as well.
    if (gate->closing) busy_ = false;
  });
}

void TArchiwizacjaForm::Button1Click() {
  if (!MayConvert(kOtherBusy)) return;
  // The conversion uses the jobs' work files: it holds the record.
  auto guard = std::make_shared<JobBusyGuard>(TakroForm->Job());
  if (!guard->Taken()) {
    Message(kRefreshBusy);
    return;
  }
  const std::string directory = TakroForm->Job().archiveDirectory;
  const WorkFilesType workFiles = TakroForm->Job().workFiles;
  platform::UiWindow* main = TakroForm->Bridge();
  // The worker writes to the main window's list and bar only through this UiWindow bridge, never
  // through the widgets.
  main->ListClear("ListBox");
  QProgressBar* bar = TakroForm->Postep;
  const int low = bar->minimum();
  const int high = bar->maximum();
  auto gate = gate_;
  StartWorker([this, gate, guard, directory, workFiles, main, bar, low, high] {
    const DailyDataOutcome outcome = ConvertDailyData(
        directory, workFiles, [main](const std::string& line) { main->ListAddText("ListBox", line); },
        [main, low, high](int done, int total) {
          // A zero total is skipped, which avoids a division by zero.
          if (total > 0) main->ProgressSet("Postep", low + (high - low) * done / total);
        },
        &abort_);
    app::RunOnGui(gate, [this, outcome, bar, low] {
      bar->setValue(low);
      busy_ = false;
      if (outcome.failed > 0)
        Message((std::string(kDailyFailed) + std::to_string(outcome.failed)).c_str());
    });
    if (gate->closing) busy_ = false;
  });
}

void TArchiwizacjaForm::BitBtn3Click() {
  if (!MayConvert(kOtherBusy)) return;
  if (platform::Prompt().Ask(kAskCopy, kCaption, platform::Buttons::OkCancel) !=
      platform::Answer::Ok)
    return;
  // This copy runs on the GUI thread; busy_ refuses other actions and closing while
  // PumpPendingEvents keeps the window responsive.
  busy_ = true;
  QProgressBar* bar = TakroForm->Postep;
  CD_BurnService& service = TakroForm->CdService();
  const std::string directory = TakroForm->Job().archiveDirectory;
  const int count = ArchiveFileList().Count();
  int failed = 0;
  int firstFailure = 0;
  for (int i = 0; i < ArchiveFileList().Count(); ++i) {
    const std::string name = ArchiveFileList().At(i)->fileName;
    // With a known unique number, each file is staged in a subfolder named after it.
    const std::string staged = uniqueNumber_.empty() ? name : uniqueNumber_ + "\\" + name;
    const int r = service.CopyToBurnArea((std::filesystem::path(directory) / name).string(), staged);
    if (r != kSaveOk) {
      // Only the first failure's code is kept for the message text; the rest are only counted.
      if (failed++ == 0) firstFailure = r;
    }
    // The bar moves every 10 files: file 20 of 50 on a 0 to 100 bar sets 40.
    if (i % 10 == 0) bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * i / count);
    platform::PumpPendingEvents();
  }
  bar->setValue(bar->minimum());
  busy_ = false;
  if (failed > 0) {
    Message((std::string(kCopyFailed) + std::to_string(failed) + " z " + std::to_string(count) +
             ".\n" + SaveErrorText(firstFailure)).c_str());
  }
  // The CD information window, if it exists, shows the new buffer contents.
  if (auto* info = InfoCdWindow()) info->Refresh();
}

// The paper count over the archive, pressed by the counter window: this one
// gets the counter's bars going, Button2Click gathers the journal text of
// every journal file and counts it.
void TArchiwizacjaForm::Button3Click() {
  const std::shared_ptr<platform::UiWindow> counter =
      platform::FindWindow(journal::kCounterWindow);
  // Nothing happens when the counter window is not open.
  if (counter == nullptr) return;
  counter->ProgressSet("ProgressBar2", 0);
  counter->ProgressStep("ProgressBar1", 10);
}

bool TArchiwizacjaForm::Button2Click() {
  if (!MayConvert(kOtherBusy)) return false;
  // The count uses the jobs' work files: it holds the record until it ends.
  auto guard = std::make_shared<JobBusyGuard>(TakroForm->Job());
  if (!guard->Taken()) {
    Message(kRefreshBusy);
    return false;
  }
  const std::string directory = TakroForm->Job().archiveDirectory;
  const WorkFilesType workFiles = TakroForm->Job().workFiles;
  const std::shared_ptr<platform::UiWindow> counter =
      platform::FindWindow(journal::kCounterWindow);
  // The five count parameters are read from the counter window on the GUI thread before the worker
  // starts, and stay empty without that window.
  std::array<std::string, 5> parameters;
  if (counter != nullptr) {
    for (std::size_t i = 0; i < parameters.size(); ++i)
      parameters[i] = counter->Text(journal::kParameterFields[i]);
  }
  auto gate = gate_;
  StartWorker([this, gate, guard, directory, workFiles, counter, parameters] {
    // The journal text of all files is gathered into the kKeAllData work file, which the count
    // then reads.
    const std::string path = workFiles.Path(WorkFilesType::kKeAllData).string();
    std::string reason;
    const bool gathered = GatherArchiveJournal(
        directory, path,
        [counter](int done, int total) {
          if (counter != nullptr && total > 0)
            counter->ProgressSet("ProgressBar2", journal::kPassBarMaximum * done / total);
        },
        &abort_, &reason);
    // The error_code overload keeps a missing work file from throwing.
    std::error_code ec;
    for (const char* name :
         {WorkFilesType::kCopyDecode, WorkFilesType::kDailyData, WorkFilesType::kDailyReport})
      std::filesystem::remove(workFiles.Path(name), ec);
    if (gathered) {
      // On success the count runs on the worker thread and writes into the counter window; on
      // failure the counter's fields and bars are reset and a warning names the file and the
      // reason.
      journal::RunPaperCount(path, parameters, counter.get());
    } else {
      if (counter != nullptr) {
        counter->SetText("Edit23", "");
        counter->ProgressSet("ProgressBar1", 0);
        counter->ProgressSet("ProgressBar2", 0);
      }
      platform::Prompt().Message("Nie mo\xBFna zapisa\xE6 pliku " + path + ": " + reason,
                                 journal::kCounterCaption, platform::MessageKind::Warning);
    }
    // The gathered file is removed whether or not the gathering succeeded.
    std::filesystem::remove(path, ec);
    app::RunOnGui(gate, [this] { busy_ = false; });
    if (gate->closing) busy_ = false;
  });
  // True means the worker started; every refusal above returns false.
  return true;
}
