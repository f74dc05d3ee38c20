#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

namespace common {
class TdlgSelTovar;
}  // namespace common

namespace gui {
class NavigatorBar;
}  // namespace gui

namespace warehouse {

// Groups of goods that count as equal to each other, with a purchase and a sale price per group, and
// the goods of each group with their current prices.
class TfrmEquivalentGoods : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 54;

  TfrmEquivalentGoods(common::TdlgSelTovar* picker, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmEquivalentGoods() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // A new group named after the goods item chosen for it, filled by the database.
  void AddGroup();
  // The goods item chosen joins the current group.
  void AddMember();
  void DeleteMember();

  data::SqlDataSet& fdsGroups() { return fds_groups_; }
  data::SqlDataSet& fdsMembers() { return fds_members_; }

 private:
  bool PickGoods();

  data::SqlDataSet fds_groups_{"fdsEquivalents"};
  data::SqlDataSet fds_members_{"fdsEquiGoods"};
  TMoneyGrid groups_{fds_groups_, "egrEquivalents"};
  TMoneyGrid members_{fds_members_, "egrEquiGoods"};
  common::TdlgSelTovar* dlg_goods_;
  TModalRunner run_modal_;
  gui::NavigatorBar* nav_groups_ = nullptr;
};

}  // namespace warehouse
