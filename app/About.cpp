/*
 * The about window shows a picture, the program's name, a version line, the terms of use and the
 * maker's address. The constructor builds a fixed layout once, and every show runs FormShow, which
 * recentres the window, refills the terms box, rewrites the version line and resets label colours.
 * Clicks on the picture and on two labels reach eventFilter, which calls Label7Click or
 * Label3Click; both hand an address to the replaceable openUrl member. VersionInformationClass
 * builds the version text from a VersionClass, a file date and a locale.
 */
#include "app/About.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>

#include "app/Buildinfo.h"
#include "app/Pictures.h"
#include "app/Textedge.h"

namespace {

// Set as the window title both in the constructor and again in FormShow.
constexpr const char* kCaption = "Informacje o programie i warunkach licencji.";
// Adjacent literals are split right after each hex escape because a following letter such as 'c'
// or 'a' is itself a hex digit and would otherwise be read into the escape.
constexpr const char* kName =
    "Program do  odczytu pami\xEA"
    "ci fiskalnej i obs\xB3ugi EJ";

// The terms of use, one line each.
constexpr const char* kTerms[] = {
    "WARUNKI KORZYSTANIA Z PROGRAMU",
    "1. Program s\xB3u\xBFy do odczytu pami\xEA"
    "ci fiskalnej, kopii elektronicznej",
    "   i raport\xF3w urz\xB9"
    "dze\xF1 fiskalnych oraz do obs\xB3ugi archiwum kopii.",
    "2. Program nie zapisuje niczego w pami\xEA"
    "ci fiskalnej urz\xB9"
    "dzenia.",
    "3. Program mo\xBFna instalowa\xE6 na dowolnej liczbie komputer\xF3w",
    "   i wykonywa\xE6 jego kopie na w\xB3"
    "asny u\xBFytek.",
    "4. Dane odczytane z urz\xB9"
    "dzenia nale\xBF\xB9 do jego w\xB3"
    "a\x9C"
    "ciciela;",
    "   program nie przesy\xB3"
    "a ich nigdzie bez polecenia u\xBFytkownika.",
    "5. Wyniki odczytu nale\xBFy por\xF3wna\xE6 z wydrukiem urz\xB9"
    "dzenia przed",
    "   przekazaniem ich dalej.",
    "6. Program dostarczany jest w stanie, w jakim jest, bez gwarancji",
    "   przydatno\x9C"
    "ci do okre\x9Clonego celu.",
    "7. Autor nie odpowiada za szkody wynik\xB3"
    "e z u\xBFycia programu",
    "   niezgodnie z jego przeznaczeniem.",
    "8. Korzystanie z programu oznacza przyj\xEA"
    "cie powy\xBFszych warunk\xF3w.",
};

}  // namespace

// The date is the last-modified date of the running executable file, so the version line follows
// that file's date and not the build's.
VersionInformationClass::VersionInformationClass()
    : VersionInformationClass(
          VersionClass(),
          QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date(),
          QLocale::system()) {}

VersionInformationClass::VersionInformationClass(const VersionClass& version,
                                                 const QDate& fileDate, const QLocale& locale) {
  text_ = version.Text() + " z dnia " + app::Cp(locale.toString(fileDate, QLocale::ShortFormat)) +
          ".";
}

