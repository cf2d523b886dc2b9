// Printing the result list: the whole report with its page header, columns
// and fiscal mark, the whole list or its selected run with a plainer layout,
// the page estimate of the refresh timer, the printer choice and the print
// font size.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "app/Fiscalmark.h"
#include "app/Forms.h"
#include "app/Listrows.h"
#include "app/Outputtexts.h"
#include "app/Printlayout.h"
#include "app/Resultlist.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "app/Waitform.h"
#include "device/Reportstate.h"
#include "platform/Prompt.h"

using app::Qs;
namespace text = app::text;

namespace {

constexpr int kResolution = 600;
constexpr int kReportLeft = 400;
constexpr int kListLeft = 500;
constexpr int kRight = 0;
constexpr int kTop = 100;
constexpr int kBottom = 100;

// One layout pass: the measurements of the print font on the printer and the
// layout they give.
struct PrintPass {
  PrintPass(int left, int widest, int lines, bool columns) {
    metrics.left = left;
    metrics.right = kRight;
    metrics.top = kTop;
    metrics.bottom = kBottom;
    metrics.widest = widest;
    metrics.lines = lines;
    metrics.columns = columns;
  }
  app::PrintMetrics metrics;
  app::PrintLayout layout;
};

void Measure(QPrinter& printer, const QFont& font, PrintPass& pass) {
  const QFontMetrics fm(font, &printer);
  pass.metrics.textHeight = fm.height();
  pass.metrics.textWidth = fm.horizontalAdvance(QLatin1Char('A'));
  pass.metrics.pageWidth = printer.width();
  pass.metrics.pageHeight = printer.height();
  pass.layout = app::ComputePrintLayout(pass.metrics);
}

// Measures, and while a column is wider than the page asks whether to fit the
// font and fits it. False when the user refuses or no smaller size fits.
bool MeasureAndFit(QPrinter& printer, QFont& font, const char* caption, PrintPass& pass) {
  for (;;) {
    Measure(printer, font, pass);
    if (pass.layout.fits) return true;
    if (!platform::Prompt().Question(text::kLineTooWide, caption)) {
      platform::Prompt().Message(text::kCannotGoOn, caption);
      return false;
    }
    const int size = app::FitFontSize(pass.layout.printWidth, pass.metrics.widest);
    // A size that does not shrink the font would ask the same question again
    // for ever.
    if (size < 1 || size >= font.pointSize()) {
      platform::Prompt().Message(text::kCannotGoOn, caption);
      return false;
    }
    font.setPointSize(size);
  }
}

// Where printed text of this font starts: its top at y.
void DrawTextAt(QPainter& p, int x, int y, const QString& s) {
  p.drawText(x, y + p.fontMetrics().ascent(), s);
}

bool Contains(const std::string& line, const char* word) {
  return line.find(word) != std::string::npos;
}

// Prints lines first..last in pages of columns; withMark applies the
// settlement report's fiscal-mark rules.
void PrintPages(QPainter& p, QPrinter& printer, app::ListRows& rows, int first, int last,
                const PrintPass& pass, const QString& caption, bool withMark) {
  const app::PrintLayout& l = pass.layout;
  const int left = pass.metrics.left;
  const int top = pass.metrics.top;
  const int w = pass.metrics.textWidth;
  const int h = pass.metrics.textHeight;
  const int end = std::min(last + 1, rows.Count());
  int page = 1;
  int i = first;
  while (i < end) {
    QFont f = p.font();
    const int s = f.pointSize();
    f.setPointSize(app::HeaderFontSize(s));
    p.setFont(f);
    char number[48];
    std::snprintf(number, sizeof number, text::kPageOf, page, l.pages);
    DrawTextAt(p, left, top, caption + ' ' + QString::fromLatin1(number));
    f.setPointSize(s);
    p.setFont(f);

    for (int c = 0; c < l.columns && i < end; ++c) {
      for (int r = 2; r < l.rows && i < end; ++r) {
        std::string line = rows.Row(i++);
        const int x = c * l.columnWidth + left;
        const int y = r * l.linePitch + top;
        if (withMark && Contains(line, text::kSettlementHeading)) SettlementPrintSeen = 1;
        const bool mark = withMark && SettlementPrintSeen != 0 && app::IsFiscalMarkLine(line);
        if (mark) line.replace(9, 4, "    ");
        DrawTextAt(p, x, y, Qs(line));
        if (mark) {
          if (const FiscalMarkSize* m = FiscalMarkForHeight(h)) {
            DrawFiscalMark(p, QRect(x + 11 * w, y, m->width, m->height));
          }
        }
      }
    }
    if (i < end) {
      printer.newPage();
      ++page;
    }
  }
}

// Starts the document; without a printer in the system the output is a PDF
// file, asked for here when none was chosen. False when cancelled or the
// printer cannot start (reason in *reason).
bool BeginDocument(QWidget* parent, QPrinter& printer, QPainter& p, bool* askedFile,
                   QString* reason) {
  *askedFile = false;
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
    const QString name =
        QFileDialog::getSaveFileName(parent, Qs(text::kPdfTitle), QString(), Qs(text::kPdfFilter));
    if (name.isEmpty()) return false;
    printer.setOutputFileName(name.endsWith(".pdf", Qt::CaseInsensitive) ? name : name + ".pdf");
    *askedFile = true;
  }
  if (!p.begin(&printer)) {
    *reason =
        Qs(text::kCannotStartPrint) +
        (printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
    if (*askedFile) printer.setOutputFileName(QString());
    return false;
  }
  return true;
}

}  // namespace

