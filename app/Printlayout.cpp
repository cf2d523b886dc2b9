/*
 * Turns font and page measurements into columns, rows and a page count, derives font sizes and
 * recognises fiscal-mark lines; the functions share no state.
 */
#include "app/Printlayout.h"

#include <algorithm>
#include <cstdint>

namespace app {

PrintLayout ComputePrintLayout(const PrintMetrics& m) {
  PrintLayout l;
  // E.g. a textHeight of 45 gives a pitch of 50.
  l.linePitch = m.textHeight * 100 / 90;
  l.printWidth = m.pageWidth - m.left - m.right;
  l.printHeight = m.pageHeight - m.top - m.bottom;
  // 64 bits: a very wide line at a high resolution must not wrap around.
  const std::int64_t cw = std::int64_t{m.widest} * m.textWidth * 21 / 20;
  l.columnWidth = static_cast<int>(std::min<std::int64_t>(cw, 0x7FFFFFFF));
  l.fits = l.columnWidth <= l.printWidth;
  // A zero-width column leaves columns at 0; single-column mode gives 1 even when fits is false.
  if (l.columnWidth > 0) l.columns = m.columns ? std::max(l.printWidth, 0) / l.columnWidth : 1;
  l.rows = l.linePitch > 0 ? l.printHeight / l.linePitch : 0;
  const int perPage = (l.rows - 2) * l.columns;
  if (l.columns > 0 && l.rows >= 3 && perPage > 0) {
    // Two rows of each page go to the header; e.g. 12 rows, 2 columns and 41 lines give 20 lines
    // per page and 3 pages.
    l.pages = m.lines / perPage + (m.lines % perPage != 0 ? 1 : 0);
  }
  return l;
}

int FitFontSize(int printWidth, int widest) {
  if (widest <= 0 || printWidth <= 0) return 0;
  return static_cast<int>(std::int64_t{printWidth} * 10 / widest / 55);
}

int HeaderFontSize(int s) { return std::min(s, 8) * 100 / 70; }

bool IsFiscalMarkLine(std::string_view line) {
  if (line.size() < 13 || line.substr(9, 4) != "ESCX") return false;
  auto blank = [](std::string_view part) {
    return part.find_first_not_of(' ') == std::string_view::npos;
  };
  return blank(line.substr(0, 9)) && blank(line.substr(13));
}

}  // namespace app
