/*
 * Keeps a list's rows as UTF-16 strings in one vector and builds a QString only when the view asks
 * for display or edit text. Appends emit row insertions; Clear and SetRows reset the whole model.
 * ResultList attaches the model to a list view and offers list-widget-style calls on top of it.
 */
#include "app/Resultlist.h"

#include <QItemSelectionModel>

namespace app {

int ResultListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(rows_.size()))
    return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const std::u16string& r = rows_[static_cast<std::size_t>(index.row())];
  return QString(reinterpret_cast<const QChar*>(r.data()), static_cast<qsizetype>(r.size()));
}

// Empty input returns before beginInsertRows, whose last row would otherwise come before its
// first. For example, 3 rows appended to 5 insert rows 5..7. When the model is empty the vectors
// are swapped instead of moving each string.
void ResultListModel::Append(std::vector<std::u16string>& rows) {
  if (rows.empty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  if (rows_.empty()) {
    rows_.swap(rows);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  endInsertRows();
  rows.clear();
}

void ResultListModel::Append(std::u16string row) {
  const int first = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), first, first);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void ResultListModel::Clear() {
  beginResetModel();
  rows_.clear();
  // The capacity is released too, so clearing a very large list frees its memory.
  rows_.shrink_to_fit();
  endResetModel();
}

void ResultListModel::SetRows(std::vector<std::u16string> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// An out-of-range row is ignored.
void ResultListModel::ReplaceRow(int row, std::u16string text) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<std::size_t>(row)] = std::move(text);
  const QModelIndex i = index(row);
  emit dataChanged(i, i);
}

ResultList::ResultList(QWidget* parent) : QListView(parent), model_(new ResultListModel(this)) {
  setModel(model_);
  // Uniform sizes let the view skip measuring each row, which matters for very long lists.
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ResultList::addItem(const QString& text) { model_->Append(text.toStdU16String()); }

void ResultList::addItems(const QStringList& texts) {
  std::vector<std::u16string> rows;
  rows.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& t : texts) rows.push_back(t.toStdU16String());
  model_->Append(rows);
}

void ResultList::clear() { model_->Clear(); }

// An out-of-range row gives an invalid index, and so an empty string.
QString ResultList::text(int row) const {
  return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

int ResultList::currentRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void ResultList::setCurrentRow(int row) { setCurrentIndex(model_->index(row)); }

QStringList ResultList::texts() const {
  QStringList out;
  out.reserve(count());
  for (const auto& r : model_->Rows()) {
    out.push_back(
        QString(reinterpret_cast<const QChar*>(r.data()), static_cast<qsizetype>(r.size())));
  }
  return out;
}

}  // namespace app
