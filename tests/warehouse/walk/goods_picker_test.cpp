#include <QLineEdit>

#include <gtest/gtest.h>

#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_picker.h"
#include "demo_tarvo.h"
#include "warehouse/books/goods_book.h"

namespace warehouse {
namespace {

class GoodsPickerTest : public testing::DemoTarvoTest {
 protected:
  // The goods card answered OK with the name typed in.
  void CardSaves(const QString& name) {
    answer = [name](QDialog& dialog) {
      auto& card = dynamic_cast<common::TdlgAddTovar&>(dialog);
      card.edtName()->setText(name);
      card.btnOKClick();
      return true;
    };
  }
  // The picker's row of the goods item as it shows it, whatever group the picker is on.
  std::string PickerName(int tovar_id) {
    data::SqlDataSet& list = dialogs_->dlgSelTovar->fdsGroupTovar();
    const bool filtered = list.Filtered();
    list.SetFiltered(false);
    const std::string name =
        list.Locate("TOVAR_ID", fb::Value(tovar_id)) ? list.FieldByName("TOVAR_NAME").AsString() : "<no row>";
    list.SetFiltered(filtered);
    return name;
  }
};

// The picker reads the goods once per run: a card saved in the goods book left its old row there.
TEST_F(GoodsPickerTest, ACardSavedInTheGoodsBookShowsInThePicker) {
  dialogs_->dlgSelTovar->WaitLoaded();
  auto& book = OpenFromMenu<TfrmRTovar>("mniRefTovar");
  ASSERT_FALSE(book.fdsGroupTovar().IsEmpty());
  const int edited = static_cast<int>(book.fdsGroupTovar().FieldByName("TOVAR_ID").AsInteger());
  CardSaves(QStringLiteral("Чай зелений з жасмином 50 г"));
  book.EditTovar();
  EXPECT_EQ(PickerName(edited), "Чай зелений з жасмином 50 г");

  CardSaves(QStringLiteral("Чай білий 30 г"));
  book.NewTovar();
  const int added = dialogs_->dlgAddTovar->TovarID();
  ASSERT_GT(added, 0);
  EXPECT_EQ(PickerName(added), "Чай білий 30 г");
}

}  // namespace
}  // namespace warehouse
