#pragma once

#include "warehouse/documents/stock_document.h"

namespace warehouse {

// Client orders: goods picked by browsing the groups, the execution states of the lines and the
// workplace of a new order.
class TfrmDIOrders : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIOrders(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
  // Picks the goods in the goods selection dialog and adds a line of it, to a new order when the
  // current one is posted or there is none.
  void SelectTovar() override;
};

// Orders to suppliers: made automatically or as a blank form from the goods the supplier brings, the
// supplier prices of a line's goods, and the stock of a line's goods after it is stored.
class TfrmDOOrders : public TfrmStockDoc {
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
