// The wait notice "Proszę czekać...": a small borderless window that places
// itself centred across the screen, a quarter of the free height from the top.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;

// Where the notice of that size goes on a screen of that size.
QPoint WaitFormPlace(QSize screen, QSize window);

class TWaitForm : public QWidget {
 public:
  explicit TWaitForm(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormShow();

  QLabel* Image1;
  QLabel* Label1;
};
