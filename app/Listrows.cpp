/*
 * Adapts a list view to ListRows. Rows are read from column 0 of the view's model and turned into
 * Windows-1250 by Cp, and Replace writes new rows back in the form the particular view takes.
 */
#include "app/Listrows.h"

#include <QListWidget>
#include <QStringList>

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
  // The result list takes its rows as UTF-16 through its own model, and a list widget gets them as
  // items. Any other view is left unchanged.
  if (auto* list = dynamic_cast<ResultList*>(box_)) {
    std::vector<std::u16string> texts;
    texts.reserve(rows.size());
    for (const std::string& r : rows) texts.push_back(Qs(r).toStdU16String());
    list->Model()->SetRows(std::move(texts));
    return;
  }
  auto* widget = qobject_cast<QListWidget*>(box_);
  if (widget == nullptr) return;
  QStringList items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const std::string& r : rows) items << Qs(r);
  widget->clear();
  widget->addItems(items);
}

}  // namespace app
