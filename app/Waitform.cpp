/*
 * Builds the frameless, always-on-top wait notice: a painted 297×135 panel with a bold white label
 * over it. The notice places itself on its screen each time it is shown. WaitFormPlace holds the
 * placement arithmetic, which the welcome window also uses.
 */
#include "app/Waitform.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "app/Textedge.h"
#include "app/Texts.h"

QPoint WaitFormPlace(QSize screen, QSize window) {
  // Example: a 1920×1080 screen and a 297×135 window give x = 1623/2 = 811 and y = 945/4 = 236,
  // using integer division.
  return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 4);
}

namespace {

// The notice's picture: a dark panel with a light frame.
QPixmap WaitPicture(QSize size) {
  QPixmap pm(size);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(30, 60, 110));
  g.setColorAt(1, QColor(10, 20, 45));
  p.fillRect(pm.rect(), g);
  p.setPen(QPen(QColor(200, 210, 230), 2));
  // Pulling the rectangle in keeps the 2-pixel pen from being clipped at the pixmap's edges.
  p.drawRect(pm.rect().adjusted(1, 1, -2, -2));
  return pm;
}

}  // namespace

TWaitForm::TWaitForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("WaitForm");
  setWindowTitle("WaitForm");
  setFixedSize(297, 135);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 297, 135);
  Image1->setPixmap(WaitPicture(QSize(297, 135)));
  // Created after the picture, so this label lies above it; both cover the whole window.
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setText(app::Qs(app::text::kWaitText));
  QFont f = Label1->font();
  f.setBold(true);
  f.setPointSize(12);
  Label1->setFont(f);
  Label1->setStyleSheet("color: white;");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(0, 0, 297, 135);
}

void TWaitForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TWaitForm::FormShow() {
  QScreen* s = screen();
  // Without a screen the window stays where it is.
  if (s == nullptr) return;
  move(WaitFormPlace(s->geometry().size(), size()));
}
