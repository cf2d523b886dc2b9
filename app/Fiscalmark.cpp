/*
 * Holds the nineteen sizes of the fiscal mark, picks one for a text height, draws the mark as
 * vector paths and creates one hidden picture control per size. Each control is named after its
 * table entry, fixed at its width and height, and paints itself through DrawFiscalMark, which
 * scales a 100 by 60 design into any rectangle.
 */
#include "app/Fiscalmark.h"

#include <QPainter>
#include <QPainterPath>

// Ordered by rising height, which FiscalMarkForHeight needs so that the last lower entry is the
// tallest one below.
const FiscalMarkSize kFiscalMarks[kFiscalMarkSizes] = {
    {"PL_03", 48, 29},   {"PL_04", 60, 36},   {"PL_05", 75, 45},   {"PL_06", 89, 53},
    {"PL_07", 104, 62},  {"PL_08", 119, 71},  {"PL_09", 134, 80},  {"PL_10", 147, 88},
    {"PL_11", 166, 99},  {"PL_12", 179, 107}, {"PL_13", 194, 116}, {"PL_14", 205, 125},
    {"PL_15", 226, 135}, {"PL_16", 240, 143}, {"PL_17", 255, 152}, {"PL_18", 267, 159},
    {"PL_19", 283, 169}, {"PL_20", 293, 179}, {"PL_21", 306, 187},
};

// Example: h = 100 matches nothing; lower last moves at 99 (PL_11), since 107 and later are
// higher, so PL_11 is returned. h = 20 gives null.
const FiscalMarkSize* FiscalMarkForHeight(int h) {
  const FiscalMarkSize* lower = nullptr;
  for (const FiscalMarkSize& s : kFiscalMarks) {
    if (s.height == h) return &s;
    if (s.height < h) lower = &s;
  }
  return lower;
}

void DrawFiscalMark(QPainter& p, const QRect& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(r, Qt::white);
  // Drawn on a 100 x 60 grid, scaled to the rectangle.
  p.translate(r.x(), r.y());
  p.scale(r.width() / 100.0, r.height() / 60.0);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);

  // A thin frame around both letters.
  QPainterPath frame;
  frame.addRoundedRect(QRectF(2, 2, 96, 56), 8, 8);
  // Added to the same path, so under the default odd-even fill the inner rectangle stays unfilled
  // and only a ring 3 units wide is black.
  frame.addRoundedRect(QRectF(5, 5, 90, 50), 6, 6);
  p.drawPath(frame);

  // P: a slanted stem and a round bowl with its counter cut out.
  QPainterPath letterP;
  letterP.moveTo(16, 50);
  letterP.lineTo(24, 10);
  letterP.lineTo(38, 10);
  letterP.cubicTo(52, 10, 54, 32, 36, 32);
  letterP.lineTo(29, 32);
  letterP.lineTo(25.5, 50);
  letterP.closeSubpath();
  letterP.moveTo(31, 17);
  letterP.lineTo(30, 25);
  letterP.lineTo(36, 25);
  letterP.cubicTo(43, 25, 43, 17, 37, 17);
  letterP.closeSubpath();
  p.drawPath(letterP);

  // L: a slanted stem and a foot.
  QPainterPath letterL;
  letterL.moveTo(56, 10);
  letterL.lineTo(65.5, 10);
  letterL.lineTo(59.5, 42);
  letterL.lineTo(84, 42);
  letterL.lineTo(82.5, 50);
  letterL.lineTo(48, 50);
  letterL.closeSubpath();
  p.drawPath(letterL);
  p.restore();
}

FiscalMarkPicture::FiscalMarkPicture(const FiscalMarkSize& size, QWidget* parent)
    : QWidget(parent) {
  setObjectName(size.name);
  setFixedSize(size.width, size.height);
  hide();
}

void FiscalMarkPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawFiscalMark(p, rect());
}

void CreateFiscalMarkPictures(QWidget* parent) {
  for (const FiscalMarkSize& s : kFiscalMarks) new FiscalMarkPicture(s, parent);
}
