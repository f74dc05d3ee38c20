#pragma once

#include <QString>

#include "common/ui/documents/stock_document.h"

class QLabel;

namespace warehouse {

// Suppliers' price lists: the operator of a new list, ticked lines, the number of lines per group, the
// supplier prices and articles of a line's goods, the clean-up of deleted lists and the optimal price
// list made from the suppliers' offers or the deliveries.
class TfrmDIPrices : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIPrices(QWidget* parent = nullptr);
  ~TfrmDIPrices() override;

  void InitChild() override;

  // Removes the goods that only deleted price lists of the chosen supplier refer to, after asking.
  void CleanDB();
  // The supplier prices of the current line's goods.
  void ShowExtInfo();
  // The articles and names of the current line's goods at the suppliers.
  void ShowConnections();
  // Asks for the method, then makes the optimal price list of the firm and shows it.
  void GenerateOptimalPrice();
  // "Група ... N позицій." for the current group and price list.
  QString PositionCountText();

  QLabel* lblPosCount() const { return lbl_pos_count_; }

 private:
  void FollowTick(const data::Field& tick);
  void ShowPositionCount();

  QLabel* lbl_pos_count_ = nullptr;
  int tree_listener_ = -1;
};

}  // namespace warehouse
