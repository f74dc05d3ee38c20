#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

namespace common {
class TdlgSelTovar;
}  // namespace common

namespace warehouse {

// Goods sets: a goods item made of other goods items with amounts. A set whose parts do not add up to
// its price is drawn in red.
class TfrmComplects : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 71;

  TfrmComplects(common::TdlgSelTovar* picker, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmComplects() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void AddSet();
  void DeleteSet();
  void AddPart();
  void DeletePart();
  // The set's price and the sum of its parts differ by more than a kopeck.
  bool SumDiffers(int row) const;

  data::SqlDataSet& fdsHeads() { return fds_heads_; }
  data::SqlDataSet& fdsItems() { return fds_items_; }

 private:
  bool PickGoods();

  data::SqlDataSet fds_heads_{"fdsComplectHeads"};
  data::SqlDataSet fds_items_{"fdsComplectItems"};
  TMoneyGrid heads_{fds_heads_, "egrComplectHeads"};
  TMoneyGrid items_{fds_items_, "egrComplectItems"};
  common::TdlgSelTovar* dlg_goods_;
  TModalRunner run_modal_;
  int listener_ = -1;
  int shown_set_ = -1;
};

}  // namespace warehouse
