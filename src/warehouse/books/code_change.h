#pragma once

#include <QString>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace common {
class TdlgSelTovar;
class TdlgTovarHistory;
}  // namespace common

namespace warehouse {

// Goods that occur under more than one code in the stock movements; one goods item's code replaced
// in every row that refers to it, and the history of such replacements.
class TfrmCodeChange : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 65;

  struct TDialogs {
    common::TdlgSelTovar* goods;
    common::TdlgTovarHistory* history;
  };

  TfrmCodeChange(TDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmCodeChange() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  // A scanned code is the new code.
  void ScanBarcode(const QString& code) override;

  // The goods item chosen in the picker, with its current code as the new one.
  void PickGoods();
  // The movement history of the current duplicate.
  void ShowGoodsHistory();
  // Replaces the code in one transaction of the database; the result label says how it ended.
  void ReplaceCode();

  data::SqlDataSet& fdsDuplicates() { return fds_duplicates_; }
  data::SqlDataSet& fdsHistory() { return fds_history_; }
  QLineEdit* edtTovarID() const { return edt_tovar_id_; }
  QLineEdit* edtNewCode() const { return edt_new_code_; }
  QLabel* lblTovarName() const { return lbl_tovar_name_; }
  QLabel* lblResult() const { return lbl_result_; }
  QPushButton* btnReplace() const { return btn_replace_; }

 private:
  QWidget* BuildEditor();
  void ShowDuplicate();
  void SetSkipTriggers(bool skip);

  data::SqlDataSet fds_duplicates_{"fdsDuplicates"};
  data::SqlDataSet fds_history_{"fdsHistory"};
  TMoneyGrid duplicates_{fds_duplicates_, "egrDuplicates"};
  TMoneyGrid history_{fds_history_, "egrHistory"};
  TDialogs dialogs_;
  TModalRunner run_modal_;
  QLineEdit* edt_tovar_id_ = nullptr;
  QLineEdit* edt_new_code_ = nullptr;
  QLabel* lbl_tovar_name_ = nullptr;
  QLabel* lbl_result_ = nullptr;
  QPushButton* btn_replace_ = nullptr;
  int listener_ = -1;
};

}  // namespace warehouse