QPrinter& TTakroForm::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The margins, the font fitting and the fiscal-mark sizes are printer
    // pixels of a 600 dpi page.
    printer_->setResolution(kResolution);
  }
  return *printer_;
}

void TTakroForm::ConnectOutputActions() {
  auto on = [this](const char* name, void (TTakroForm::*handler)()) {
    if (auto* a = findChild<QAction*>(name)) connect(a, &QAction::triggered, this, handler);
  };
  on("Drukuj1", &TTakroForm::DrukujClick);
  on("Wybierzdrukark1", &TTakroForm::Wybierzdrukark1Click);
  on("Zapisz1", &TTakroForm::ZapiszClick);
  on("Wczytaj1", &TTakroForm::Wczytaj1Click);
  on("Fonty1", &TTakroForm::Fonty1Click);
  on("Color1", &TTakroForm::Color1Click);
  on("Drukuj_calosc", &TTakroForm::Drukuj_caloscClick);
  on("Drukuj_select", &TTakroForm::Drukuj_selectClick);
  if (auto* a = findChild<QAction*>("Kopiujdoschowka1")) {
    connect(a, &QAction::triggered, this, [this] { CopyToClipboard(1); });
  }
  if (auto* a = findChild<QAction*>("Kopiujfragmentdoschowka1")) {
    connect(a, &QAction::triggered, this, [this] { CopyToClipboard(2); });
  }
  connect(Katalog, &QPushButton::clicked, this, [this] { KatalogClick(); });
  connect(FontSizeBox, &QComboBox::currentTextChanged, this, [this] { FontSizeBoxChange(); });
}

void TTakroForm::MeasurePrint() {
  measuringPass_ = true;
  DrukujClick();
  measuringPass_ = false;
}

