#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QComboBox;

namespace common {
class TdlgTagValues;
}  // namespace common

namespace warehouse {

// Chooses two goods parameters: the first corresponds to the second.
class TdlgSubstTags : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSubstTags(QWidget* parent = nullptr);

  // Reads the parameter names again: the first list on its first entry, the second on its second
  // (on its only one when there is just one).
  void FillLists();
  int Tag1() const;
  int Tag2() const;

  QComboBox* cmbTag1() const { return cmb_tag1_; }
  QComboBox* cmbTag2() const { return cmb_tag2_; }

 private:
  QComboBox* cmb_tag1_;
  QComboBox* cmb_tag2_;
};

// Goods parameters that mean the same thing, and for each value of the first parameter the value of
// the second that answers it.
class TfrmTagOptions : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 67;

  struct TDialogs {
    TdlgSubstTags* pair;
    common::TdlgTagValues* values;
  };

  TfrmTagOptions(TDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmTagOptions() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // The pair chosen in the dialog, with its value pairs derived by the database.
  void AddPair();
  // The value of the second parameter for the current row, chosen from its values.
  void PickValue2();

  data::SqlDataSet& fdsSubstItems() { return fds_items_; }

 private:
  data::SqlDataSet fds_items_{"fdsSubstItems"};
  TMoneyGrid items_{fds_items_, "egrSubstItems"};
  TDialogs dialogs_;
  TModalRunner run_modal_;
};

}  // namespace warehouse
