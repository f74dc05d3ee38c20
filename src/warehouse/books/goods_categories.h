#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

namespace common {
class TdlgGroupList;
class TdlgSelTovar;
}  // namespace common

namespace warehouse {

// Goods items and whole goods groups in the sale categories the selling programs read (weighed,
// alcohol, confectionery, made in the kitchen, made at the bar).
class TfrmTovCatogeires : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 63;

  struct TDialogs {
    common::TdlgSelTovar* goods;
    common::TdlgGroupList* groups;
  };

  TfrmTovCatogeires(TDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmTovCatogeires() override;

  void InitChild() override;
  void ReloadForm() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void AddRow();
  void DeleteRow();
  void PostRow();
  // The goods picker for a goods row, the group list otherwise; the choice is stored at once.
  void PickItem();

  data::SqlDataSet& fdsSelections() { return fds_selections_; }
  gui::DataGrid* egrSelections() const { return selections_.grid.get(); }

 private:
  void PostSoon();
  void StoreChoice(int selection_type, int selection_id);

  data::SqlDataSet fds_selections_{"fdsSelections"};
  TMoneyGrid selections_{fds_selections_, "egrSelections"};
  TDialogs dialogs_;
  TModalRunner run_modal_;
};

}  // namespace warehouse
