/*
 * Checks how the database prices the lines of a sales check under the discount rules. The tests
 * insert a check and lines with just the goods code and amount, then read back the rule, price and
 * sum that the database filled in. One test runs a table of one-line cases and rolls each back.
 * Another commits a chain of sales to one buyer, so its steps depend on their order. The last asks
 * which rules belong to a client.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace warehouse {
namespace {

// The demo rules: 1 coffee 5 % and 2 the dairy group 3 % for every card holder (priority 10), 3 milk
// 7 % for client 17 (20), 4 and 5 for regular buyers (type 9) from 1000 at 5 % (30) and from 500 at
// 3 % (31), counting 90 days. Clients 17 and 18 (type 4) and 19 (type 9) hold cards, 15 does not.
constexpr const char* kMilk = "2000000000015";    // 38.50, dairy
// No goods or group rule of the demo set covers bread, so the cumulative rules can be tested on it
// alone.
constexpr const char* kBread = "2000000000022";   // 29.90
constexpr const char* kCoffee = "2000000000039";  // 189.00
constexpr const char* kKefir = "4826624708070";   // 53.70, a group below dairy

class DiscountSaleTest : public ::testing::Test {
 protected:
  // Runs the statements in order in one transaction; the commit is needed because Value() reads
  // outside it.
  void Execute(const std::vector<std::string>& statements) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.Start();
    for (const std::string& sql : statements) {
      transaction.ExecuteImmediate(sql);
    }
    transaction.Commit();
  }
  std::string Value(const std::string& sql) {
    const auto rows = testsupport::QueryRows(shop_.path(), sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }

  // A new open check of the buyer (none: anonymous) dated today.
  int NewCheck(const std::string& buyer) {
    const int id = next_check_++;
    // The buyer goes into the SQL unquoted, so the text null becomes a real SQL null.
    Execute({"insert into out_check (id, storage, cachedesk, ext_contragent) values (" + std::to_string(id) +
             ", 1, 1, " + buyer + ")"});
    return id;
  }
  // Sells the goods on the check: the rule that priced the line (0: none), its price and its sum.
  std::string Sell(int check, const char* code, const char* amount) {
    Execute({"insert into out_checkbody (check_id, tovar_code, amount) values (" + std::to_string(check) +
             ", '" + code + "', " + amount + ")"});
    // The highest id on the check is taken as the line just sold, so line ids must grow. Without
    // coalesce a null rule would turn the whole joined text into null.
    return Value(
        "select coalesce(reduce_rule_id, 0) || '|' || sll_price || '|' || sll_summ from out_checkbody "
        "where id = (select max(id) from out_checkbody where check_id = " +
        std::to_string(check) + ")");
  }
  // A closed check enters the buyer's purchases and can change the cumulative rule of later sales.
  void Close(int check) {
    Execute({"update out_check set commited = 1 where id = " + std::to_string(check)});
  }

  // Declared before db_, which attaches to it; members are destroyed in reverse order, so the
  // attachment goes first.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  int next_check_ = 9001;
};

TEST_F(DiscountSaleTest, ALineTakesTheFirstRuleThatIsTheBuyersAndCoversTheGoods) {
  struct Case {
    const char* name;
    std::vector<std::string> setup;
    const char* buyer;
    const char* code;
    const char* amount;
    const char* priced;  // rule|price|sum
  };
  // The lowest priority number wins, not the largest discount: milk for client 17 fits rule 2 at
  // 10 and rule 3 at 20, so 3 % applies until rule 3 moves to 5. The price keeps four decimals:
  // 38.50 less 3 % is 37.345, times 3 is 112.035, stored as 112.04, while a price rounded first
  // would give 112.05. A rule with neither percent nor price is skipped, but one with 0 % is a
  // match and ends the search.
  const Case cases[] = {
      {"an anonymous buyer pays the list price", {}, "null", kCoffee, "1", "0|189.0000|189.00"},
      {"a card holder gets the goods rule", {}, "18", kCoffee, "1", "1|179.5500|179.55"},
      {"the sum is rounded once, half away from zero", {}, "18", kMilk, "3", "2|37.3450|112.04"},
      {"a group rule covers the groups below it", {}, "18", kKefir, "1", "2|52.0890|52.09"},
      {"a buyer without a card gets no rule for everybody", {}, "15", kCoffee, "1", "0|189.0000|189.00"},
      {"the group rule comes before the personal one", {}, "17", kMilk, "1", "2|37.3450|37.35"},
      {"a personal rule given the first place",
       {"update s_reducesystem set priority = 5 where id = 3"},
       "17",
       kMilk,
       "1",
       "3|35.8050|35.81"},
      {"a fixed personal price",
       {"insert into s_reducesystem (id, priority, contragent_id, tovar_id, price_value) "
        "values (40, 20, 18, 2, 25)"},
       "18",
       kBread,
       "2",
       "40|25.0000|50.00"},
      {"a rule of the buyer's group",
       {"insert into r_contragents_subtypes (id, parent, name) values (7, 4, 'Сусіди')",
        "insert into c_contragents_subtypes (ctype, subtype, contragent) values (4, 7, 18)",
        "insert into s_reducesystem (id, priority, contragent_group, percent_value) values (41, 15, 7, 10)"},
       "18",
       kBread,
       "1",
       "41|26.9100|26.91"},
      {"a blocked card gets nothing",
       {"update r_contragents set disabled = 1 where id = 18"},
       "18",
       kCoffee,
       "1",
       "0|189.0000|189.00"},
      {"a rule without percent or price is passed over",
       {"insert into s_reducesystem (id, priority, contragent_id) values (42, 1, 17)"},
       "17",
       kMilk,
       "1",
       "2|37.3450|37.35"},
      {"a rule of 0 % stops the rules after it",
       {"insert into s_reducesystem (id, priority, tovar_id, percent_value) values (43, 1, 3, 0)"},
       "18",
       kCoffee,
       "1",
       "43|189.0000|189.00"},
  };
  // Each case in a transaction of its own, rolled back after it.
  for (const Case& c : cases) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.Start();
    for (const std::string& sql : c.setup) {
      transaction.ExecuteImmediate(sql);
    }
    // Id 9000 can serve each case because the rollback removes the check.
    transaction.ExecuteImmediate(std::string("insert into out_check (id, storage, cachedesk, ext_contragent) "
                                             "values (9000, 1, 1, ") +
                                 c.buyer + ")");
    transaction.ExecuteImmediate(
        std::string("insert into out_checkbody (check_id, tovar_code, amount) values "
                    "(9000, '") +
        c.code + "', " + c.amount + ")");
    // Read inside the same transaction, since the uncommitted line is not visible from another
    // one.
    fb::Statement line(transaction,
                       "select coalesce(reduce_rule_id, 0) || '|' || sll_price || '|' || sll_summ from "
                       "out_checkbody where check_id = 9000");
    line.Execute();
    // A missing line ends the whole test; a wrong value below is reported and the next case still
    // runs.
    ASSERT_TRUE(line.Fetch()) << c.name;
    EXPECT_EQ(line.Get(0).AsString(), c.priced) << c.name;
    line.Close();
    transaction.Rollback();
  }
}

// Purchases accumulate: the regular buyer's closed checks of the last 90 days reach 500, then 1000;
// older checks drop out, and a buyer named on an open check reprices its lines.
TEST_F(DiscountSaleTest, ACardAccumulatesPurchasesAndTheCumulativeRulesFollow) {
  const int first = NewCheck("19");
  // The line's own 598.00 is above 500 but does not count towards its discount.
  EXPECT_EQ(Sell(first, kBread, "20"), "0|29.9000|598.00") << "nothing bought yet";
  Close(first);
  EXPECT_EQ(Value("select summ from get_client_purchases(19, current_date, 90)"), "598.00");

  const int second = NewCheck("19");
  EXPECT_EQ(Sell(second, kBread, "1"), "5|29.0030|29.00") << "from 500: 3 %";
  EXPECT_EQ(Sell(second, kBread, "15"), "5|29.0030|435.05");
  Close(second);
  // 598.00 + 29.00 + 435.05 makes 1062.05. Both cumulative rules now fit, and rule 4 wins by
  // priority 30 against 31.
  EXPECT_EQ(Value("select summ from get_client_purchases(19, current_date, 90)"), "1062.05");
  EXPECT_EQ(Sell(NewCheck("19"), kBread, "1"), "4|28.4050|28.41") << "from 1000: 5 %";

  // Moves the first check out of the 90-day window; the 464.05 of the second stays below 500.
  Execute({"update out_check set doc_date = current_date - 100 where id = " + std::to_string(first)});
  EXPECT_EQ(Sell(NewCheck("19"), kBread, "1"), "0|29.9000|29.90") << "the first check is older than 90 days";

  // A bonus entry counts as a purchase.
  Execute({"insert into s_discounts (cagent_id, discount_summ) values (19, 40)"});
  // 464.05 + 40 is 504.05, enough for the rule from 500 again.
  EXPECT_EQ(Sell(NewCheck("19"), kBread, "1"), "5|29.0030|29.00");

  const int open = NewCheck("null");
  EXPECT_EQ(Sell(open, kBread, "2"), "0|29.9000|59.80");
  Execute({"update out_check set ext_contragent = 19 where id = " + std::to_string(open)});
  // The test updated only the header, so the new price comes from repricing the existing line: 2 x
  // 29.003 is 58.006, stored as 58.01.
  EXPECT_EQ(Value("select sll_price || '|' || sll_summ from out_checkbody where check_id = " +
                  std::to_string(open)),
            "29.0030|58.01");
  EXPECT_EQ(Value("select sll_summ from out_check where id = " + std::to_string(open)), "58.01");
  Execute({"update out_check set ext_contragent = 15 where id = " + std::to_string(open)});
  EXPECT_EQ(
      Value("select coalesce(reduce_rule_id, 0) || '|' || sll_price from out_checkbody where check_id = " +
            std::to_string(open)),
      "0|29.9000")
      << "a buyer without the rule pays the list price again";

  // A percent typed on the line prices it to the fourth decimal too: 29.90 less 7 % is 27.807.
  Execute({"update out_checkbody set percreduce = 7 where check_id = " + std::to_string(open)});
  // The sum again comes from the unrounded price: 2 x 27.807 is 55.614, stored as 55.61.
  EXPECT_EQ(Value("select sll_price || '|' || sll_summ from out_checkbody where check_id = " +
                  std::to_string(open)),
            "27.8070|55.61");
}

// The list depends on the client, not on goods or sums: client 19 gets rules 4 and 5 although
// nothing is sold here.
TEST_F(DiscountSaleTest, AClientsCardListsTheRulesThatAreTheirs) {
  EXPECT_EQ(testsupport::QueryRows(shop_.path(), "select rd_id from get_reduce_system_for_cagent(17)"),
            (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(testsupport::QueryRows(shop_.path(), "select rd_id from get_reduce_system_for_cagent(19)"),
            (std::vector<std::string>{"1", "2", "4", "5"}));
  EXPECT_TRUE(
      testsupport::QueryRows(shop_.path(), "select rd_id from get_reduce_system_for_cagent(15)").empty());
}

}  // namespace
}  // namespace warehouse
