/*
 * Builds the electronic-copy window: four read-only figure fields with captions above a
 * fixed-pitch list of the copy's directory lines. Each show waits out the main window's device
 * search, clears the list and runs copyform::RunCopyShow on a worker thread that holds the job
 * record's busy flag. The worker hands ShowEnded back to the user-interface thread, which widens
 * the window to its longest line and places it at the screen's top right. Clicks, double clicks
 * and modified Up/Down releases in the list pass lines, converted by LineAt, to the main window
 * through copyform. The destructor aborts and joins the worker.
 */
#include "tools/Kopiaelektroniczna.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "device/Helpers.h"
#include "device/Polish.h"
#include "device/Usbclass.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tools/Windowtext.h"

TKopiaElektronicznaForm* KopiaElektronicznaWindow = nullptr;

namespace {

using toolwindow::Q;

constexpr int kDirectoryLineLength = 58;
// The window's client area as designed.
constexpr int kDesignWidth = 389;
constexpr int kDesignHeight = 518;

// The edit's x is provisional: the constructor later moves every edit right of the widest caption.
QLineEdit* Field(QWidget* parent, const char* name, const char* label, const char* hint, int top,
                 bool right = false) {
  auto* l = new QLabel(Q(label), parent);
  l->setGeometry(8, top + 3, 200, 20);
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setToolTip(Q(hint));
  if (right) e->setAlignment(Qt::AlignRight);
  // Wide enough for the largest figure (an unsigned 32-bit number) and
  // little more, so the window stays narrow.
  const int figure = e->fontMetrics().horizontalAdvance(QStringLiteral("4294967295 "));
  // Width is the figure text plus both frame sides and 8 pixels of padding; the height stays 24.
  e->setGeometry(210, top, figure + 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8,
                 24);
  return e;
}

// The width of a list whose lines are `text` wide: the text, the frame, the
// item's margins and, when asked for, a vertical scroll bar beside it.
int ListWidthFor(const QListWidget* list, int text, bool scrollBar = true) {
  return text + 2 * list->frameWidth() + 8 +
         (scrollBar ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
}

}  // namespace

QPoint TopRightPlace(const QRect& available, const QSize& frame) {
  // e.g. available area from 0 with width 1920 and a 400-wide frame gives x = 1520; a 2000-wide
  // frame is clamped to x = 0.
  return {std::max(available.left(), available.left() + available.width() - frame.width()),
          available.top()};
}

TKopiaElektronicznaForm::TKopiaElektronicznaForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("KopiaElektronicznaForm");
  setWindowTitle(Q(copyform::kCaption));
  resize(kDesignWidth, kDesignHeight);
  EFlashCapacity = Field(this, copyform::kEFlashCapacity, "Pojemno\x9C\xE6 pami\xEA" "ci.",
                         "Ilo\x9C\xE6 dost\xEApnej pami\xEA" "ci w bajtach.", 8, true);
  EInvalidBlocks = Field(this, copyform::kEInvalidBlocks, "Pliki systemowe.",
                         "Ilo\x9C\xE6 pami\xEA" "ci zajmowanej przez program Kopii.", 36);
  EFreeSpace = Field(this, copyform::kEFreeSpace, "Ilo\x9C\xE6 wolnego miejsca w pami\xEA" "ci.",
                     "Ilo\x9C\xE6 wolnego miejsca w pami\xEA" "ci Kopii.", 64);
  EOcupancy = Field(this, copyform::kEOcupancy, "", "Ilo\x9C\xE6 zaj\xEAtej pami\xEA" "ci w bajtach.",
                    92);
  Label5 = new QLabel(Q("Zaj\xEAto\x9C\xE6 pami\xEA" "ci."), this);
  Label5->setObjectName(copyform::kLabel5);
  Label5->setGeometry(8, 95, 200, 20);
  // The figures stand right of the longest caption (the occupancy caption
  // with its percentage at its longest).
  int widestCaption = Label5->fontMetrics().horizontalAdvance(
      Q("Zaj\xEAto\x9C\xE6 dysku (100.00%) "));
  // Only direct child labels exist at this point: the field captions and Label5.
  const auto captions = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  for (const QLabel* l : captions) widestCaption = std::max(widestCaption, l->sizeHint().width());
  const int figures = 8 + widestCaption + 8;
  // Each caption stops 10 pixels short of the figures, so it cannot run under them.
  for (QLabel* l : captions) l->resize(figures - 10, l->height());
  for (QLineEdit* e : {EFlashCapacity, EInvalidBlocks, EFreeSpace, EOcupancy}) e->move(figures, e->y());
  // FitWidth never makes the window narrower than this.
  figuresWidth_ = figures + EFlashCapacity->width() + 8;
  ListBox = new QListWidget(this);
  ListBox->setObjectName(copyform::kListBox);
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list's font: the largest size, up to 8 points, at which a Directory
  // line of the usual length fits the list of the window's design width.
  QFont listFont(QStringLiteral("Courier New"), 8);
  listFont.setStyleHint(QFont::TypeWriter);
  const QString usualLine(kDirectoryLineLength, QLatin1Char('0'));
  // Steps down from 8 points while the line is too wide; the loop ends at 6 points without testing
  // it, so 6 is used even if it still does not fit.
  for (; listFont.pointSize() > 6; listFont.setPointSize(listFont.pointSize() - 1)) {
    if (ListWidthFor(ListBox, QFontMetrics(listFont).horizontalAdvance(usualLine)) <=
        kDesignWidth - 10)
      break;
  }
  ListBox->setFont(listFont);
  ListBox->setToolTip(Q("Katalog Kopii. Po klikni\xEA" "ciu wybiera sie wiersz. Przepisuje do g\xB3\xF3wnego okna."));
  // Room for a Directory line of the usual length at first; each show widens
  // the window to the longest line it lists.
  ListBox->setGeometry(5, 124, ListWidthFor(ListBox, ListBox->fontMetrics().horizontalAdvance(usualLine)),
                       389);
  FitWidth();
  // Key releases in the list reach eventFilter, which feeds ListBoxKeyUp.
  ListBox->installEventFilter(this);
  connect(ListBox, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
  connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { ListBoxDblClick(); });
  KopiaElektronicznaWindow = this;
}

