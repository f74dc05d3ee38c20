#pragma once

#include "common/ui/documents/client_orders_window.h"
#include "common/ui/documents/stock_document.h"

namespace warehouse {

using common::TfrmDIOrders;

// Orders to suppliers: made automatically or as a blank form from the goods the supplier brings, the
// supplier prices of a line's goods, and the stock of a line's goods after it is stored.
class TfrmDOOrders : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDOOrders(QWidget* parent = nullptr);

  // A new order of the chosen supplier: AUTOMATIC the goods below their minimum, else every goods item
  // it brings with no amounts.
  void GenerateOrder(bool automatic);
  // The supplier prices of the current line's goods.
  void ShowExtInfo();
};

}  // namespace warehouse
