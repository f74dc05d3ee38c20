#pragma once

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"
#include "warehouse/widgets/warehouse_window.h"

namespace common {
class TdlgDocsList;
class TdlgSelAccount;
class TdlgSelCAgent;
class TdlgValuesList;
}  // namespace common

namespace warehouse {

struct TPaymentsDialogs {
  common::TdlgSelCAgent* counterparty_picker = nullptr;
  common::TdlgDocsList* documents = nullptr;
  common::TdlgSelAccount* accounts = nullptr;
  common::TdlgValuesList* reasons = nullptr;
};

// The journal of money documents of the internal counterparty over the period: payment orders, cash
// in and out and debt obligations, edited in place; a payment is linked to the deliveries it pays and
// keeps the main window's last payment pointed at the one under the cursor.
class TfrmDAPayments : public common::TfrmParentChild, public TWarehouseWindow {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kPayment);

  TfrmDAPayments(TPaymentsDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmDAPayments() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void ReloadForm() override;
  void SetDocumentID(int id) override;

  void NewPayment();
  // Posts or takes back the current payment.
  void SetCommitted(bool committed);
  // The purpose from the list of reasons; a posted payment is refused.
  void SelectReason();
  // The ellipsis of a column of the payments grid.
  void ColumnButton(const QString& field);

  data::SqlDataSet& fdsPayments() { return fds_payments_; }
  data::SqlDataSet& fdsCagent() { return fds_cagent_; }
  gui::DataGrid* egrPayments() const { return payments_.grid.get(); }

 private:
  void Reopen();
  void SetParams();
  void FillPickLists();
  void PaymentScrolled();
  bool Posted() const;
  void EditPayment();
  // A payment goes to a counterparty and is above zero: its type says the direction.
  void RefuseUnpayable();

  data::SqlDataSet fds_payments_{"fdsPayments"};
  data::SqlDataSet fds_cagent_{"fdsCagent"};
  TMoneyGrid payments_{fds_payments_, "egrPayments"};
  TMoneyGrid cagent_{fds_cagent_, "egrCagent"};
  TPaymentsDialogs dialogs_;
  TModalRunner run_modal_;
  int listener_ = -1;
  bool show_deleted_ = false;
};

}  // namespace warehouse