void TKopiaElektronicznaForm::FitWidth() {
  int widest = 0;
  for (int i = 0; i < ListBox->count(); ++i)
    widest = std::max(widest, ListBox->fontMetrics().horizontalAdvance(ListBox->item(i)->text()));
  // A scroll bar takes room only when the lines are more than the list shows.
  const int rows = ListBox->count() * std::max(1, ListBox->sizeHintForRow(0));
  const bool scrollBar = rows > ListBox->height() - 2 * ListBox->frameWidth();
  // Only widens: the list never becomes narrower than it is.
  const int list = std::max(ListBox->width(), ListWidthFor(ListBox, widest, scrollBar));
  // The extra 10 pixels are the 5-pixel margins on each side of the list that FormResize keeps.
  resize(std::max(list, figuresWidth_) + 10, height());
  FormResize();
}

TKopiaElektronicznaForm::~TKopiaElektronicznaForm() {
  // Stops and joins the worker before the members it uses are destroyed.
  EndShow();
  if (KopiaElektronicznaWindow == this) KopiaElektronicznaWindow = nullptr;
}

void TKopiaElektronicznaForm::EndShow() {
  abort_ = true;
  // The record's abort flag is touched only while this window's worker holds the busy flag, so
  // closing never aborts a job the main window started.
  if (holdsBusy_ && job != nullptr) job->abort = true;
  // Blocks the calling thread until RunCopyShow returns.
  if (thread_.joinable()) thread_.join();
}

void TKopiaElektronicznaForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TKopiaElektronicznaForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TKopiaElektronicznaForm::FormResize() {
  ListBox->resize(width() - 10, ListBox->height());
  const int h = height() - 5 - ListBox->y();
  if (h > 0) ListBox->resize(ListBox->width(), h);
}

