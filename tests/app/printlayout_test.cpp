// The page arithmetic of printing the result list, and the choice of the
// fiscal-mark picture.
#include "app/Printlayout.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Fiscalmark.h"

namespace {

struct LayoutCase {
  const char* what;
  app::PrintMetrics m;
  int columnWidth;
  int columns;
  int rows;
  int pages;
  bool fits;
};

// page 4760 x 7000, margins 400/0/100/100: PW 4360, PH 6800.
app::PrintMetrics Page(int h, int w, int widest, int lines, bool columns) {
  app::PrintMetrics m;
  m.textHeight = h;
  m.textWidth = w;
  m.pageWidth = 4760;
  m.pageHeight = 7000;
  m.left = 400;
  m.top = 100;
  m.bottom = 100;
  m.widest = widest;
  m.lines = lines;
  m.columns = columns;
  return m;
}

app::PrintMetrics Rows60(int lines) {
  // LH 90 (H 81), PH 5400: 60 rows, 58 lines a column; one column.
  app::PrintMetrics m = Page(81, 50, 80, lines, true);
  m.pageHeight = 5600;
  return m;
}

TEST(PrintLayout, PagesColumnsAndRows) {
  // A pages value of -1 means no page count is given: here with no columns, zero rows, or two rows
  // a page. Three rows a page give one line per column, so 10 lines over 2 columns take 5 pages.
  // fits is false only in the two cases whose widest line is wider than the page.
  const LayoutCase cases[] = {
      {"two columns of 73 lines", Page(81, 50, 40, 10, true), 2100, 2, 75, 1, true},
      {"column switch off: one column", Page(81, 50, 40, 10, false), 2100, 1, 75, 1, true},
      {"a line wider than the page, columns on: none", Page(81, 50, 90, 10, true), 4725, 0, 75, -1,
       false},
      {"a line wider than the page, columns off: one", Page(81, 50, 90, 10, false), 4725, 1, 75, 1,
       false},
      {"59 lines, 58 a page", Rows60(59), 4200, 1, 60, 2, true},
      {"116 lines fill two pages", Rows60(116), 4200, 1, 60, 2, true},
      {"117 lines need a third", Rows60(117), 4200, 1, 60, 3, true},
      {"5 lines", Rows60(5), 4200, 1, 60, 1, true},
      {"no lines, no pages", Rows60(0), 4200, 1, 60, 0, true},
      // Nothing can be placed: never a division by zero, never a page count.
      {"widest line 0", Page(81, 50, 0, 10, true), 0, 0, 75, -1, true},
      {"widest line 0, columns off", Page(81, 50, 0, 10, false), 0, 0, 75, -1, true},
      {"text height 0", Page(0, 50, 40, 10, true), 2100, 2, 0, -1, true},
      {"two rows a page", Page(3000, 50, 40, 10, true), 2100, 2, 2, -1, true},
      {"three rows a page: one line each", Page(2000, 50, 40, 10, true), 2100, 2, 3, 5, true},
  };
  // SCOPED_TRACE attaches the case's label to every failed expectation, since a loop over a table
  // otherwise reports only the shared line.
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const app::PrintLayout l = app::ComputePrintLayout(c.m);
    EXPECT_EQ(l.columnWidth, c.columnWidth);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.pages, c.pages);
    EXPECT_EQ(l.fits, c.fits);
  }
}

TEST(PrintLayout, FitSizeAndHeaderSize) {
  // A width too small for the widest line, a zero widest line and a negative width all give 0
  // rather than a negative size.
  EXPECT_EQ(app::FitFontSize(4760, 40), 21);
  EXPECT_EQ(app::FitFontSize(4360, 90), 8);
  EXPECT_EQ(app::FitFontSize(100, 40), 0);
  EXPECT_EQ(app::FitFontSize(4760, 0), 0);
  EXPECT_EQ(app::FitFontSize(-5, 40), 0);
  // The header size is not a fixed offset from the text size: 12 gives 11, but 7 gives 10 and 3
  // gives 4.
  EXPECT_EQ(app::HeaderFontSize(12), 11);
  EXPECT_EQ(app::HeaderFontSize(7), 10);
  EXPECT_EQ(app::HeaderFontSize(3), 4);
}

TEST(PrintLayout, FiscalMarkLineIsTheSettlementReportsOwnLine) {
  const struct {
    const char* line;
    bool mark;
  } cases[] = {
      {"         ESCX  ", true},
      {"         ESCX", true},
      {"ESCX", false},
      {"        ESCX  ", false},
      {"   PRODUKT ESCX 12,00", false},
      {"         ESCXA ", false},
      {"x        ESCX  ", false},
      {"", false},
  };
  // Only ESCX after exactly nine leading spaces counts, with trailing spaces allowed. Eight
  // spaces, any other leading character, words around it, or a longer word give false.
  for (const auto& c : cases)
    EXPECT_EQ(app::IsFiscalMarkLine(c.line), c.mark) << '"' << c.line << '"';
}

TEST(FiscalMark, PictureChosenByTextHeight) {
  const struct {
    int h;
    const char* name;
  } cases[] = {{62, "PL_07"},  {29, "PL_03"}, {187, "PL_21"}, {61, "PL_06"},
               {500, "PL_21"}, {28, nullptr}, {0, nullptr}};
  // A found picture is never taller than the text height. 61 and 62 give different pictures, 187
  // and 500 both give PL_21, and 28 or 0 give none.
  for (const auto& c : cases) {
    const FiscalMarkSize* s = FiscalMarkForHeight(c.h);
    if (c.name == nullptr) {
      EXPECT_EQ(s, nullptr) << c.h;
    } else {
      // ASSERT_NE ends the test before s->name could be read through a null pointer.
      ASSERT_NE(s, nullptr) << c.h;
      EXPECT_STREQ(s->name, c.name);
      EXPECT_LE(s->height, c.h);
    }
  }
}

}  // namespace
