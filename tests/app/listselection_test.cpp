/*
 * Checks GetSelectedRun on a ten-row multi-selection list. Each case places the caret without
 * touching the selection, selects some rows, and compares the reported first and last row of the
 * run with the expected pair.
 */
#include "app/Listselection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <initializer_list>

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  // Reuses an application that another test already made, since Qt allows only one per process.
  static QApplication* app = QApplication::instance()
                                 ? static_cast<QApplication*>(QApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

TEST(GetSelectedRun, RunsOfSelectedLines) {
  App();
  struct Case {
    std::initializer_list<int> selected;
    int caret;
    int first;
    int last;
  };
  // With {2, 6} and the caret on 6, only the run ending at the caret counts, so it is 6 to 6. With
  // nothing selected on a ten-row list, both ends come back as 10.
  const Case cases[] = {
      {{3, 4, 5}, 5, 3, 5},  // caret at the end of the run
      {{3, 4, 5}, 3, 3, 5},  // caret at its start
      {{7, 8, 9}, 9, 7, 9},  // run reaching the end of the list
      {{2, 6}, 6, 6, 6},     // the run that ends at the caret
      {{}, 4, 10, 10},       // nothing selected
      {{0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    QListWidget box;
    box.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < 10; ++i) box.addItem(QString::number(i));
    box.setCurrentRow(c.caret, QItemSelectionModel::NoUpdate);
    for (int i : c.selected) box.item(i)->setSelected(true);
    int first = -1;
    int last = -1;
    GetSelectedRun(&box, &first, &last);
    EXPECT_EQ(first, c.first) << "caret " << c.caret;
    EXPECT_EQ(last, c.last) << "caret " << c.caret;
  }
  int first = -1;
  int last = -1;
  GetSelectedRun(nullptr, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
}

}  // namespace
