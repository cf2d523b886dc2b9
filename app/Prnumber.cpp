#include "app/Prnumber.h"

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
  const int v = text.toInt(&ok, 10);
  if (!ok) return false;
  *value = v;
  return true;
}

}  // namespace

TPR_number::TPR_number(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setObjectName("PR_number");
  setWindowTitle(app::Qs(app::text::kFormPR));
  resize(330, 150);
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  Label1 = new QLabel(app::Qs(app::text::kPR1), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(10, 12, 220, 20);
  Edit1 = new QLineEdit("0", this);
  Edit1->setObjectName("Edit1");
  Edit1->setValidator(digits);
  Edit1->setGeometry(240, 10, 80, 24);
  Label2 = new QLabel(app::Qs(app::text::kPR2), this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(10, 48, 220, 20);
  Edit2 = new QLineEdit("0", this);
  Edit2->setObjectName("Edit2");
  Edit2->setValidator(digits);
  Edit2->setGeometry(240, 46, 80, 24);
  Button1 = new QPushButton("GENERUJ", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(40, 100, 110, 30);
  Button2 = new QPushButton("ANULUJ", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(180, 100, 110, 30);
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
  ReportNumbersEntered = true;
  if (TakroForm != nullptr) TakroForm->OdczytRO->click();
}

void TPR_number::Button2Click() { close(); }

void TPR_number::FormShow() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QSize s = screen->size();
  move((s.width() - width()) / 2, (s.height() - height()) / 2);
}

void TPR_number::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}
