/*
 * Runs the start-up welcome window: a frameless black window with the program picture and a
 * please-wait line, placed like the wait notice and dragged by its picture. A timer polls
 * calls.allFormsCreated. Once it is true, StartAfterSplash runs the single pending start step.
 * Unattended runs and the compatibility notice lead straight to the main window; otherwise an
 * update check runs, and AfterCheck either ends the program for a started upgrade or shows the
 * main window. If the forms never appear before the countdown ends, a fatal message ends the
 * program.
 */
#include "app/Welcome.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "app/Forms.h"
#include "app/Pictures.h"
#include "app/Programstart.h"
#include "app/Startlog.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "app/Waitform.h"
#include "device/Fastcom.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

// At warning level by default, so the qCDebug lines below stay silent unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcStart, "odczyt.start", QtWarningMsg)

namespace {

constexpr const char* kPleaseWait = "Prosz\xEA czeka\xE6...   ";
constexpr const char* kFatal =
    "B\xB3\xB9"
    "d krytyczny systemu operacyjnego.\nNie mo\xBFna uruchomi\xE6 wszystkich okien.\nProgram "
    "zamyka si\xEA.";
constexpr const char* kFatalCaption =
    "B\xB3\xB9"
    "d krytyczny.";
constexpr const char* kUrlError =
    "B\xB3\xB9"
    "d krytyczny po\xB3\xB9"
    "czenia url.";
constexpr const char* kUrlCaption =
    "Po\xB3\xB9"
    "czenie z serwerem.";
constexpr const char* kWineCaption = "Informacja.";
constexpr const char* kWineNotice =
    "Program wykry\xB3, \xBF"
    "e pracuje pod emulatorem WINE.\nPoni\xBFsze funkcje mog\xB9 nie dzia\xB3"
    "a\xE6 prawid\xB3owo.\n1. Autozapis na dysku CD.\n2. Automatyczna obs\xB3uga konfiguracji "
    "port\xF3w szeregowych.\n   Nale\xBFy wpisywa\xE6 w pole z portem szeregowym jego "
    "nazw\xEA.\n3. Autoupgrade programu.\nNie zosta\xB3y one zablokowane ze wzgl\xEA"
    "du na intensywny rozw\xF3j\noprogramowania. By\xE6 mo\xBF"
    "e b\xEA"
    "d\xB9 one dzia\xB3"
    "a\xE6 w przysz\xB3o\x9C"
    "ci.\n\nPrzypomina si\xEA o prawid\xB3owej konfiguracji Linux i WINE.\n";

constexpr int kTickMs = 500;

}  // namespace

// Asks IsWineEnvironment and passes the answer on; the two-argument constructor takes it given.
TPowitalneGlbForm::TPowitalneGlbForm(QWidget* parent)
    : TPowitalneGlbForm(IsWineEnvironment(), parent) {}

TPowitalneGlbForm::TPowitalneGlbForm(bool compatibilityLayer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("PowitalneGlbForm");
  setWindowTitle(app::Qs(app::text::kFormWelcome));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  const QSize picture(360, 200);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(QRect(QPoint(0, 0), picture));
  Image1->setPixmap(ProgramPicture(picture));
  Image1->installEventFilter(this);
  Image1->setMouseTracking(true);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setText(app::Qs(kPleaseWait));
  QFont f = Label1->font();
  f.setBold(true);
  Label1->setFont(f);
  Label1->setStyleSheet("color: white;");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(0, picture.height(), picture.width(), 28);
  setFixedSize(picture.width(), picture.height() + 28);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // The ticks follow the program's clock (tests run it faster).
  Timer1->setInterval(std::max(1, static_cast<int>(kTickMs / platform::Clock::TimeScale())));
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // The external actions live in these hooks; the rest of the window calls only the hooks.
  calls.allFormsCreated = [] { return AllFormsCreated(); };
  calls.upgrade = [](std::function<void(UpgradeResult)> done) {
    AutoUpgrade(UpdateBaseAddress(), false, std::move(done));
  };
  calls.showMain = [] {
    if (TakroForm != nullptr) TakroForm->show();
  };
  calls.terminate = [] { QCoreApplication::quit(); };

  compatibilityLayer_ = compatibilityLayer ? 1 : 0;
  stepPending_ = true;
  // Before showing, the countdown waits 21 ticks after 20 (values 20 down to 0), about 11 seconds
  // at 500 ms.
  countdown_ = 20;
  Timer1->start();
}

void TPowitalneGlbForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TPowitalneGlbForm::FormShow() {
  if (QScreen* s = screen()) move(WaitFormPlace(s->geometry().size(), size()));
  dragging_ = false;
  // Showing restarts the wait at 200, that is 201 ticks or about 100 seconds, and restarts the
  // timer.
  countdown_ = 200;
  Timer1->start();
  // The start-up waits for the program to hold the user's attention.
  raise();
  activateWindow();
  qCDebug(lcStart) << "welcome window shown";
}

void TPowitalneGlbForm::Timer1Timer() {
  // Checked before the countdown, so forms that appear on the last tick still start.
  if (calls.allFormsCreated()) {
    Timer1->stop();
    StartAfterSplash(this);
    return;
  }
  if (countdown_-- >= 0) return;
  Timer1->stop();
  // The fatal message comes only if the start step has not run; the window closes in either case.
  if (stepPending_) {
    platform::Prompt().Message(kFatal, kFatalCaption, platform::MessageKind::Error);
    calls.terminate();
  }
  close();
}

void StartAfterSplash(TPowitalneGlbForm* form) {
  // The flag makes the start step run once; a second call does nothing.
  if (form == nullptr || !form->stepPending_) return;
  form->stepPending_ = false;
  // An unattended run asks nothing and does not look for updates.
  if (UnattendedMode) {
    form->calls.showMain();
    return;
  }
  if (form->compatibilityLayer_) {
    platform::Prompt().Message(kWineNotice, kWineCaption);
    form->calls.showMain();
    return;
  }
  // The QPointer turns null if the window is destroyed before the check reports, and AfterCheck is
  // then skipped.
  QPointer<TPowitalneGlbForm> self(form);
  try {
    form->calls.upgrade([self](UpgradeResult r) {
      if (self) self->AfterCheck(r);
    });
  } catch (const std::exception&) {
    // An exception while starting the check counts as a failed check: the connection error, then
    // the main window.
    form->AfterCheck(UpgradeResult::Failed);
  }
}

void TPowitalneGlbForm::AfterCheck(UpgradeResult result) {
  if (result == UpgradeResult::Started) {
    // The new program runs: this one ends without its main window.
    calls.terminate();
    close();
    return;
  }
  if (result == UpgradeResult::Failed) platform::Prompt().Message(kUrlError, kUrlCaption);
  calls.showMain();
}

// ---- Dragging -------------------------------------------------------------------

void TPowitalneGlbForm::FormMouseDown(Qt::MouseButton button, int x, int y) {
  // A second press during a drag is ignored, keeping the first grab point.
  if (button != Qt::LeftButton || dragging_) return;
  dragging_ = true;
  setCursor(Qt::PointingHandCursor);
  dragX_ = x;
  dragY_ = y;
  update();
}

void TPowitalneGlbForm::FormMouseMove(int x, int y) {
  if (!dragging_) return;
  // x and y are relative to the picture label at the window's origin. Example: grabbed at (50,40)
  // with the pointer now at (60,45), the window moves 10 right and 5 down.
  move(this->x() + x - dragX_, this->y() + y - dragY_);
  update();
}

void TPowitalneGlbForm::FormMouseUp() {
  // Releasing the button ends the dragging.
  dragging_ = false;
  unsetCursor();
}

void TPowitalneGlbForm::FormClose() {
  dragging_ = false;
  unsetCursor();
}

void TPowitalneGlbForm::closeEvent(QCloseEvent* e) {
  FormClose();
  QWidget::closeEvent(e);
}

bool TPowitalneGlbForm::eventFilter(QObject* watched, QEvent* e) {
  // Only the picture's press, move and release events are handled, and they are consumed; all
  // other events go to QWidget.
  if (watched == Image1) {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        FormMouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
        return true;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        FormMouseMove(m->position().toPoint().x(), m->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        FormMouseUp();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, e);
}
