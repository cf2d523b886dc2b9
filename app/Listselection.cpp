/*
 * Finds the selected run by scanning forward from a start computed from the caret. Example: with
 * the caret on row 10 and 3 rows selected the scan starts at row 6, and if rows 8 to 10 are
 * selected, first is 8 and last is 10.
 */
#include "app/Listselection.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>

void GetSelectedRun(const QAbstractItemView* box, int* first, int* last) {
  int count = 0;
  int a = 0;
  int b = 0;
  const QAbstractItemModel* model = box ? box->model() : nullptr;
  // A list without a model gives 0 and 0, the same as a null list.
  if (model) {
    const QItemSelectionModel* sel = box->selectionModel();
    auto selected = [&](int row) { return sel && sel->isRowSelected(row, QModelIndex()); };
    count = model->rowCount();
    const int selectedCount = sel ? static_cast<int>(sel->selectedRows().size()) : 0;
    const int caret = box->currentIndex().isValid() ? box->currentIndex().row() : -1;
    const int start = std::max(0, caret - selectedCount - 1);
    a = count;
    for (int i = start; i < count; ++i) {
      if (selected(i)) {
        a = i;
        break;
      }
    }
    b = a;
    if (a < count) {
      while (b + 1 < count && selected(b + 1)) ++b;
    } else {
      b = count;
    }
  }
  if (first) *first = a;
  if (last) *last = b;
}
