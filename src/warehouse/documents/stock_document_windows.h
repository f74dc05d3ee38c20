#pragma once

#include <QStringList>

#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "common/ui/documents/stock_document.h"

namespace warehouse {

// Makes the stock document window of a class name; null for another class.
QWidget* CreateStockDocWindow(std::string_view class_name);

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

// Transfers between storages: storages and internal counterparties by name, labels of the lines.
class TfrmDIMove : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIMove(QWidget* parent = nullptr);
  void FillPickLists() override;
  // A label row of every line at its outgoing price.
  void AddQueue();
};

}  // namespace warehouse