void TKopiaElektronicznaForm::FormShow() {
  rangeKey_ = false;
  // A second show while one runs, or a show with no record, does nothing.
  if (running_ || job == nullptr) return;
  // Retries every 50 ms until the search ends; the QPointer drops the retry if the form is
  // deleted, and a hidden window does not restart.
  if (deviceSearchRunning && deviceSearchRunning()) {
    pending_ = true;
    QPointer<TKopiaElektronicznaForm> self(this);
    QTimer::singleShot(50, this, [self] {
      if (!self) return;
      self->pending_ = false;
      if (self->isVisible()) self->FormShow();
    });
    return;
  }
  // The welcome window stands as the busy notice; pumping events lets it paint before the long
  // read.
  auto welcome = platform::FindWindow("PowitalneGlbForm");
  if (welcome && !welcome->IsShowing()) {
    welcome->Show();
    platform::PumpPendingEvents();
  }
  if (clearDeviceFields) clearDeviceFields();
  ListBox->clear();

  std::shared_ptr<platform::UiWindow> mainWindow = platform::FindWindow("TakroForm");
  std::shared_ptr<platform::UiWindow> self = platform::FindWindow(objectName().toStdString());
  // Without either bridge window no show can run, but ShowEnded still resets running_ and places
  // the window.
  if (!mainWindow || !self) {
    ShowEnded();
    return;
  }
  copyform::ShowSetup setup;
  // 9600 is used when the program gives no speed.
  setup.printerSpeed = printerSpeed ? printerSpeed() : 9600;
  if (KolvarPortsType* port = GlobalPortList().FindByComNumber(job->portName.c_str()))
    setup.usbRevision = port->revision;
  // Assigning to a joinable std::thread terminates the program, so a finished earlier worker is
  // joined first.
  if (thread_.joinable()) thread_.join();
  abort_ = false;
  running_ = true;
  PrinterRDORepType* record = job;
  QPointer<TKopiaElektronicznaForm> guard(this);
  // The shared pointers keep both bridge windows alive for as long as the worker uses them.
  thread_ = std::thread([this, record, mainWindow, self, setup, guard] {
    bool lost = false;
    {
      const platform::LineWatch line;
      JobBusyGuard busy(*record);
      // When another user holds the busy flag, the module is not read, yet ShowEnded still
      // follows.
      if (busy.Taken()) {
        // The main window ends the show as it ends a job: through the
        // record's abort flag, as closing this window does.
        record->abort = abort_.load();
        holdsBusy_ = true;
        platform::AbortScope scope(&record->abort);
        std::vector<std::string> lines;
        try {
          copyform::RunCopyShow(*record, *mainWindow, *self, parser_, setup, lines);
        } catch (...) {
        }
        holdsBusy_ = false;
        // Reset so the record's next job does not start aborted.
        record->abort = false;
      }
      lost = line.Lost();
    }
    // Said once the devices are free again.
    if (lost && !abort_)
      platform::Prompt().Message(kLineLostText, kLineLostCaption, platform::MessageKind::Error);
    // After EndShow nothing is posted, so a closing form gets no queued call.
    if (!abort_)
      QMetaObject::invokeMethod(this, [this] { ShowEnded(); }, Qt::QueuedConnection);
  });
}

void TKopiaElektronicznaForm::ShowEnded() {
  running_ = false;
  FitWidth();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(TopRightPlace(screen->availableGeometry(), frameGeometry().size()));
  auto welcome = platform::FindWindow("PowitalneGlbForm");
  if (welcome && welcome->IsShowing()) welcome->Close();
}

std::string TKopiaElektronicznaForm::LineAt(int row) const {
  const QListWidgetItem* item = ListBox->item(row);
  // An out-of-range row gives an empty line; the text is converted from UTF-16 by
  // Utf16ToCp1250Display before copyform parses it.
  return item == nullptr ? std::string() : Utf16ToCp1250Display(item->text().toStdU16String());
}

void TKopiaElektronicznaForm::SelectLine() {
  const int row = ListBox->currentRow();
  if (row < 0) return;
  auto mainWindow = platform::FindWindow("TakroForm");
  if (mainWindow) copyform::SelectLine(*mainWindow, parser_, LineAt(row));
}

void TKopiaElektronicznaForm::ListBoxClick() {
  // Ignored while a range is being picked with a modifier key or while a show runs.
  if (!rangeKey_ && !running_) SelectLine();
}

void TKopiaElektronicznaForm::ListBoxDblClick() {
  if (rangeKey_ || running_) return;
  const int row = ListBox->currentRow();
  if (row < 0) return;
  auto mainWindow = platform::FindWindow("TakroForm");
  auto signature = platform::FindWindow("Signature_form");
  if (mainWindow) copyform::PickBothEnds(*mainWindow, signature.get(), parser_, LineAt(row));
}

void TKopiaElektronicznaForm::ListBoxKeyUp(int key, Qt::KeyboardModifiers modifiers,
                                           Qt::MouseButtons buttons) {
  // Any of Shift, Alt or Ctrl, or a pressed mouse button, counts as held.
  const bool held = (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) ||
                    buttons != Qt::NoButton;
  if (!held) {
    rangeKey_ = false;
    return;
  }
  if (key != Qt::Key_Up && key != Qt::Key_Down) return;
  rangeKey_ = true;
  int first = -1;
  int last = -1;
  // Takes only the first contiguous run of selected rows, e.g. rows 3 to 5 and row 8 selected give
  // first 3 and last 5.
  for (int i = 0; i < ListBox->count(); ++i) {
    if (!ListBox->item(i)->isSelected()) {
      if (first >= 0) break;
      continue;
    }
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0 || running_) return;
  auto mainWindow = platform::FindWindow("TakroForm");
  if (mainWindow) copyform::PickRun(*mainWindow, LineAt(first), LineAt(last));
}

bool TKopiaElektronicznaForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListBox && e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    ListBoxKeyUp(k->key(), k->modifiers(), QGuiApplication::mouseButtons());
  }
  // The event is not consumed; the list still handles it.
  return QWidget::eventFilter(watched, e);
}
