#include "app/Listselection.h"

#include <QListWidget>
#include <algorithm>

void GetSelectedRun(const QListWidget* box, int* first, int* last) {
  int count = 0;
  int a = 0;
  int b = 0;
  if (box) {
    count = box->count();
    const int selected = static_cast<int>(box->selectedItems().size());
    const int start = std::max(0, box->currentRow() - selected - 1);
    a = count;
    for (int i = start; i < count; ++i) {
      if (box->item(i)->isSelected()) {
        a = i;
        break;
      }
    }
    b = a;
    if (a < count) {
      while (b + 1 < count && box->item(b + 1)->isSelected()) ++b;
    } else {
      b = count;
    }
  }
  if (first) *first = a;
  if (last) *last = b;
}
