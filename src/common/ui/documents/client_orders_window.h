#pragma once

#include "common/ui/documents/stock_document.h"

class QPushButton;

namespace common {

// Client orders, in the back office and at the cash desk: goods picked by browsing the groups, the
// execution states of the lines and the workplace of a new order. At the cash desk "Застосувати"
// closes the window, and an order without operator takes the cashier of the desk's newest check.
class TfrmDIOrders : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIOrders(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
  // Picks the goods in the goods selection dialog and adds a line of it, to a new order when the
  // current one is posted or there is none.
  void SelectTovar() override;
  QPushButton* btnOK() const { return btn_ok_; }

 private:
  void FillWorkplace(data::DataSet& headers);

  QPushButton* btn_ok_ = nullptr;
};

}  // namespace common
