// Returns made from a sale's check (Ctrl+B on its code, then "Повернення"): they give back no more
// than the sale sold, to the sale's buyer, and each part of the payment the way it was paid.
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "base/numbers/format_float.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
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

// A check paid with bonus, card and cash (30 + 20 + 24,69 for two milk at the card holder's 37,345),
// returned one milk at a time: each return keeps the sale's buyer and pays each part back the way it
// was paid, and the second one exactly what the first left, to the kopeck.
TEST_F(ReturnsTest, AReturnKeepsTheBuyerAndPaysEachPartBackTheWayItWasPaid) {
  const std::string bonus =
      "select sum(iif(incoming = 0, pay_summ, -pay_summ)) from m_money where ext_contragent = 19 and "
      "commited = 1 and deleted = 0 and currency = 4";
  const std::string bonus_before = Value(bonus);
  const int sale = Sell({{kMilk, "2"}}, {base::Currency(30), base::Currency(20)}, 99000198);
  ASSERT_EQ(Head("PAY_FORM"), "5");
  ASSERT_FALSE(Fiscalise().empty());
  struct Half {
    const char* cash;  // paid back in cash
    const char* typed;
  };
  for (const Half half : {Half{"12.35", "-12,35"}, Half{"12.34", "-12,34"}}) {
    if (std::string(half.cash) == "12.34") {
      prompter_->Queue(gui::Answer::kOk);  // "Частину товарів чека ... уже повернуто"
    }
    ASSERT_GT(ReturnOf(sale), 0) << half.cash;
    EXPECT_EQ(Head("EXT_CONTRAGENT"), "19") << half.cash;
    TypeAmount("-1");
    QString info;
    TPaymentParts proposed;
    modal_ = [&](QDialog& dialog) {
      auto& calcs = dynamic_cast<TdlgBonusCalcs&>(dialog);
      info = calcs.lblInfo()->text();
      proposed = calcs.Parts();
      return true;
    };
    EXPECT_TRUE(Desk().btnPayWithBonusClick()) << half.cash;
    EXPECT_EQ(info.toStdString(), "Клієнт Шевчук Марія Василівна") << half.cash;
    EXPECT_EQ(proposed.bonus, -base::Currency(15)) << half.cash;
    EXPECT_EQ(proposed.terminal, -base::Currency(10)) << half.cash;
    EXPECT_EQ(base::FormatCurr("0.00", -proposed.cash, base::InvariantFormatSettings()), half.cash);
    TypePaid(half.typed);
    Commit();
    ASSERT_EQ(Head("COMMITED"), "1") << half.cash;
    ASSERT_FALSE(Fiscalise().empty()) << half.cash;
    const json document = Ledger()["shifts"][0]["documents"].back();
    EXPECT_EQ(document["subtype"], 1) << half.cash;
    EXPECT_EQ(document["payments"],
              json({{"БОНУСИ, СЕРТИФІКАТИ", "15.00"}, {"ГОТІВКА", half.cash}, {"КАРТКА", "10.00"}}))
        << half.cash;
  }
  EXPECT_EQ(Value(bonus), bonus_before) << "the bonus paid went back to the bonus account";
  const json shift = Ledger()["shifts"][0];
  EXPECT_EQ(shift["sales"], "74.69");
  EXPECT_EQ(shift["returns"], "74.69");
}

// A check that sells and takes back at once cannot be fiscalised: a desk with a fiscal register closes
// none, and books nothing for it.
TEST_F(ReturnsTest, ADeskWithARegisterClosesNoCheckOfSalesAndReturns) {
  Desk().CreateNewCheck();
  Scan(QString::fromLatin1(kMilk));
  TypeAmount("-1");
  Scan(QString::fromLatin1(kBread));
  const std::string check = std::to_string(Desk().CheckID());
  const std::string mixed = "Не можна фіскалізовувати чек де є одночасно продажі і повернення.";
  prompter_->Queue(gui::Answer::kOk);
  modal_ = [](QDialog&) { return true; };
  EXPECT_FALSE(Desk().btnPayWithBonusClick());
  EXPECT_EQ(LastMessage(), mixed);
  TypePaid("-8,60");
  prompter_->Queue(gui::Answer::kOk);
  Commit();
  EXPECT_EQ(LastMessage(), mixed);
  EXPECT_EQ(Value("select commited || ' ' || pay_form from out_check where id = " + check), "0 1");
  EXPECT_EQ(Value("select count(*) from m_money where doc_type = 3 and doc_id = " + check), "0");
}

// A line set to 0 sells nothing: the check closes and is fiscalised as the sale of its other lines.
TEST_F(ReturnsTest, ACheckWithALineSetToZeroClosesAndIsFiscalisedAsASale) {
  const int sale = Sell({{kMilk, "2"}, {kBread, "0"}}, Cash());
  EXPECT_EQ(Lines(sale), "1x2.000 2x0.000");
  EXPECT_FALSE(Fiscalise().empty()) << LastMessage();
  EXPECT_EQ(
      Value("select doc_subtype || ' ' || doc_sum from rro_docs where check_id = " + std::to_string(sale)),
      "0 77.00");
}

}  // namespace
}  // namespace cashdesk