void TTakroForm::DrukujClick() {
  const bool measuring = measuringPass_;
  app::ListRows& rows = Rows();
  const int n = rows.Count();
  if (!measuring && n < 2) {
    platform::Prompt().Message(text::kBufferEmpty, text::kPrintCaption);
    return;
  }
  QPrinter& printer = Printer();
  const int h = QFontMetrics(printFont_, &printer).height();
  if (!printer.isValid() || (measuring && h < 2)) {
    printerAvailable_ = false;
    IloscStron->setText("????");
    IloscKolumn->setText("????");
    return;
  }

  // A running job owns the record: its widest line is read once it ends.
  if (!Job().busy) widestSeen_ = Job().widestLine;
  PrintPass pass(kReportLeft, widestSeen_, n, DRKolumn->isChecked());
  if (measuring) {
    Measure(printer, printFont_, pass);
    const int pages = pass.layout.pages;
    IloscStron->setText(pages < 0 ? QStringLiteral("????") : QString::number(pages));
    IloscKolumn->setText(QString::number(pass.layout.columns));
    return;
  }
  if (!MeasureAndFit(printer, printFont_, text::kPrintCaption, pass)) return;
  if (pass.layout.pages < 0) {
    // No line can be placed: no column width, no line height or no rows.
    platform::Prompt().Message(text::kCannotGoOn, text::kPrintCaption);
    return;
  }

  const QString caption = WydrukL->text();
  printer.setDocName(caption.contains(Qs(text::kSettlementWord))
                         ? Qs(text::kSettlementTitle) + ENumerPF->text()
                         : Qs(text::kPeriodTitle));
  QPainter p;
  bool askedFile = false;
  QString reason;
  if (WaitForm) WaitForm->show();
  if (BeginDocument(this, printer, p, &askedFile, &reason)) {
    p.setFont(printFont_);
    p.setPen(Qt::black);
    PrintPages(p, printer, rows, 0, n - 1, pass, caption, true);
    p.end();
    if (askedFile) printer.setOutputFileName(QString());
  } else if (!reason.isEmpty()) {
    platform::Prompt().Message(app::Cp(reason), text::kPrintCaption, platform::MessageKind::Error);
  }
  if (WaitForm) WaitForm->close();
}

void TTakroForm::PrintListBox(int mode) {
  app::ListRows& rows = Rows();
  const int n = rows.Count();
  int first = 0;
  int last = n - 1;
  int widest = 0;
  if (mode == 2) {
    rows.SelectedRun(&first, &last);
    // A selection without a run (first at the end of the list) has nothing
    // to print either.
    if (!rows.AnySelected() || first >= n) {
      Message(text::kNothingSelectedPrint);
      return;
    }
    last = std::min(last, n - 1);
    for (int i = first; i <= last; ++i) widest = std::max(widest, int(rows.Row(i).size()));
  } else {
    if (last < 1) {
      Message(text::kNothingToPrint);
      return;
    }
    for (int i = 0; i < std::min(101, last); ++i)
      widest = std::max(widest, int(rows.Row(i).size()));
  }
  widest = std::max(widest, 10);

  QPrinter& printer = Printer();
  if (!printer.isValid()) printerAvailable_ = false;
  if (!printerAvailable_) {
    Message(text::kNoPrinterDefined);
    return;
  }
  PrintPass pass(kListLeft, widest, last - first + 1, true);
  if (!MeasureAndFit(printer, printFont_, text::kMainCaption, pass)) return;
  if (pass.layout.pages < 0) {
    Message(text::kCannotGoOn);
    return;
  }

  printer.setDocName(Qs(text::kListJobTitle));
  QPainter p;
  bool askedFile = false;
  QString reason;
  if (!BeginDocument(this, printer, p, &askedFile, &reason)) {
    if (!reason.isEmpty()) Message(text::kPrintFailed);
    return;
  }
  p.setFont(printFont_);
  p.setPen(Qt::black);
  PrintPages(p, printer, rows, first, last, pass, WydrukL->text(), false);
  p.end();
  if (askedFile) printer.setOutputFileName(QString());
}

void TTakroForm::Wybierzdrukark1Click() {
  if (!printerAvailable_) {
    Message(text::kNoPrinterInSystem);
    return;
  }
  QPrintDialog dialog(&Printer(), this);
  dialog.setObjectName("PrinterSetupDialog1");
  const bool chosen = dialog.exec() == QDialog::Accepted;
  platform::Prompt().Message(chosen ? text::kPrinterChanged : text::kPrinterNotChosen,
                             text::kPrintCaption);
}

void TTakroForm::FontSizeBoxChange() {
  bool ok = false;
  const int size = FontSizeBox->currentText().trimmed().toInt(&ok);
  // While the user is typing, a text that is no size keeps the size.
  if (ok && size > 0) printFont_.setPointSize(size);
}
