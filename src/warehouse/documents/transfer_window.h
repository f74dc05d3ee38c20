#pragma once

#include "common/ui/documents/stock_document.h"

namespace warehouse {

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
