#pragma once

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QComboBox;

namespace common {
class TdlgTovarHistory;
}  // namespace common

namespace warehouse {

// The payments of the period through one bank account of the firm, with the running rest.
class TfrmRpAccountState : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 48;

  explicit TfrmRpAccountState(QWidget* parent = nullptr);
  ~TfrmRpAccountState() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;

  void ChooseAccount(int index);
  void GotoDoc();

  data::SqlDataSet& fdsAccInfo() { return fds_acc_info_; }
  QComboBox* cmbAccount() const { return cmb_account_; }

 private:
  void FillAccounts();
  void Reopen();

  data::SqlDataSet fds_acc_info_{"fdsAccInfo"};
  TMoneyGrid payments_{fds_acc_info_, "egrAccInfo"};
  QComboBox* cmb_account_ = nullptr;
};

// The cash report of one day (the period's start) for all departments, a storage or a cash desk: the
// day's cash figures and the goods sold.
class TfrmRpCashdesk : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 17;

  TfrmRpCashdesk(common::TdlgTovarHistory* history, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmRpCashdesk() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;
  void ReloadForm() override;

  void ChooseDepartment(int index);
  void ShowGoodsHistory();

  data::SqlDataSet& fdsSummary() { return fds_summary_; }
  data::SqlDataSet& fdsSold() { return fds_sold_; }
  QComboBox* cmbDepartment() const { return cmb_department_; }

 private:
  void FillDepartments();
  void Reopen();

  data::SqlDataSet fds_summary_{"fdsSummary"};
  data::SqlDataSet fds_sold_{"fdsSold"};
  TMoneyGrid summary_{fds_summary_, "egrSummary"};
  TMoneyGrid sold_{fds_sold_, "egrSold"};
  common::TdlgTovarHistory* dlg_history_;
  TModalRunner run_modal_;
  QComboBox* cmb_department_ = nullptr;
};

}  // namespace warehouse
