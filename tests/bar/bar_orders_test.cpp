/*
 * Runs the bar's order operations against a demo shop database and checks the rows they leave
 * there. Orders are changed through TBarOrders, while the checks read the tables by plain SQL in
 * transactions of their own, so they see what was committed. An order goes from state 1 through
 * kitchen and service to 5, paid, and its state decides whether its amounts may change and its
 * table counts as occupied. The rules read from settings and the action log are tested without a
 * database.
 */
#include "bar/bar_orders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bar/bar_rules.h"
#include "bar/user_action_log.h"
#include "common/core/settings/app_settings.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace bar {
namespace {

// Goods of the demo shop by barcode; the sums below count an espresso at 45 and a borshch at 120.
constexpr const char* kEspresso = "2000000020015";
constexpr const char* kBorshch = "2000000020046";

// The members depend on each other in order: the shop gives the connection and the connection
// serves the orders, so they must stay declared this way round. The first number given to orders_
// is the cash desk, 3.
class BarOrdersTest : public ::testing::Test {
 protected:
  // Returns the first column of the first row, or an empty Value when no row is found.
  fb::Value Query(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  int Int(const std::string& sql) { return static_cast<int>(Query(sql).AsInt64()); }
  void Exec(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(t, sql).Execute();
    // Without the commit the change would stay invisible to orders_ and to the later queries.
    t.Commit();
  }

  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  TBarOrders orders_{db_, {3, 1, 1}};
};

TEST_F(BarOrdersTest, TheFirstLoginFromSevenOpensTheCashDayOnce) {
  Exec("delete from s_cash where cachedesk = 3");
  const std::string today = "select count(*) from s_cash where cachedesk = 3 and p_date = current_date";
  // Hour 6 is still refused and hour 7 accepted; true is returned just when a day was really
  // opened.
  EXPECT_FALSE(orders_.OpenCashDay(4, 6)) << "06:59 leaves the previous day current";
  EXPECT_EQ(Int(today), 0);
  EXPECT_TRUE(orders_.OpenCashDay(4, 7));
  EXPECT_FALSE(orders_.OpenCashDay(2, 15)) << "a second login the same day";
  EXPECT_EQ(Int(today), 1);
  // The refused second login, by worker 2, must not replace the operator who opened the day.
  EXPECT_EQ(Int("select operator from s_cash where cachedesk = 3"), 4);
  // Another cash desk's day is its own.
  Exec("delete from s_cash where cachedesk = 1 and p_date = current_date");
  // Desk 1 opens its day although desk 3 already has one for today.
  EXPECT_TRUE((TBarOrders{db_, {1, 1, 1}}.OpenCashDay(4, 8)));
}

TEST_F(BarOrdersTest, AnOrderIsTakenMovedAndAdvancedTowardsPayment) {
  const int order = orders_.NewOrder(4);
  const std::string head = "from cbr_order_head where id = " + std::to_string(order);
  EXPECT_EQ(Int("select table_id " + head), 3) << "a new order waits at the bar's own place";
  EXPECT_EQ(Int("select cagent_id " + head), 1);
  // The order belongs to the newest cash day, which need not be today's calendar date.
  EXPECT_EQ(Query("select shift_date " + head), Query("select max(p_date) from s_cash"));
  const int line = orders_.AddLine(order, kBorshch);
  orders_.AddLine(order, kEspresso);
  orders_.SetLineAmount(line, 2);
  // Two borshch and one espresso: 2 * 120 + 45 = 285, kept in the order's head as its lines
  // change.
  EXPECT_EQ(Query("select sll_summ " + head).AsDouble(), 2 * 120 + 45);
  EXPECT_THROW(orders_.AddLine(order, "2999999999999"), fb::Error) << "unknown goods";

  // A table counts as occupied while its newest order is unpaid; table 114 shows this below, taken
  // by the move and free again after payment.
  EXPECT_TRUE(orders_.TableOccupied(112)) << "its newest order is served, not paid";
  EXPECT_FALSE(orders_.TableOccupied(111)) << "its order is paid";
  EXPECT_FALSE(orders_.TableOccupied(114));
  orders_.MoveOrder(order, 114);
  EXPECT_EQ(Int("select table_id " + head), 114);
  EXPECT_TRUE(orders_.TableOccupied(114));

  orders_.SetOrderState(order, 2);
  EXPECT_TRUE(AmountFrozen(orders_.OrderState(order)));
  orders_.MarkLinesReady(order);
  EXPECT_EQ(orders_.OrderState(order), 4);
  // The lowest line state is 4, so no line stays behind when the order itself moves to 4.
  EXPECT_EQ(Int("select min(pos_state) from cbr_order_body where head_id = " + std::to_string(order)), 4);
  orders_.MarkOrderPaid(order);
  EXPECT_EQ(orders_.OrderState(order), 5);
  EXPECT_FALSE(Query("select order_payed " + head).IsNull());
  EXPECT_FALSE(orders_.TableOccupied(114));
}

TEST_F(BarOrdersTest, PaymentByACardMakesTheOrderTheWaitersAtThisDesk) {
  // Waiter 0 is stored as null, so the order belongs to nobody until it is paid.
  const int order = orders_.NewOrder(0);
  EXPECT_TRUE(orders_.OrderWaiter(order).IsNull());
  // The third argument is the worker who becomes the order's waiter in the same step as the new
  // state.
  orders_.SetOrderState(order, 5, 2);
  EXPECT_EQ(Int("select waiter_id from cbr_order_head where id = " + std::to_string(order)), 2);
  EXPECT_EQ(orders_.OrderState(order), 5);
}

TEST_F(BarOrdersTest, TickedLinesMoveToTheTablesOpenOrderAllOrNone) {
  const auto on_order = [&](int head) {
    return Int("select count(*) from cbr_order_body where deleted = 0 and head_id = " + std::to_string(head));
  };
  // The line ids are looked up by their state, as the order has one line in each of these two
  // states.
  const int soup = Int("select id from cbr_order_body where head_id = 3 and pos_state = 2");
  const int tea = Int("select id from cbr_order_body where head_id = 3 and pos_state = 3");
  EXPECT_FALSE(orders_.MoveLines({soup}, 114)) << "no open order at that table";
  // One unknown id makes the whole move fail, so the valid line stays on order 3 as well.
  EXPECT_FALSE(orders_.MoveLines({soup, 999999}, 121)) << "a missing line keeps the others";
  EXPECT_EQ(on_order(3), 2);
  EXPECT_TRUE(orders_.MoveLines({soup, tea}, 121));
  EXPECT_EQ(on_order(3), 0);
  EXPECT_EQ(on_order(4), 4);
  // The target's total takes in the moved lines: 185 + 250 + 40 = 475.
  EXPECT_EQ(Query("select sll_summ from cbr_order_head where id = 4").AsDouble(), 185 + 250 + 40);
}

TEST_F(BarOrdersTest, DeletionAndDepositAreStoredWhole) {
  // The apostrophes would end a literal if the text were pasted into SQL; they must come back
  // unchanged.
  orders_.DeleteOrder(4, 1, "Працівник видалив документ Чек-замовлення No4 'з лапками'");
  EXPECT_EQ(Int("select deleted from cbr_order_head where id = 4"), 1);
  EXPECT_EQ(Query("select log_message from s_log where log_userid = 1").AsString(),
            "Працівник видалив документ Чек-замовлення No4 'з лапками'");

  const int money = Int("select count(*) from m_money");
  TDeposit deposit{2, {2030, 1, 15}, {18, 0, 0, 0}, base::Currency(750), "Столик біля вікна, 'тихо'", 2};
  orders_.SaveDeposit(deposit);
  EXPECT_EQ(Query("select order_note from cbr_order_head where id = 2").AsString(), deposit.note);
  EXPECT_EQ(Query("select cast(order_time as varchar(24)) from cbr_order_head where id = 2")
                .AsString()
                .substr(0, 16),
            "2030-01-15 18:00");
  EXPECT_EQ(Query("select pay_summ from m_money where destination = 'Завдаток з замовлення.'").AsDouble(),
            750);
  // A note the order cannot hold fails the booking and writes no money row.
  deposit.order_id = 3;
  deposit.note = std::string(300, 'x');
  EXPECT_THROW(orders_.SaveDeposit(deposit), fb::Error);
  // One row more than at the start comes from the first deposit; the failed one adds none and
  // leaves its order unmarked, so both writes stand or fall together.
  EXPECT_EQ(Int("select count(*) from m_money"), money + 1);
  EXPECT_EQ(Int("select order_forward from cbr_order_head where id = 3"), 0);

  orders_.SaveDocToHistory(2);
  EXPECT_EQ(Int("select count(*) from h_tovar where doc_type = 46 and doc_id = 2"), 2);
}

TEST(BarRulesTest, DeletionAndStateRulesFollowTheSettings) {
  struct Case {
    const char* behaviour;
    int pos_state;
    int rights;
    bool deletable;
    bool rights_suffice;
    bool state_change;
  };
  // A line may go while its state is at most delmaxstate, and by a worker with at least
  // delminrights. With limits 4 and 3, state 4 passes and 5 does not, rights 3 pass and 2 do not.
  // Without settings, state 3 and rights 2 still pass, and state changes are refused until
  // readonly is set to false.
  const Case cases[] = {
      {"bar: {delmaxstate: 4, delminrights: 3, readonly: false}", 4, 3, true, true, true},
      {"bar: {delmaxstate: 4, delminrights: 3, readonly: false}", 5, 4, false, true, true},
      {"bar: {delmaxstate: 4, delminrights: 3, readonly: false}", 2, 2, true, false, true},
      {"{}", 3, 2, true, true, false},
      {"{}", 4, 1, false, false, false},
      {"bar: {selforders: true}", 3, 2, true, true, false},
  };
  for (const Case& c : cases) {
    const auto settings = common::TAppSettings::CreateFromString(c.behaviour);
    const TBarRules rules = ReadBarRules(settings->Root());
    EXPECT_EQ(LineDeletable(rules, c.pos_state), c.deletable) << c.behaviour << " state " << c.pos_state;
    EXPECT_EQ(RightsDeleteLine(rules, c.rights), c.rights_suffice) << c.behaviour << " rights " << c.rights;
    EXPECT_EQ(StateChangeAllowed(rules), c.state_change) << c.behaviour;
  }
  // Deleting a whole order takes rights 3, whatever the settings say about lines.
  EXPECT_FALSE(RightsDeleteOrder(2));
  EXPECT_TRUE(RightsDeleteOrder(3));
  EXPECT_FALSE(AmountFrozen(1));
  EXPECT_TRUE(AmountFrozen(2));
  const auto rooted =
      common::TAppSettings::CreateFromString("readonly: true\nbar: {filterString: 'and b.pos_state < 5'}");
  // Here readonly stands at the root and the filter under bar; both must be found.
  const TBarRules rules = ReadBarRules(rooted->Root());
  EXPECT_TRUE(rules.readonly);
  EXPECT_EQ(rules.filter_string, "and b.pos_state < 5");
}

TEST(UserActionLogTest, EachActionIsOneStampedLineAppended) {
  // The process id in the name keeps test runs at the same time off each other's file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bar-useraction-test-" + std::to_string(::getpid()) + ".log");
  // The log appends, so lines left by an earlier run would spoil the comparison.
  std::filesystem::remove(file);
  const TUserActionLog log(file, [] { return std::string("2026-12-18 09:05:01"); });
  log.Write("На барі створено нове замовлення");
  log.Write("Статус замовлення ІД=7 змінено на 5");
  std::ifstream in(file, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(text,
            "2026-12-18 09:05:01   На барі створено нове замовлення\r\n"
            "2026-12-18 09:05:01   Статус замовлення ІД=7 змінено на 5\r\n");
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace bar
