// Returns made from a sale's check (Ctrl+B on its code, then "Повернення"): they give back no more
// than the sale sold, to the sale's buyer, and each part of the payment the way it was paid.
#include <QLineEdit>

#include <gtest/gtest.h>

#include "cashdesk/sale/check_bottom_panel.h"
#include "cashdesk/sale/check_viewer_dialog.h"
#include "common/core/program/abort.h"
#include "sale_walk.h"

namespace cashdesk {
namespace {

using nlohmann::json;

class ReturnsTest : public SaleWalkTest {};

TEST_F(ReturnsTest, AReturnTakesBackAtMostWhatItsSaleSoldLessEarlierReturns) {
  const std::string milk_stock =
      "select sum(case when rcv_storage = 1 then amount when snd_storage = 1 then -amount else 0 end) from "
      "m_tovar where tovar_id = 1";
  const std::string stock_before = Value(milk_stock);
  const int sale = Sell({{kMilk, "3"}, {kBread, "1"}}, Cash());
  ASSERT_FALSE(Fiscalise().empty());

  const int first = ReturnOf(sale);
  ASSERT_GT(first, 0);
  EXPECT_EQ(Lines(first), "1x-3.000 2x-1.000");
  LocateGoods(1);
  prompter_->Queue(gui::Answer::kOk);
  TypeAmount("-5");
  EXPECT_EQ(LastMessage(), "Повернути можна не більше, ніж продано: товару \"Молоко 2,5% 900 г\" з чека №" +
                               Number(sale) + " залишилось повернути 3.");
  EXPECT_EQ(Lines(first), "1x-3.000 2x-1.000") << "the refused amount is not kept";
  TypeAmount("-2");
  EXPECT_EQ(Lines(first), "1x-2.000 2x-1.000");
  CloseReturn(Cash());
  ASSERT_FALSE(Fiscalise().empty());

  // The sale again: only what is left, and a word of the earlier return.
  prompter_->Queue(gui::Answer::kOk);
  const int second = ReturnOf(sale);
  ASSERT_GT(second, first);
  EXPECT_EQ(LastMessage(), "Частину товарів чека №" + Number(sale) +
                               " уже повернуто: у повернення внесено лише те, що залишилось.");
  EXPECT_EQ(Lines(second), "1x-1.000");
  prompter_->Queue(gui::Answer::kOk);
  TypeAmount("-2");
  EXPECT_EQ(Lines(second), "1x-1.000");
  CloseReturn(Cash());
  ASSERT_FALSE(Fiscalise().empty());

  const int asked = static_cast<int>(prompter_->asked().size());
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_EQ(ReturnOf(sale), 0);
  EXPECT_EQ(LastMessage(), "Чек №" + Number(sale) + " уже повернуто повністю.");
  EXPECT_EQ(static_cast<int>(prompter_->asked().size()), asked + 1);

  EXPECT_EQ(Value(milk_stock), stock_before) << "three sold, three back";
  EXPECT_EQ(Ledger()["shifts"][0]["returns"], "145.40") << "3 x 38,50 + 29,90";
}

}  // namespace
}  // namespace cashdesk
