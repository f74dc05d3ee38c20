#pragma once

#include "common/ui/documents/stock_document.h"
#include "kelvarn/fiscal_params.h"

namespace warehouse {

// Sales checks of the cash desks: cash desks and payment forms by name, and the fiscal data of the
// check under the cursor (its receipt here, its register in the main window's hardware part), for a
// receipt copy printed from here.
class TfrmDOCheck : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDOCheck(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
  // The check's fiscal receipt and register for the reports, read again at each move to another check.
  void UpdateFiscalRecords();
  const kelvarn::TFiscalReceiptParams& FiscalReceipt() const { return receipt_; }
  // Today's sales of every cash desk, which the templates print beside the checks.
  data::SqlDataSet& fdsCashReport() { return fds_cash_report_; }

 private:
  data::SqlDataSet fds_cash_report_{"fdsCashReport"};
  kelvarn::TFiscalReceiptParams receipt_;
};

}  // namespace warehouse
