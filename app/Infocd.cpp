/*
 * Shows what is staged in the CD burn area: a read-only size field with its label and a tree of
 * the staged folders and files. Refresh rebuilds the tree from the burn service's folder when
 * called while the window shows; showing and resizing only reposition the label and the tree.
 */
#include "app/Infocd.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/Forms.h"
#include "app/Textedge.h"
#include "archive/Cdburnservice.h"
#include "archive/Cdstagingtree.h"

TInfoCD* InfoCdWindow() { return dynamic_cast<TInfoCD*>(InfoCD); }

TInfoCD::TInfoCD(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("InfoCD");
  setWindowTitle(app::Qs("Informacja o zawarto\x9C" "ci bufora zapisu CD."));
  CDSize = new QLineEdit(this);
  CDSize->setObjectName("CDSize");
  CDSize->setReadOnly(true);
  CDSize->setGeometry(2, 2, 100, 24);
  Label8 = new QLabel(app::Qs("Rozmiar bufora w MB  "), this);
  Label8->setObjectName("Label8");
  Label8->adjustSize();
  TreeCDView = new QTreeWidget(this);
  TreeCDView->setObjectName("TreeCDView");
  TreeCDView->setHeaderHidden(true);
  TreeCDView->setSortingEnabled(true);
  TreeCDView->sortByColumn(0, Qt::AscendingOrder);
  TreeCDView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  TreeCDView->move(0, CDSize->y() + CDSize->height() + 4);
  resize(420, 400);
}

void TInfoCD::SetBurnService(CD_BurnService* service) {
  service_ = service;
  Refresh();
}

void TInfoCD::SetFonts(const QFont& font) {
  Label8->setFont(font);
  CDSize->setFont(font);
  Label8->adjustSize();
  FormShow();
}

void TInfoCD::AddNodes(QTreeWidgetItem* parent, const StagingNode& node) {
  for (const StagingNode& child : node.children) {
    // Top-level entries go into the tree widget, deeper ones under their parent item; only folders
    // are descended into.
    auto* item = parent == nullptr ? new QTreeWidgetItem(TreeCDView) : new QTreeWidgetItem(parent);
    item->setText(0, QString::fromUtf8(child.name.c_str()));
    if (child.folder) AddNodes(item, child);
  }
}

void TInfoCD::Refresh() {
  // Skipped while hidden, so a service set before the window shows leaves the tree empty.
  if (service_ == nullptr || !isVisible()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string folder = service_->BurnAreaPath();
  TreeCDView->clear();
  std::uint64_t total = 0;
  StagingNode root;
  // An empty path leaves the root childless, so the tree stays empty and the size field shows a
  // total of 0.
  if (!folder.empty()) FillDirectoryTree(root, folder, total);
  AddNodes(nullptr, root);
  // Opened out, so the staged files show without a click.
  TreeCDView->expandAll();
  CDSize->setText(QString::fromLatin1(FormatStagingSize(total).c_str()));
  QApplication::restoreOverrideCursor();
}

void TInfoCD::FormResize() {
  // At least 10 pixels high, even when the window is shorter than the tree's top.
  TreeCDView->resize(width(), std::max(height() - TreeCDView->y(), 10));
}

void TInfoCD::FormShow() {
  // Centred on the field: a 24-high field at y 2 and an 18-high label give y 2 + 3 = 5.
  Label8->move(CDSize->x() + CDSize->width() + 2, CDSize->y() + (CDSize->height() - Label8->height()) / 2);
}

void TInfoCD::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TInfoCD::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}
