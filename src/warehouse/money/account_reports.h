#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"
#include "warehouse/widgets/warehouse_window.h"

class QComboBox;
class QLabel;

namespace warehouse {

class TdlgEditEntry;

// The balance sheet of the period: each account's opening balance, turnover and closing balance. A
// sheet whose debits and credits differ (an entry missing a side) says so in place of its totals.
class TfrmRepBalanceSheet : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 69;

  explicit TfrmRepBalanceSheet(QWidget* parent = nullptr);
  ~TfrmRepBalanceSheet() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;

  // Makes the period's entries again from its documents, after a confirmation.
  void RegenerateEntries();
  void DetailedAccInfo();
  // The totals of the synthetic accounts, or why there are none.
  QString TotalsText() const;

  data::SqlDataSet& fdsBalanceSheet() { return fds_balance_sheet_; }
  QLabel* lblTotals() const { return lbl_totals_; }

 private:
  void Reopen();
  void ShowTotals();

  data::SqlDataSet fds_balance_sheet_{"fdsBalanceSheet"};
  TMoneyGrid sheet_{fds_balance_sheet_, "egrBalanceSheet"};
  QLabel* lbl_totals_ = nullptr;
};

// The entries of one account over the period with the running total.
class TfrmRpBuhAccState : public common::TfrmParentChild, public TWarehouseWindow {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 70;

  TfrmRpBuhAccState(TdlgEditEntry* edit_entry, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmRpBuhAccState() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;
  void SetAccID(int id) override;

  void GotoDoc();
  void EditEntry();

  data::SqlDataSet& fdsAccountInfo() { return fds_account_info_; }
  QComboBox* cmbAccount() const { return cmb_account_; }

 private:
  void FillAccounts();
  void Reopen();

  data::SqlDataSet fds_account_info_{"fdsAccountInfo"};
  TMoneyGrid entries_{fds_account_info_, "egrAccountInfo"};
  TdlgEditEntry* dlg_edit_entry_;
  TModalRunner run_modal_;
  QComboBox* cmb_account_ = nullptr;
  int acc_id_ = -1;
};

}  // namespace warehouse
