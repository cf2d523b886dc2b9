#include "app/Listrows.h"

#include "app/Listselection.h"
#include "app/Resultlist.h"
#include "app/Textedge.h"

namespace app {

int ListWidgetRows::Count() const { return box_->model()->rowCount(); }

std::string ListWidgetRows::Row(int i) const {
  return Cp(box_->model()->index(i, 0).data().toString());
}

bool ListWidgetRows::AnySelected() const { return box_->selectionModel()->hasSelection(); }

void ListWidgetRows::SelectedRun(int* first, int* last) const { GetSelectedRun(box_, first, last); }

void ListWidgetRows::Replace(const std::vector<std::string>& rows) {
  std::vector<std::u16string> items;
  items.reserve(rows.size());
  for (const std::string& r : rows) items.push_back(Qs(r).toStdU16String());
  box_->Model()->SetRows(std::move(items));
}

}  // namespace app
