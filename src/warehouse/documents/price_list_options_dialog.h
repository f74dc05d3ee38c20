#pragma once

#include <QString>
#include <vector>

#include "common/ui/windows/dialog_base.h"

class QLineEdit;
class QListWidget;

namespace warehouse {

// Parameters of the optimal price list: the suppliers' price lists to compare (each with the price
// column to read), or the mark-ups over the incoming deliveries for three price columns. What was
// edited last decides which of the two is stored and used.
class TdlgGenPrice : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  // PriceMethod values.
  static constexpr int kNothingChosen = 0;
  static constexpr int kByDeliveries = 1;
  static constexpr int kByPriceLists = 16;

  explicit TdlgGenPrice(QWidget* parent = nullptr);

  int PriceMethod() const { return price_method_; }
  const std::vector<int>& ProviderColumns() const { return provider_columns_; }

  // Shows the supplier's price column; the supplier price lists become the method.
  void SelectProvider(int row);
  // Checks the mark-ups, then stores the settings of the chosen method in one transaction.
  void btnOKClick() override;

  QListWidget* clbProviders() const { return clb_providers_; }
  QLineEdit* edtSelPriceColumn() const { return edt_sel_price_column_; }
  QLineEdit* edtAdd(int column) const { return edt_add_.at(column); }

 private:
  void LoadProviders();
  void StoreMarkups(const std::vector<int>& markups);
  void StoreProviders();

  QListWidget* clb_providers_;
  QLineEdit* edt_sel_price_column_;
  std::vector<QLineEdit*> edt_add_;
  std::vector<int> provider_columns_;
  int price_method_ = kNothingChosen;
};

}  // namespace warehouse
