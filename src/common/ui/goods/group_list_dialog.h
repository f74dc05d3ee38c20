#pragma once

#include <vector>

#include "common/ui/windows/dialog_base.h"

class QListWidget;

namespace common {

// Several goods groups checked in the group tree, for the windows that take goods group by group.
class TdlgGroupList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgGroupList(QWidget* parent = nullptr);

  // The ids of the checked groups in list order; without a check, the selected group's (if any).
  std::vector<int> GroupList() const;
  // Checks the listed groups that are in the tree; checks already set stay.
  void SetGroupList(const std::vector<int>& groups);
  // Reads the group tree again (new checks are then empty).
  void FillGroups();

  QListWidget* clbGroup() const { return clb_group_; }

 private:
  std::vector<int> group_list_;  // what was given last
  QListWidget* clb_group_;
};

}  // namespace common