// openUrl defaults to the desktop handler; because it is a public member, a caller can replace it
// before any click to capture the address instead.
TLicencjaForm::TLicencjaForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      makerAddress(QString::fromUtf8(ODCZYT_MAKER_URL)),
      openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setObjectName("LicencjaForm");
  setWindowTitle(app::Qs(kCaption));
  // Every child below is placed with absolute coordinates inside this 520 by 470 area, so changing
  // the size means moving the children by hand.
  setFixedSize(520, 470);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 520, 150);
  Image1->setPixmap(ProgramPicture(QSize(520, 150)));
  Image1->setCursor(Qt::PointingHandCursor);
  // Clicks on the picture are taken in eventFilter, which treats them like clicks on the address
  // label.
  Image1->installEventFilter(this);

  Nazwa = new QLabel(app::Qs(kName), this);
  Nazwa->setObjectName("Nazwa");
  QFont f = Nazwa->font();
  f.setBold(true);
  f.setItalic(true);
  f.setPointSize(f.pointSize() + 2);
  Nazwa->setFont(f);
  // Only until the first show: FormShow clears every label's style sheet and takes the colour from
  // the palette.
  Nazwa->setStyleSheet("color: white;");
  Nazwa->setGeometry(12, 158, 496, 26);

  // Placeholder text; FormShow replaces it with the built version line at every show.
  Wersja = new QLabel(QStringLiteral("Wersja 1.01"), this);
  Wersja->setObjectName("Wersja");
  Wersja->setGeometry(12, 186, 496, 20);

  // The label shows the address itself; with an empty address it is blank and Label7Click does
  // nothing.
  Label7 = new QLabel(makerAddress, this);
  Label7->setObjectName("Label7");
  QFont lf = Label7->font();
  lf.setBold(true);
  lf.setItalic(true);
  lf.setUnderline(true);
  Label7->setFont(lf);
  Label7->setStyleSheet("color: red;");
  Label7->setCursor(Qt::PointingHandCursor);
  Label7->setGeometry(12, 208, 496, 20);
  Label7->installEventFilter(this);

  Informacje = new QPlainTextEdit(this);
  Informacje->setObjectName("Informacje");
  Informacje->setReadOnly(true);
  Informacje->setLineWrapMode(QPlainTextEdit::NoWrap);
  Informacje->setGeometry(12, 234, 496, 224);

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(12, 436, 300, 20);
  Label3 = new QLabel(QStringLiteral("Opis programu.pdf"), this);
  Label3->setObjectName("Label3");
  Label3->setGeometry(320, 436, 188, 20);
  // The label's text, trimmed of trailing blanks, is the name of the file Label3Click opens from
  // the executable's folder.
  Label3->installEventFilter(this);
}

void TLicencjaForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Running after the base handler means FormShow repeats on every show, including a window shown
  // again after being hidden.
  FormShow();
}

void TLicencjaForm::FormShow() {
  setWindowTitle(app::Qs(kCaption));
  if (QScreen* s = screen()) {
    const QSize screen = s->geometry().size();
    // Centred on the window's screen: on a 1920 by 1080 screen the 520 by 470 window moves to 700,
    // 305.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
  }
  // The terms, anew at every show.
  Informacje->clear();
  // Cleared first so repeated shows do not append the terms again.
  for (const char* line : kTerms) Informacje->appendPlainText(app::Qs(line));
  // Leaves the view on the first line of the terms.
  Informacje->moveCursor(QTextCursor::Start);

  Wersja->setText(app::Qs("Wersja: " + VersionInformationClass().Text()));

  const QColor text = palette().color(QPalette::ButtonText);
  // The style sheet must be cleared as well, since a style sheet colour overrides the palette
  // colour set just before it.
  for (QLabel* l : {Label7, Nazwa, Wersja, Label1, Label3}) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, text);
    l->setPalette(p);
    l->setStyleSheet(QString());
  }
  // At every show both labels get a single blank, are hidden and disabled, so Label3Click called
  // afterwards trims the blank, finds nothing and returns.
  for (QLabel* l : {Label1, Label3}) {
    l->setText(QStringLiteral(" "));
    l->hide();
    l->setEnabled(false);
  }
}

void TLicencjaForm::Label7Click() {
  if (makerAddress.isEmpty()) return;
  openUrl(QUrl(makerAddress));
}

void TLicencjaForm::Label3Click() {
  const QString name = Label3->text();
  qsizetype end = name.size();
  while (end > 0 && name[end - 1] == QLatin1Char(' ')) --end;
  if (end == 0) return;
  // The name is taken relative to the executable's folder, not to the working folder.
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name.left(end));
  openUrl(QUrl::fromLocalFile(path));
}

bool TLicencjaForm::eventFilter(QObject* watched, QEvent* e) {
  const bool click = e->type() == QEvent::MouseButtonRelease;
  const bool doubleClick = e->type() == QEvent::MouseButtonDblClick;
  // The address label reacts to a release or a double click, the picture only to a release;
  // returning true stops the event there.
  if ((watched == Label7 && (click || doubleClick)) || (watched == Image1 && click)) {
    Label7Click();
    return true;
  }
  if (watched == Label3 && click) {
    Label3Click();
    return true;
  }
  // Events of other objects, or of other types, go on unchanged.
  return QWidget::eventFilter(watched, e);
}
