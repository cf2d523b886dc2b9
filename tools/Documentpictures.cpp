/*
 * Draws each sample document as a small printout picture built from its own texts. PrintoutLines
 * turns one example into 34-column text lines: a fixed seller header, then either goods lines with
 * their totals (receipt, invoice) or one line per filled amount row with the totals (daily
 * reports), then the time, control number and unique number. Justified and Centred do all the
 * padding against kColumns. DrawExamplePrintout then measures those lines in a fixed-pitch font
 * and paints them onto a pale pixmap with a border and a torn lower edge.
 */
#include "tools/Documentpictures.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "device/Polish.h"
#include "tools/Documentrequest.h"

namespace {

// Printed line width in characters; Justified and Centred pad against it, and the pixmap is as
// wide as this many 'M' characters plus its margins.
constexpr int kColumns = 34;

// A null text becomes an empty string, so a missing example field prints as nothing.
QString Wide(const char* cp1250) {
  return QString::fromStdU16String(Cp1250ToUtf16(cp1250 != nullptr ? cp1250 : ""));
}

// Text at the left and a value at the right of one printed line.
QString Justified(const QString& left, const QString& right) {
  // The gap never drops below one blank, so left and right never touch; an over-long pair runs
  // past 34 columns. Example: "SUMA PLN" (8) and "12,30" (5) give a gap of 34 - 8 - 5 = 21.
  const int gap = kColumns - static_cast<int>(left.size()) - static_cast<int>(right.size());
  return left + QString(gap > 1 ? gap : 1, QLatin1Char(' ')) + right;
}

QString Centred(const QString& text) {
  // Half the spare room, rounded down; a text of 34 or more characters gets no padding. Example:
  // 21 characters give (34 - 21) / 2 = 6 blanks.
  const int pad = (kColumns - static_cast<int>(text.size())) / 2;
  return QString(pad > 0 ? pad : 0, QLatin1Char(' ')) + text;
}

QStringList PrintoutLines(const doccheck::DocumentExampleType& r) {
  using namespace doccheck;
  QStringList lines;
  const QString rule(kColumns, QLatin1Char('-'));
  lines << Centred("SPRZEDAWCA SP. Z O.O.") << Centred("ul. Przyk\u0142adowa 1, Warszawa")
        << Centred("NIP 000-000-00-00") << rule;
  // Receipts and invoices list the goods; both report types take the other branch.
  if (r.type == kReceipt || r.type == kInvoice) {
    lines << Wide(r.date);
    lines << Centred(r.type == kReceipt ? "PARAGON FISKALNY" : "FAKTURA VAT") << rule;
    for (int i = 0; i < r.itemCount; ++i)
      lines << Justified(Wide(r.items[i][0]), "1 x ... " + Wide(r.items[i][1]));
    lines << rule;
    // The SUMA PTU line appears only when the example has one.
    if (r.sumaPtu[0] != '\0') lines << Justified("SUMA PTU", Wide(r.sumaPtu));
    lines << Justified(r.type == kReceipt ? "SUMA PLN" : "WARTO\u015A\u0106 BRUTTO", Wide(r.total));
  } else {
    lines << Justified(Wide(r.date), "Nr " + Wide(r.reportNumber));
    lines << Centred("RAPORT FISKALNY DOBOWY") << Justified("Nr dok.", Wide(r.documentNumber))
          << rule;
    const char* letters = "ABCDEFG";
    for (int i = 0; i < r.itemCount; ++i) {
      const char* amount = r.items[i][1];
      // Rows with an empty amount are left off the picture entirely.
      if (amount[0] == '\0') continue;
      // Rows 0..6 get PTU A..G, and rows 7..13 of a report with invoices get the same letters plus
      // "FV". Any other row is ZWOLN. Example: row 9 of type 4 gives "PTU CFV", while row 9 of
      // type 3 gives "ZWOLN.".
      QString label = i < 7 ? QString("PTU ") + letters[i]
                      : i < 14 && r.type == kDailyReportWithInvoices
                          ? QString("PTU ") + letters[i - 7] + "FV"
                          : QString("ZWOLN.");
      lines << Justified("SPRZED. OPODATK. " + label, Wide(amount));
    }
    lines << rule << Justified("\u0141\u0104CZNA NALE\u017BNO\u015A\u0106", Wide(r.total))
          << Justified("ILO\u015A\u0106 PARAGON\u00D3W", Wide(r.receiptCount));
  }
  // An empty left part pushes the time to the right edge.
  lines << rule << Justified("", Wide(r.time));
  const QString control = Wide(r.controlNumber);
  // The control number is split after 20 characters into two centred lines. A shorter number
  // leaves the second line blank.
  lines << Centred(control.left(20)) << Centred(control.mid(20));
  lines << Centred(Wide(r.uniqueNumber));
  return lines;
}

}  // namespace

QPixmap DrawExamplePrintout(const doccheck::DocumentExampleType& row) {
  const QStringList lines = PrintoutLines(row);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(7);
  const QFontMetrics fm(font);
  const int margin = 10;
  const int lineHeight = fm.lineSpacing();
  const int width = fm.horizontalAdvance(QString(kColumns, QLatin1Char('M'))) + 2 * margin;
  // The extra 12 pixels leave room for the torn edge below the last line.
  const int height = lineHeight * static_cast<int>(lines.size()) + 2 * margin + 12;

  QPixmap pm(width, height);
  pm.fill(QColor(252, 251, 246));
  QPainter p(&pm);
  p.setPen(QColor(180, 180, 170));
  p.drawRect(0, 0, width - 1, height - 1);
  // The torn edge at the foot of the paper.
  for (int x = 0; x < width; x += 8) {
    p.drawLine(x, height - 6, x + 4, height - 2);
    p.drawLine(x + 4, height - 2, x + 8, height - 6);
  }
  p.setFont(font);
  p.setPen(QColor(40, 40, 60));
  // drawText places text by its baseline, so the first line starts one ascent below the margin.
  int y = margin + fm.ascent();
  for (const QString& l : lines) {
    p.drawText(margin, y, l);
    y += lineHeight;
  }
  return pm;
}
