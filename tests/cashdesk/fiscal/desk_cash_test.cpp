// The cash a desk holds, as the hand-over proposes it, as the Z report's guard counts it and as the
// café's day report shows it: each desk counts its own money rows, a mixed payment's cash part and
// service cash included. Each desk of the test is one of its own on a shop database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "cashdesk/fiscal/rro_fiscal.h"
#include "cashdesk/sale/check/check_payment.h"
#include "common/core/shop/cash_handover.h"
#include "common/core/shop/cash_movement.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fiscal_desk.h"
#include "shop_database.h"

namespace vesk_test {
namespace {

using base::Currency;

// "168.50": money as the failures print it.
std::string Text(Currency value) {
  return base::CurrToStrF(value, base::FloatFormat::kFixed, 2, base::InvariantFormatSettings());
}

class DeskCashTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = new SimProcess(); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  // A desk of its own; the register ids stay apart from other runs of the suite.
  std::unique_ptr<FiscalDesk> NewDesk() {
    static int next = 0;
    ++next;
    return std::make_unique<FiscalDesk>(db_, *sim_, 710000 + next * 10 + (getpid() % 10), 200 + next);
  }
  // A check of `milk` milks paid with that much cash and the rest by card: a mixed payment.
  int MixedCheck(FiscalDesk& desk, double milk, Currency cash) {
    const int check = desk.NewCheck({{FiscalDesk::kMilk, milk}});
    cashdesk::TPaymentParts parts;
    parts.cash = cash;
    parts.terminal = Currency::FromDouble(38.5 * milk) - cash;
    EXPECT_EQ(cashdesk::PayCheck(db_, check, parts, 1, desk.cachedesk_id()).pay_form,
              cashdesk::pay_form::kMixed);
    return check;
  }
  void Move(FiscalDesk& desk, bool incoming, Currency sum) {
    common::TCashMovement movement;
    movement.incoming = incoming;
    movement.sum = sum;
    movement.reason = "Розмінна монета";
    movement.operator_id = 2;
    movement.day = std::floor(base::Now());
    common::WriteCashMovement(db_, movement, 1, desk.cachedesk_id());
  }
  std::string Proposed(FiscalDesk& desk) {
    common::THandoverOptions options;
    options.money_include = true;
    return Text(common::ProposeHandover(db_, 1, desk.cachedesk_id(), options, base::Now()).total);
  }
  // "Внесено готівки" of today's café report of the shop's storage.
  Currency CafeCashIn() {
    fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
    tx.Start();
    fb::Statement report(tx,
                         "select out_mon from cbr_get_dailyreport_general(current_date, 1) where out_str = "
                         "'Внесено готівки'");
    report.Execute();
    EXPECT_TRUE(report.Fetch());
    return Currency::FromRaw(report.Get(0).AsNumeric().Rescaled(-4).value);
  }

  static SimProcess* sim_;
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

SimProcess* DeskCashTest::sim_ = nullptr;

TEST_F(DeskCashTest, TheHandOverProposesTheCashPartOfMixedPaymentsAndTheMovementsOfItsDesk) {
  std::unique_ptr<FiscalDesk> desk = NewDesk();
  std::unique_ptr<FiscalDesk> other = NewDesk();
  desk->NewCheck({{FiscalDesk::kMilk, 1}});  // 38.50 in cash
  MixedCheck(*desk, 4, Currency(100));       // 154.00: 100.00 in cash, 54.00 by card
  Move(*desk, true, Currency(40));
  Move(*desk, false, Currency(10));
  MixedCheck(*other, 2, Currency(50));
  Move(*other, true, Currency(500));
  EXPECT_EQ(Proposed(*desk), "168.50");  // 38.50 + 100 + 40 - 10
  EXPECT_EQ(Proposed(*other), "550.00");
}

TEST_F(DeskCashTest, TheZReportsGuardCountsMixedAndServiceCashOfTheShift) {
  std::unique_ptr<FiscalDesk> desk = NewDesk();
  desk->fiscal().CheckOpenRROShift();
  desk->fiscal().FiscaliseCheck(desk->NewCheck({{FiscalDesk::kMilk, 1}}));
  desk->fiscal().FiscaliseCheck(MixedCheck(*desk, 4, Currency(100)));
  desk->fiscal().FiscaliseCheck(desk->NewCheck({{FiscalDesk::kMilk, 1}}, "", cashdesk::pay_form::kTerminal));
  ASSERT_FALSE(desk->fiscal().DoRROCashinout(Currency(20), cashdesk::rro::kCashIn).empty());
  ASSERT_FALSE(desk->fiscal().DoRROCashinout(Currency(5), cashdesk::rro::kCashOut).empty());
  const int shift = desk->status().ActiveShiftID;
  EXPECT_EQ(Text(cashdesk::ShiftCashBalance(desk->fiscal().Db(), shift, desk->rro_id(), false)),
            "153.50");  // 38.50 + 100 + 20 - 5
}

TEST_F(DeskCashTest, TheCafesDayReportCountsOnlyTheCafesDesks) {
  const Currency before = CafeCashIn();
  std::unique_ptr<FiscalDesk> shop_desk = NewDesk();
  MixedCheck(*shop_desk, 2, Currency(50));
  Move(*shop_desk, true, Currency(40));
  EXPECT_EQ(Text(CafeCashIn()), Text(before)) << "the shop's desk is no desk of the café";
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.ExecuteImmediate(
      "insert into m_money (pay_summ, incoming, pay_type, operator, destination, commited, storage, "
      "cachedesk, pay_date) values (200, 1, 2, 2, 'Завдаток з замовлення.', 1, 1, 3, current_timestamp)");
  tx.Commit();
  EXPECT_EQ(Text(CafeCashIn()), Text(before + Currency(200)));
}

}  // namespace
}  // namespace vesk_test
