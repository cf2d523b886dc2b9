// The per-user settings file and the names of its values, all in the group
// "kolvar". The program writes them when the user changes the main window's
// font or font colour and never reads them back: every start shows the
// window's design font.
#pragma once

#include <QColor>
#include <QFont>
#include <memory>

class QSettings;
class QWidget;

namespace app::settings {

inline constexpr const char* kGroup = "kolvar";
inline constexpr const char* kComLog = "iComLog";
inline constexpr const char* kFontColor = "fontColor";
inline constexpr const char* kFontStyle = "fontStyle";
inline constexpr const char* kFontSize = "fontSize";
inline constexpr const char* kFontName = "fontName";

// The per-user settings file (an INI file in the user's configuration
// folder, "odczyt/odczyt.ini").
std::unique_ptr<QSettings> Open();

// A colour as the number the settings keep: red in the low byte, then green,
// then blue (0x00BBGGRR).
int ColourNumber(const QColor& c);

}  // namespace app::settings

// The font's style as bits: bold 1, italic 2, underline 4, strike-out 8.
int FontStyleToInt(const QFont& font);

// Writes the window's settings: "iComLog" when the window has a check box
// named "TworzenieLogow"; with a font, its colour (the window's text colour),
// style, size in points and face name. A settings file that cannot be
// written is left as it is, without a message.
void SaveSettings(QWidget* window, const QFont* font);
