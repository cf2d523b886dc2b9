// The page arithmetic of printing the result list: how many lines fit in a
// column, how many columns fit on a page and how many pages the lines need.
// Printer pixels; every division truncates. Plain code, no windows.
#pragma once

#include <string_view>

namespace app {

struct PrintMetrics {
  int textHeight = 0;  // H: height of "A" in the print font
  int textWidth = 0;   // W: width of "A"
  int pageWidth = 0;   // printable width and height of the page
  int pageHeight = 0;
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int widest = 0;       // characters a column must hold
  int lines = 0;        // lines to print
  bool columns = true;  // as many columns as fit; false: one column
};

struct PrintLayout {
  int linePitch = 0;    // LH = H * 100 / 90
  int printWidth = 0;   // PW
  int printHeight = 0;  // PH
  int columnWidth = 0;  // CW = widest * W * 21 / 20
  int columns = 0;      // 0 when no column fits (or a column has no width)
  int rows = 0;         // rows per column; rows 0 and 1 hold the page header
  int pages = -1;       // -1 when the lines cannot be placed
  bool fits = false;    // a column is no wider than the page
};

// The layout; never divides by zero. pages is -1 when no line can be placed:
// no column, a line pitch of 0, or fewer than 3 rows on a page.
PrintLayout ComputePrintLayout(const PrintMetrics& m);

// The font size that should make the widest line fit the printable width:
// (PW * 10 / widest) / 55; 0 when there is no such size.
int FitFontSize(int printWidth, int widest);

// The page header's font size for a print font of size s.
int HeaderFontSize(int s);

// A settlement report's fiscal-mark line: "ESCX" from the 10th character,
// blanks before and after it ("         ESCX  "). Any other line that holds
// "ESCX" is text.
bool IsFiscalMarkLine(std::string_view line);

}  // namespace app
