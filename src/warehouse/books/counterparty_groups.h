#pragma once

#include <QString>
#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QListWidget;

namespace common {
class TdlgSelCAgent;
}  // namespace common

namespace gui {
class NavigatorBar;
}  // namespace gui

namespace warehouse {

// Groups of counterparties within each counterparty type and the counterparties in each group.
class TfrmCGroups : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 51;

  TfrmCGroups(common::TdlgSelCAgent* picker, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmCGroups() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // Shows the groups of the type (a row of the type list).
  void ChooseType(int row);
  int ChosenType() const;
  // The counterparty picker for the current member row, or for a new one.
  void PickMember();

  data::SqlDataSet& fdsGroups() { return fds_groups_; }
  data::SqlDataSet& fdsMembers() { return fds_members_; }
  QListWidget* lstTypes() const { return lst_types_; }

 private:
  void GroupBeforePost();
  void MemberBeforePost();

  data::SqlDataSet fds_groups_{"fdsGroups"};
  data::SqlDataSet fds_members_{"fdsMembers"};
  TMoneyGrid groups_{fds_groups_, "egrGroups"};
  TMoneyGrid members_{fds_members_, "egrMembers"};
  common::TdlgSelCAgent* dlg_picker_;
  TModalRunner run_modal_;
  QListWidget* lst_types_ = nullptr;
  gui::NavigatorBar* nav_groups_ = nullptr;
  gui::NavigatorBar* nav_members_ = nullptr;
};

}  // namespace warehouse
