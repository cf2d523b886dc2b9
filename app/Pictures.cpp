/*
 * Paints the program picture at any requested size, placing every shape at fractions of the width
 * and height. Layers go bottom to top: a gradient ground, a rounded device body with slot and
 * lamp, a receipt with a toothed top and ragged printed lines, then two lines of text.
 */
#include "app/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/Textedge.h"

QPixmap ProgramPicture(QSize size) {
  QPixmap pm(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = size.width();
  const int h = size.height();
  QLinearGradient ground(0, 0, 0, h);
  ground.setColorAt(0, QColor(24, 28, 40));
  ground.setColorAt(1, QColor(0, 0, 0));
  // The gradient covers the whole pixmap, since a new QPixmap starts with undefined pixels.
  p.fillRect(pm.rect(), ground);

  // The device: a dark body with a paper slot.
  const QRectF body(w * 0.08, h * 0.55, w * 0.34, h * 0.30);
  p.setPen(QPen(QColor(120, 130, 150), 2));
  p.setBrush(QColor(45, 50, 64));
  p.drawRoundedRect(body, 8, 8);
  p.setBrush(QColor(10, 10, 14));
  p.drawRect(QRectF(body.left() + body.width() * 0.15, body.top() + 6, body.width() * 0.7, 5));
  p.setBrush(QColor(90, 200, 120));
  p.drawEllipse(QPointF(body.right() - 14, body.bottom() - 14), 4, 4);

  // The receipt, with a torn top edge and printed lines.
  const qreal left = body.left() + body.width() * 0.2;
  const qreal right = body.left() + body.width() * 0.8;
  const qreal top = h * 0.10;
  QPainterPath paper;
  paper.moveTo(left, body.top() + 8);
  paper.lineTo(left, top);
  const int teeth = 8;
  for (int i = 1; i <= teeth; ++i) {
    const qreal x = left + (right - left) * i / teeth;
    // Tooth middles sit alternately 5 px below and above the top. At w = 400 the receipt is about
    // 81.6 px wide, so each of the 8 teeth spans about 10.2 px.
    paper.lineTo(x - (right - left) / teeth / 2, top + ((i % 2) ? 5 : -5));
    paper.lineTo(x, top);
  }
  paper.lineTo(right, body.top() + 8);
  paper.closeSubpath();
  p.setPen(QPen(QColor(200, 200, 190), 1));
  p.setBrush(QColor(250, 250, 242));
  p.drawPath(paper);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  for (qreal y = top + 14; y < body.top() - 4; y += 9) {
    // Lines whose whole-number y is a multiple of 3 end 14 px further right, giving uneven
    // lengths.
    const qreal end = (static_cast<int>(y) % 3 == 0) ? right - 8 : right - 22;
    p.drawLine(QPointF(left + 8, y), QPointF(end, y));
  }

  // The name.
  QFont f = p.font();
  f.setBold(true);
  // The floor keeps the name readable on small pictures: h = 48 gives 8, which is raised to 12.
  f.setPixelSize(qMax(12, h / 6));
  p.setFont(f);
  p.setPen(QColor(235, 235, 235));
  p.drawText(QRectF(w * 0.46, h * 0.20, w * 0.52, h * 0.35), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("odczyt"));
  f.setBold(false);
  f.setPixelSize(qMax(9, h / 14));
  p.setFont(f);
  p.setPen(QColor(170, 180, 200));
  p.drawText(QRectF(w * 0.46, h * 0.50, w * 0.52, h * 0.35),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             app::Qs("pami\xEA\xE6 fiskalna\nkopia elektroniczna"));
  return pm;
}
