#pragma once

#include "warehouse/cafe/cafe_services.h"
#include "common/ui/documents/stock_document.h"

namespace warehouse {

// The café's document windows made from their kinds: the check orders of the bar and the repair
// works of the repair desk, shown as ordinary documents.
QWidget* CreateCheckOrderWindow();
QWidget* CreateRepairWorksWindow();

// "Виробничий лист": a batch of a product made from its recipe. The database fills the lines from
// the recipe whenever the product or its amount changes; posting books the components out of the
// production storage and the product into its destination, or refuses naming what is short.
class TfrmDIProduce : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 24;

  explicit TfrmDIProduce(TCafeServices services, QWidget* parent = nullptr);

  void InitChild() override;
  void FillPickLists() override;

  // "Вибрати товар зі списку": a product that is exactly one recipe becomes the sheet's.
  void AddProduce();
  // The ellipsis of the product's name: any goods item.
  void ChooseProduct();
  // "Переглянути рецепт": the recipe book on the product.
  void MakeList();
  // A new amount of the product, stored at once; the lines follow.
  void SetAmount(double amount);

 private:
  void TakeProduct(const TPickedGoods& goods, bool new_sheet);

  TCafeServices services_;
};

}  // namespace warehouse
