// The fiscal mark: the letters P and L, stylised, in black on white, drawn
// into settlement reports where their printout carries the mark. Nineteen
// hidden picture controls of the main window, PL_03 to PL_21, hold it at the
// sizes the print chooses from by text height.
#pragma once

#include <QWidget>

class QPainter;
class QRect;

struct FiscalMarkSize {
  const char* name;
  int width;
  int height;
};

inline constexpr int kFiscalMarkSizes = 19;
extern const FiscalMarkSize kFiscalMarks[kFiscalMarkSizes];

// The size for text of height h: the one of height h; when no size has that
// height (the fonts of this system measure differently from the printer the
// sizes were made for), the tallest one lower than h, so the mark never
// reaches into the next line. Null below the smallest.
const FiscalMarkSize* FiscalMarkForHeight(int h);

// Draws the mark filling the rectangle.
void DrawFiscalMark(QPainter& p, const QRect& r);

// A hidden picture control showing the mark at one size.
class FiscalMarkPicture : public QWidget {
 public:
  FiscalMarkPicture(const FiscalMarkSize& size, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// Creates the nineteen hidden controls on the parent.
void CreateFiscalMarkPictures(QWidget* parent);
