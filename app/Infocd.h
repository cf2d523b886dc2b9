// The window "Informacja o zawartości bufora zapisu CD.": the tree of what
// waits in the CD staging folder and its size in megabytes.
#pragma once

#include <QWidget>

class CD_BurnService;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
struct StagingNode;

class TInfoCD : public QWidget {
 public:
  explicit TInfoCD(QWidget* parent = nullptr);

  // Stores the service whose staging folder the window shows; refreshes.
  void SetBurnService(CD_BurnService* service);
  void SetFonts(const QFont& font);
  // Rebuilds the tree and the size (only while the window shows).
  void Refresh();
  void FormResize();
  void FormShow();

  QLineEdit* CDSize;
  QLabel* Label8;
  QTreeWidget* TreeCDView;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void AddNodes(QTreeWidgetItem* parent, const StagingNode& node);

  CD_BurnService* service_ = nullptr;
};

// The staging window when it is one (null otherwise).
TInfoCD* InfoCdWindow();
