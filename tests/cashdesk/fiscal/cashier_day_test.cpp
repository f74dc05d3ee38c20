// A cashier's day at Vesk on the simulator, as the staff play it: a sale, a return beyond its sale
// refused, a partial return of a check paid partly with bonuses, a sale paid by card and cash and its
// partial return paid back both ways, a cancelled check followed by service cash (the cash dialog shows
// what the drawer holds), the hand-over followed by a sale, the Z report with lost answers, and a sale
// after it, which no shift can take: refused before anything is booked. At the end the service's
// ledger, the Z report and the database agree to the kopeck, and nothing went to the service twice.
#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "base/numbers/format_float.h"
#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "sale_walk.h"

namespace cashdesk {
namespace {

using base::Currency;
using nlohmann::json;

Currency Money(const json& text) {
  return text.is_string()
             ? base::StrToCurrDef(text.get<std::string>(), Currency(), base::InvariantFormatSettings())
             : Currency::FromDouble(text.get<double>());
}

std::string Kop(Currency value) {
  return base::FormatCurr("0.00", value, base::InvariantFormatSettings());
}

// The cash the drawer holds by the service's documents of the shift: cash sales and returns (their
// cash part when paid two ways), service cash in and out.
Currency LedgerDrawer(const json& shift) {
  Currency drawer;
  for (const json& document : shift["documents"]) {
    const Currency cash =
        document["payments"].contains("ГОТІВКА") ? Money(document["payments"]["ГОТІВКА"]) : Currency();
    const int subtype = document["type"] == 0 ? document["subtype"].get<int>() : -1;
    drawer += subtype == 0   ? cash
              : subtype == 1 ? -cash
              : subtype == 2 ? Money(document["sum"])
              : subtype == 4 ? -Money(document["sum"])
                             : Currency();
  }
  return drawer;
}

class CashierDayTest : public SaleWalkTest {
 protected:
  // Service cash through the cash dialog; gives the cash the dialog showed for the shift.
  Currency MoveCash(int operation, const char* summ) {
    Currency shown;
    modal_ = [operation, summ, &shown](QDialog& dialog) {
      auto& cash = dynamic_cast<TdlgECRCash&>(dialog);
      shown = cash.CashToday();
      cash.SetOperation(operation);
      cash.edtSumm()->setText(QString::fromUtf8(summ));
      return true;
    };
    prompter_->Queue(gui::Answer::kYes);  // the direction and the sum confirmed
    main_->MoveCash();
    return shown;
  }
  // The database's sum of the shift's confirmed documents of that kind.
  Currency DatabaseSum(int shift, const std::string& subtypes) {
    return base::StrToCurrDef(
        Value("select coalesce(sum(doc_sum), 0) from rro_docs where doc_status = 1 and doc_type = 0 and "
              "shift_id = " +
              std::to_string(shift) + " and doc_subtype in (" + subtypes + ")"),
        Currency(), base::InvariantFormatSettings());
  }
};

TEST_F(CashierDayTest, TheDaysMoneyAgreesToTheKopeckWhereverItIsCounted) {
  Execute("delete from s_cash");  // no earlier hand-overs: the hour is the usual one
  main_->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("passcash")
      .SetValue("moneyinclude", true);

  // A sale, and its return: five milk asked back of three sold is refused, one is given back.
  const int sale = Sell({{kMilk, "3"}}, Cash());
  ASSERT_FALSE(Fiscalise().empty());
  ASSERT_GT(ReturnOf(sale), 0);
  prompter_->Queue(gui::Answer::kOk);
  TypeAmount("-5");
  EXPECT_NE(LastMessage().find("залишилось повернути 3"), std::string::npos) << LastMessage();
  TypeAmount("-1");
  CloseReturn(Cash());
  ASSERT_FALSE(Fiscalise().empty());

  // Two milk for a card holder, 30 of it in bonuses; one is brought back.
  const int bonus_sale = Sell({{kMilk, "2"}}, Bonus(30), 99000198);
  ASSERT_FALSE(Fiscalise().empty());
  ASSERT_GT(ReturnOf(bonus_sale), 0);
  EXPECT_EQ(Head("EXT_CONTRAGENT"), "19");
  TypeAmount("-1");
  TPaymentParts back;
  modal_ = [&back](QDialog& dialog) {
    back = dynamic_cast<TdlgBonusCalcs&>(dialog).Parts();
    return true;
  };
  ASSERT_TRUE(Desk().btnPayWithBonusClick());
  EXPECT_EQ(back.bonus, -Currency(15));
  TypePaid(base::FormatCurr("0.00", back.cash));
  Commit();
  ASSERT_FALSE(Fiscalise().empty());

  // Three milk by card and cash (100 and 15,50); two are brought back and paid back as the sale was
  // paid: 66,67 to the card, 10,33 in cash.
  const int two_way = Sell({{kMilk, "3"}}, {Currency(), Currency(100)});
  ASSERT_FALSE(Fiscalise().empty());
  ASSERT_GT(ReturnOf(two_way), 0);
  TypeAmount("-2");
  Pay({Currency(), Currency::FromRaw(666700)});
  TypePaid("-10,33");
  Commit();
  EXPECT_EQ(Head("COMMITED"), "1");
  EXPECT_EQ(Head("PAY_FORM"), "5");
  ASSERT_FALSE(Fiscalise().empty());

  // A check cancelled, then service cash: the next fiscal call asks who is at the desk. The cash dialog
  // shows what the drawer holds by the service's documents.
  Desk().CreateNewCheck();
  Scan(QString::fromLatin1(kMilk));
  Desk().DeleteCheck();
  ASSERT_EQ(main_->UserID(), 0);
  const Currency before_cash_in = LedgerDrawer(Ledger()["shifts"][0]);
  EXPECT_EQ(Kop(MoveCash(TdlgECRCash::kPutIn, "5300")), Kop(before_cash_in));
  EXPECT_EQ(Kop(MoveCash(TdlgECRCash::kTakeOut, "100")), Kop(before_cash_in + Currency(5300)));
  const int shift = main_->Hardware().PRROStatus().ActiveShiftID;
  json ledger = Ledger()["shifts"][0];
  ASSERT_EQ(ledger["cash_in"], "5300.00") << LastMessage();
  ASSERT_EQ(ledger["cash_out"], "100.00") << LastMessage();

  // The hand-over proposes what the drawer holds by the service's documents.
  const Currency drawer = LedgerDrawer(ledger);
  Currency proposed;
  QString notice;
  modal_ = [&](QDialog& dialog) {
    auto& pass = dynamic_cast<common::TdlgPassCash&>(dialog);
    pass.show();
    proposed = pass.TodaySumm();
    notice = pass.lblNotice()->isVisibleTo(&pass) ? pass.lblNotice()->text() : QString();
    pass.edtLogin()->setText(QStringLiteral("oksana"));
    pass.edtPassword()->setText(QStringLiteral("kasa-2024"));
    pass.chbSetTomorrow()->setChecked(true);
    pass.btnOKClick();
    pass.hide();
    return true;
  };
  main_->PassCash();
  EXPECT_EQ(Kop(proposed), Kop(drawer));
  EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
  EXPECT_EQ(Value("select pass_summ from s_cash where p_date = current_date"), Kop(drawer));

  // A sale after it counts for tomorrow and shows in the window.
  const int late = Sell({{kBread, "1"}}, Cash());
  EXPECT_EQ(Value("select iif(doc_date = current_date + 1, 1, 0) from out_check where id = " +
                  std::to_string(late)),
            "1");
  Desk().fdsHeaders().FullRefresh();
  EXPECT_TRUE(Desk().fdsHeaders().Locate("ID", fb::Value(late)));
  ASSERT_FALSE(Fiscalise().empty());

  // The Z report, three answers of it and one of the closing lost.
  kelvarn::TKelvarnTransport transport = Desk().Devices().Client()->Transport();
  transport.request_timeout_ms = 700;
  transport.retry_step_ms = 10;
  Desk().Devices().Client()->SetTransport(transport);
  sim_.Control("/sim/fault", {{"path", "/doc/10/"}, {"kind", "lost-reply"}, {"count", 4}});
  const std::size_t printed = sim_.Control("/sim/printed").size();
  main_->ZReport();
  EXPECT_FALSE(main_->Hardware().PRROStatus().IsActiveShift) << LastMessage();
  EXPECT_EQ(Desk().BottomPanel().lblShiftInfo()->text().toStdString(), "");

  ledger = Ledger()["shifts"][0];
  EXPECT_TRUE(ledger["closed"]);
  const json zreport = sim_.Control("/sim/printed").back()["document"];
  ASSERT_EQ(sim_.Control("/sim/printed").size(), printed + 1);
  ASSERT_EQ(zreport["header"]["title"], "Z-звіт по фіскальній зміні");
  std::map<std::string, std::string> z;
  for (const json& line : zreport["content"]) {
    EXPECT_NE(line["name"], "Значення з БД") << "the service and the database differ: " << zreport.dump();
    z[line["name"].get<std::string>()] = Kop(Money(line["price"]));
  }
  EXPECT_EQ(z["Загальна виручка"], ledger["sales"]);
  EXPECT_EQ(z["Повернення"], ledger["returns"]);
  EXPECT_EQ(z["Службове внесення"], ledger["cash_in"]);
  EXPECT_EQ(z["Службова видача"], ledger["cash_out"]);
  EXPECT_EQ(Kop(DatabaseSum(shift, "0")), ledger["sales"]);
  EXPECT_EQ(Kop(DatabaseSum(shift, "1")), ledger["returns"]);
  EXPECT_EQ(Kop(DatabaseSum(shift, "2")), ledger["cash_in"]);
  EXPECT_EQ(Kop(DatabaseSum(shift, "4")), ledger["cash_out"]);
  // The checks as the desk keeps them: sales and returns by their own sums.
  EXPECT_EQ(Value("select sum(c.sll_summ) from out_check c join rro_docs d on d.check_id = c.id and "
                  "d.doc_status = 1 and d.doc_subtype = 0 where d.shift_id = " +
                  std::to_string(shift)),
            ledger["sales"]);
  EXPECT_EQ(Value("select -sum(c.sll_summ) from out_check c join rro_docs d on d.check_id = c.id and "
                  "d.doc_status = 1 and d.doc_subtype = 1 where d.shift_id = " +
                  std::to_string(shift)),
            ledger["returns"]);
  // Each document once: the service holds what the database confirmed, no more.
  EXPECT_EQ(
      Value("select count(*) from rro_docs where doc_status = 1 and shift_id = " + std::to_string(shift)),
      std::to_string(ledger["documents"].size()));

  // A sale now would need a new shift, which no hand-over's day opens: refused before anything is
  // booked, by a new check and by a scan alike.
  const std::string booked =
      "select (select count(*) from out_check) || ' ' || (select count(*) from m_tovar) from rdb$database";
  const std::string before = Value(booked);
  for (const bool by_scan : {false, true}) {
    prompter_->Queue(gui::Answer::kOk);
    try {
      if (by_scan) {
        Scan(QString::fromLatin1(kBread));
      } else {
        Desk().CreateNewCheck();
      }
    } catch (const common::AbortError&) {
    }
    EXPECT_EQ(LastMessage().rfind("Не можна відкривати фіскальну зміну після того як ви здали касу.", 0), 0u)
        << LastMessage();
    EXPECT_NE(LastMessage().find("наступного дня"), std::string::npos) << LastMessage();
  }
  EXPECT_EQ(Value(booked), before);
}

}  // namespace
}  // namespace cashdesk
