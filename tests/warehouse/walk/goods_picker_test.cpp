#include <QCheckBox>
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

// A goods item made in the picker had no code: it went into documents, and their posting failed with
// the engine's trace. The card makes a code for an item that has none, or refuses to store it so.
TEST_F(GoodsPickerTest, AGoodsItemMadeInThePickerGetsACode) {
  common::TdlgSelTovar& picker = *dialogs_->dlgSelTovar;
  picker.WaitLoaded();
  bool shown_checked = false;
  answer = [&](QDialog& dialog) {
    auto& card = dynamic_cast<common::TdlgAddTovar&>(dialog);
    shown_checked = card.chbAutoCode()->isEnabled() && card.chbAutoCode()->isChecked();
    card.edtName()->setText(QStringLiteral("Мед гречаний 250 г"));
    card.btnOKClick();
    return true;
  };
  picker.NewTovar();
  const int added = picker.TovarID();
  ASSERT_GT(added, 0);
  EXPECT_TRUE(shown_checked) << "the card offers the code of an item without one";
  EXPECT_EQ(Rows("select count(*) from c_aggrtovar where tovar_id = " + std::to_string(added)),
            std::vector<std::string>{"1"});

  // Unticked, the code is asked for and nothing is stored.
  Execute("insert into r_tovar (id, name, ttype) values (9901, 'Без коду', 1)");
  common::TdlgAddTovar& card = *dialogs_->dlgAddTovar;
  card.SetTovarID(9901);
  EXPECT_TRUE(card.chbAutoCode()->isChecked());
  card.chbAutoCode()->setChecked(false);
  card.edtName()->setText(QStringLiteral("Інша назва"));
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_ANY_THROW(card.btnOKClick());
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            "Товар без коду не можна провести в документах: залиште позначку «Автоматично згенерувати "
            "штрих-код для товару».");
  EXPECT_EQ(Rows("select name from r_tovar where id = 9901"), std::vector<std::string>{"Без коду"});
}

}  // namespace
}  // namespace warehouse
