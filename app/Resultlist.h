// The main window's result list: a list view over a plain vector of rows, so
// a job may add hundreds of thousands of rows without the window freezing.
// Rows are added in batches (one model update per batch); the text for the
// screen is made when the view asks for it. The few calls the window and its
// tests need of a list widget (count, addItem, clear, currentRow, text) are
// offered under the same names.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <string>
#include <vector>

namespace app {

class ResultListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Appends the rows as one insertion (the vector is emptied).
  void Append(std::vector<std::u16string>& rows);
  void Append(std::u16string row);
  void Clear();
  void SetRows(std::vector<std::u16string> rows);
  void ReplaceRow(int row, std::u16string text);
  const std::vector<std::u16string>& Rows() const { return rows_; }

 private:
  std::vector<std::u16string> rows_;
};

class ResultList : public QListView {
 public:
  explicit ResultList(QWidget* parent = nullptr);

  ResultListModel* Model() const { return model_; }

  int count() const { return static_cast<int>(model_->Rows().size()); }
  void addItem(const QString& text);
  void addItems(const QStringList& texts);
  void clear();
  QString text(int row) const;
  int currentRow() const;
  void setCurrentRow(int row);
  // Every row, as shown.
  QStringList texts() const;

 private:
  ResultListModel* model_;
};

}  // namespace app
