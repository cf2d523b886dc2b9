/*
 * Dialog asking for the first and last daily-report numbers. Both edits accept digits only.
 * GENERUJ parses both numbers into ReportNumberFirst and ReportNumberLast, closes the dialog,
 * raises ReportNumbersEntered and clicks the main window's OdczytRO button so the dispatch runs
 * again, while ANULUJ only closes. Each show centres the dialog on its screen.
 */
#include "app/Prnumber.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "app/Forms.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "jobs/Fiscalbiblio.h"
#include "platform/Prompt.h"

bool ReportNumbersEntered = false;

namespace {

const char* const kNumberMissing =
    "Wpisz pocz\xB9tkowy i ko\xF1"
    "cowy numer raportu dobowego.";

// A whole number in 32 bits, digits only; false for anything else (an empty
// field included).
bool StrictNumber(const QString& text, std::int32_t* value) {
  bool ok = false;
  // toInt fails on empty text and on numbers beyond int's range, so both return false and leave
  // *value untouched.
  const int v = text.toInt(&ok, 10);
  if (!ok) return false;
  *value = v;
  return true;
}

}  // namespace

TPR_number::TPR_number(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setObjectName("PR_number");
  setWindowTitle(app::Qs(app::text::kFormPR));
  // One validator, owned by the dialog, serves both edits; it accepts an empty field, which
  // Button1Click must still reject.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  Label1 = new QLabel(app::Qs(app::text::kPR1), this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit("0", this);
  Edit1->setObjectName("Edit1");
  Edit1->setValidator(digits);
  Edit1->setFixedWidth(80);
  Label2 = new QLabel(app::Qs(app::text::kPR2), this);
  Label2->setObjectName("Label2");
  Edit2 = new QLineEdit("0", this);
  Edit2->setObjectName("Edit2");
  Edit2->setValidator(digits);
  Edit2->setFixedWidth(80);
  Button1 = new QPushButton("GENERUJ", this);
  Button1->setObjectName("Button1");
  Button1->setMinimumSize(110, 30);
  Button2 = new QPushButton("ANULUJ", this);
  Button2->setObjectName("Button2");
  Button2->setMinimumSize(110, 30);

  // Each number beside its caption, the two buttons under them; the dialog
  // is as large as its texts need, and never smaller than designed.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 10, 10, 16);
  grid->setVerticalSpacing(12);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit2, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addSpacing(30);
  buttons->addWidget(Button2);
  buttons->addStretch(1);
  grid->setRowStretch(2, 1);
  grid->addLayout(buttons, 3, 0, 1, 2);
  // Starts at the layout's preferred size, but at least 330 by 150.
  resize(sizeHint().expandedTo(QSize(330, 150)));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TPR_number::Button1Click() {
  std::int32_t first = 0;
  std::int32_t last = 0;
  if (!StrictNumber(Edit1->text(), &first) || !StrictNumber(Edit2->text(), &last)) {
    // The numbers, the flag and the dialog stay as they were.
    platform::Prompt().Message(kNumberMissing, app::text::kFormPR);
    return;
  }
  ReportNumberFirst = first;
  ReportNumberLast = last;
  close();
  // The flag is raised before the click so the dispatch that click starts sees a report by
  // numbers; without a main window the numbers are stored and nothing runs.
  ReportNumbersEntered = true;
  if (TakroForm != nullptr) TakroForm->OdczytRO->click();
}

void TPR_number::Button2Click() { close(); }

void TPR_number::FormShow() {
  // Before the dialog has a screen, the primary one is used; with no screen at all the dialog
  // keeps its place.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QSize s = screen->size();
  // E.g. a 1920x1080 screen and a 330x150 dialog give 795, 465.
  move((s.width() - width()) / 2, (s.height() - height()) / 2);
}

void TPR_number::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}
