#pragma once

#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"

class QActionGroup;

namespace common {
class TdlgPayment;
}  // namespace common

namespace warehouse {

// The settlements of the firm with every outside counterparty over the period, and the documents and
// payments of the current one on both sides. Payments made here go through the payment dialog.
class TfrmRpCCalcs : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 50;

  TfrmRpCCalcs(common::TdlgPayment* payment, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmRpCCalcs() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void ReloadForm() override;

  // One of the filter entries: 0 all, else a counterparty type.
  void SetTypeFilter(int ext_type);
  // A payment of the whole balance, so that it comes to zero.
  void ZeroCalcs();
  // Pays the current document of a side (a delivery gets a new payment linked to it), or opens the
  // payment of a payment row.
  void PaySelected(bool incoming_side);
  void GotoSelected(bool incoming_side);

  data::SqlDataSet& fdsCagents() { return fds_cagents_; }
  data::SqlDataSet& fdsIncoming() { return fds_incoming_; }
  data::SqlDataSet& fdsOutgoing() { return fds_outgoing_; }
  gui::DataGrid* egrCagents() const { return cagents_.grid.get(); }

 private:
  void Reopen();
  void SetParams();
  int CurrentCagent() const;

  data::SqlDataSet fds_cagents_{"fdsCagents"};
  data::SqlDataSet fds_incoming_{"fdsIncoming"};
  data::SqlDataSet fds_outgoing_{"fdsOutgoing"};
  TMoneyGrid cagents_{fds_cagents_, "egrCagents"};
  TMoneyGrid incoming_{fds_incoming_, "egrIncoming"};
  TMoneyGrid outgoing_{fds_outgoing_, "egrOutgoing"};
  common::TdlgPayment* dlg_payment_;
  TModalRunner run_modal_;
  QActionGroup* filter_ = nullptr;
  int ext_type_ = 0;
};

}  // namespace warehouse
