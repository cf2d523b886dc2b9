// The window's font and font colour, chosen by the user and written to the
// settings file.
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <utility>
#include <vector>

#include "app/Resultlist.h"
#include "app/Settings.h"
#include "app/Takro_main.h"

namespace app::settings {

// Opens the user-scope INI settings for the names given; the caller owns the object, whose
// destructor writes pending values.
std::unique_ptr<QSettings> Open() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "odczyt",
                                     "odczyt");
}

// Red in the low byte, green in the next, blue in the third: red 255, green 128, blue 0 give 255 |
// 32768 = 33023.
int ColourNumber(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace app::settings

// One bit per style: bold 1, italic 2, underline 4, strike-out 8, so a bold italic font gives 3.
int FontStyleToInt(const QFont& font) {
  return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
         (font.strikeOut() ? 8 : 0);
}

void SaveSettings(QWidget* window, const QFont* font) {
  namespace s = app::settings;
  std::unique_ptr<QSettings> settings = s::Open();
  // A read-only settings file leaves everything unwritten, the log choice included.
  if (!settings->isWritable()) return;
  settings->beginGroup(s::kGroup);
  if (auto* log = window ? window->findChild<QCheckBox*>("TworzenieLogow") : nullptr) {
    settings->setValue(s::kComLog, log->isChecked() ? 1 : 0);
  }
  if (font) {
    const QColor colour =
        window ? window->palette().color(QPalette::WindowText) : QColor(Qt::black);
    settings->setValue(s::kFontColor, s::ColourNumber(colour));
    settings->setValue(s::kFontStyle, FontStyleToInt(*font));
    settings->setValue(s::kFontSize, font->pointSize());
    settings->setValue(s::kFontName, font->family());
  }
  settings->endGroup();
  settings->sync();
}

void TTakroForm::Fonty1Click() {
  QFontDialog dialog(font(), this);
  dialog.setObjectName("FontDialog1");
  if (dialog.exec() != QDialog::Accepted) return;
  // The list and the entry fields keep their own fonts.
  std::vector<std::pair<QWidget*, QFont>> own;
  for (QWidget* w :
       std::initializer_list<QWidget*>{ListBox, BeginDat, EndDat, Paragon, Zapis1, Zapis2, Zapis1RD,
                                       Zapis2RD, PozName, VATvalue}) {
    own.emplace_back(w, w->font());
  }
  setFont(dialog.selectedFont());
  for (auto& [w, f] : own) {
    // Marking every property resolved makes the kept font count as set on the widget itself, so it
    // does not inherit the new window font.
    f.setResolveMask(QFont::AllPropertiesResolved);
    w->setFont(f);
  }
  const QFont chosen = font();
  SaveSettings(this, &chosen);
}

void TTakroForm::Color1Click() {
  QColorDialog dialog(palette().color(QPalette::WindowText), this);
  dialog.setObjectName("ColorDialog1");
  if (dialog.exec() != QDialog::Accepted) return;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, dialog.selectedColor());
  // The current font is passed too, since SaveSettings writes the colour only when it gets a font.
  setPalette(p);
  const QFont current = font();
  SaveSettings(this, &current);
}
