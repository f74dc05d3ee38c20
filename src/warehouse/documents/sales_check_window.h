#pragma once

#include "common/ui/documents/stock_document.h"

namespace warehouse {

// Sales checks of the cash desks: cash desks and payment forms by name, and the fiscal data of the
// check under the cursor in the main window's records, for a receipt copy printed from here.
class TfrmDOCheck : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDOCheck(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
  void UpdateFiscalRecords();
  // Today's sales of every cash desk, which the templates print beside the checks.
  data::SqlDataSet& fdsCashReport() { return fds_cash_report_; }

 private:
  data::SqlDataSet fds_cash_report_{"fdsCashReport"};
};

}  // namespace warehouse
