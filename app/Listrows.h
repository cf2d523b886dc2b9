// What printing, saving and copying need of the result list: its lines as
// Windows-1250 text, the selected run, and replacing all lines.
#pragma once

#include <string>
#include <vector>

class QAbstractItemView;

namespace app {

class ListRows {
 public:
  virtual ~ListRows() = default;
  virtual int Count() const = 0;
  // Line i (0 <= i < Count()).
  virtual std::string Row(int i) const = 0;
  virtual bool AnySelected() const = 0;
  // GetSelectedRun: first and last of the run; both Count() when there is
  // none.
  virtual void SelectedRun(int* first, int* last) const = 0;
  virtual void Replace(const std::vector<std::string>& rows) = 0;
};

// The rows of a list: the main window's result list or a list widget.
class ListWidgetRows : public ListRows {
 public:
  explicit ListWidgetRows(QAbstractItemView* box) : box_(box) {}
  int Count() const override;
  std::string Row(int i) const override;
  bool AnySelected() const override;
  void SelectedRun(int* first, int* last) const override;
  void Replace(const std::vector<std::string>& rows) override;

 private:
  QAbstractItemView* box_;
};

}  // namespace app
