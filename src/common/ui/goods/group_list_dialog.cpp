/*
 * Shows the goods groups as a check list indented by their depth in the tree. FillGroups makes one
 * checkable item per row and keeps the group id under Qt::UserRole; SetGroupList finds items by
 * that id and GroupList collects the ids back. The constructor fills the list once, and a later
 * fill replaces all items, so checks have to be set again after it.
 */
#include "common/ui/goods/group_list_dialog.h"

#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"

namespace common {
namespace {

constexpr int kIndentPerLevel = 3;
constexpr int kDeepestIndentedLevel = 5;

}  // namespace

TdlgGroupList::TdlgGroupList(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgGroupList), QStringLiteral("dlgGroupList"), parent),
      clb_group_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Виберіть список груп"));
  clb_group_->setObjectName(QStringLiteral("clbGroup"));
  clb_group_->setSelectionMode(QAbstractItemView::SingleSelection);
  ContentLayout()->addWidget(clb_group_, 1);
  FormCreate();
  FillGroups();
}

void TdlgGroupList::FillGroups() {
  clb_group_->clear();
  TMainHost* main = Host();
  if (main == nullptr) {
    // Without a host there is no database to read, and the list stays empty.
    return;
  }
  fb::Statement tree(main->ftrRead(), "select oid, depth, oname from generate_groupstree(0)");
  tree.Execute();
  QString indent;
  while (tree.Fetch()) {
    const std::int64_t depth = tree.Get(1).AsInt64();
    // Deeper levels keep the indent of the row before them.
    if (depth <= kDeepestIndentedLevel) {
      // Depth 2 gives 6 spaces and depth 5 gives 15; a row of depth 6 after it also gets 15,
      // because indent outlives the loop pass.
      indent = QString(static_cast<int>(depth) * kIndentPerLevel, QLatin1Char(' '));
    }
    auto* item = new QListWidgetItem(indent + QString::fromStdString(tree.Get(2).AsString()), clb_group_);
    item->setData(Qt::UserRole, static_cast<int>(tree.Get(0).AsInt64()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TdlgGroupList::SetGroupList(const std::vector<int>& groups) {
  group_list_ = groups;
  for (int i = 0; i < clb_group_->count(); ++i) {
    QListWidgetItem* item = clb_group_->item(i);
    if (std::find(groups.begin(), groups.end(), item->data(Qt::UserRole).toInt()) != groups.end()) {
      item->setCheckState(Qt::Checked);
    }
  }
}

std::vector<int> TdlgGroupList::GroupList() const {
  std::vector<int> checked;
  for (int i = 0; i < clb_group_->count(); ++i) {
    if (clb_group_->item(i)->checkState() == Qt::Checked) {
      checked.push_back(clb_group_->item(i)->data(Qt::UserRole).toInt());
    }
  }
  // The current item counts only while it is selected, since Qt can keep a current item that is
  // not highlighted.
  if (checked.empty() && clb_group_->currentItem() != nullptr && clb_group_->currentItem()->isSelected()) {
    checked.push_back(clb_group_->currentItem()->data(Qt::UserRole).toInt());
  }
  return checked;
}

}  // namespace common
