/*
 * Tests the functions that create, edit and list discount rules, checking their effect in the rule
 * table itself. Changes go through Write(), which commits them, and Rows() then reads the result
 * back by the database path. The tests cover the renumbering of cumulative rules, the filling of
 * personal rules with goods, the storing of an edited rule, the parsing of typed numbers and the
 * list queries. Expected values build on the demo rules, so a change to those rules changes them
 * too.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fb/transaction.h"
#include "shop_database.h"
#include "warehouse/clients/discount_system.h"

namespace warehouse {
namespace {

// The demo rules: 1 coffee 5%, 2 dairy group 3%, 3 personal of client 17, 4 and 5 cumulative
// (5% from 1000 at 30, 3% from 500 at 31).
base::Currency Money(const char* text) {
  // The invariant settings fix the dot as the decimal sign, whatever the locale of the machine.
  return base::StrToCurr(text, base::InvariantFormatSettings());
}

class DiscountSystemTest : public ::testing::Test {
 protected:
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }

  // Commits the change and hands back its result, such as a new rule's id. The callable must
  // return a value, because a void result cannot be held in a variable.
  template <typename Change>
  auto Write(Change change) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.Start();
    auto result = change(transaction);
    transaction.Commit();
    return result;
  }

  // Must stay above db_, which is initialised by attaching to this database.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(DiscountSystemTest, CumulativeRulesAreRenumberedByDescendingSum) {
  // With this sum the order is 1000, 750.01, 500, so the new rule takes 31 and the old 500 rule
  // moves to 32. The rule of 2000 below then takes 30 and pushes the others down by one.
  Write([](fb::Transaction& t) { return InsertCumulativeRule(t, Money("750.005"), 4); });
  Write([](fb::Transaction& t) { return InsertCumulativeRule(t, base::Currency(2000), 10); });
  EXPECT_EQ(Rows("select priority, min_summ, percent_value, contragent_type from s_reducesystem "
                 "where contragent_type is not null order by priority"),
            (std::vector<std::string>{"30|2000.00|10|9", "31|1000.00|5|9", "32|750.01|4|9", "33|500.00|3|9"}))
      << "the sum is kept to the kopeck, half away from zero";
  EXPECT_EQ(Rows("select priority from s_reducesystem where id in (1, 2, 3) order by id"),
            (std::vector<std::string>{"10", "10", "20"}))
      << "other rules keep their priorities";
}

TEST_F(DiscountSystemTest, FirstGoodsFillAnEmptyPersonalRuleAndTheNextMakeANewOne) {
  const int rule = Write([](fb::Transaction& t) { return InsertPersonalRule(t, 18); });
  // The returned id tells which rule received the goods: the same one while it had none, a new one
  // after that.
  EXPECT_EQ(Write([&](fb::Transaction& t) { return AddPersonalRuleGoods(t, rule, 2); }), rule);
  const int second = Write([&](fb::Transaction& t) { return AddPersonalRuleGoods(t, rule, 3); });
  EXPECT_NE(second, rule);
  EXPECT_EQ(Rows("select priority, contragent_id, tovar_id, min_summ from s_reducesystem "
                 "where contragent_id = 18 order by id"),
            (std::vector<std::string>{"20|18|2|0.00", "20|18|3|0.00"}));
  // Demo rule 3 has a percent: it keeps its goods and a new rule takes the new ones.
  EXPECT_NE(Write([](fb::Transaction& t) { return AddPersonalRuleGoods(t, 3, 2); }), 3);
  // Only rule id 3 was passed, so the new rule got client 17 from the rule it was added to.
  EXPECT_EQ(Rows("select tovar_id from s_reducesystem where contragent_id = 17 order by id"),
            (std::vector<std::string>{"1", "2"}));
}

// Each case rewrites rule 1 without resetting it, so a case also proves that the ids stored by the
// one before are cleared.
TEST_F(DiscountSystemTest, EditorStoresWhatTheChosenKindsSay) {
  struct Case {
    const char* what;
    TDiscountRuleEdit edit;
    const char* stored;  // tovar|group|client|client group|client type|action|param, 0 for null
  };
  // Fills in an id for each kind of target and receiver, chosen or not. A 0 in the expected text
  // therefore means that ApplyRule() dropped the id of a kind that was not chosen.
  const auto edit = [](TDiscountTarget target, TDiscountReceiver receiver, int action = 0, int form = 0) {
    TDiscountRuleEdit e;
    e.rule_id = 1;
    e.priority = 15;
    e.min_summ = Money("99.99");
    e.percent = 8;
    e.note = "нова";
    e.target = target;
    e.tovar_id = 2;
    e.group_id = 3;
    e.receiver = receiver;
    e.cagent_id = 17;
    e.cagent_group = 1;
    e.cagent_type = 4;
    e.action = action;
    e.payment_form = form;
    return e;
  };
  using T = TDiscountTarget;
  using R = TDiscountReceiver;
  const Case cases[] = {
      {"everything for everybody", edit(T::kAllGoods, R::kEverybody), "0|0|0|0|0|0|0"},
      {"one goods for one client", edit(T::kOneGoods, R::kOneClient), "2|0|17|0|0|0|0"},
      {"a group for a client group", edit(T::kGoodsGroup, R::kClientGroup), "0|3|0|1|0|0|0"},
      {"a client type, paid by terminal", edit(T::kAllGoods, R::kClientType, 1, 3), "0|0|0|0|4|1|3"},
  };
  for (const Case& c : cases) {
    // The 0 is there just to give Write() a result, as ApplyRule()'s own is not used.
    Write([&](fb::Transaction& t) {
      ApplyRule(t, c.edit);
      return 0;
    });
    EXPECT_EQ(
        Rows("select priority, min_summ, percent_value, note, coalesce(tovar_id, 0), coalesce(group_id, 0), "
             "coalesce(contragent_id, 0), coalesce(contragent_group, 0), coalesce(contragent_type, 0), "
             "coalesce(reduce_action_type, 0), coalesce(reduce_action_param, 0) "
             "from s_reducesystem where id = 1"),
        (std::vector<std::string>{std::string("15|99.99|8|нова|") + c.stored}))
        << c.what;
  }
  // A kind chosen without its id stores nothing.
  TDiscountRuleEdit unpicked = edit(T::kOneGoods, R::kEverybody);
  // -1 stands for goods not picked yet, as opposed to a real id.
  unpicked.tovar_id = -1;
  unpicked.percent = 50;
  fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
  transaction.Start();
  // Called without Write(), so that the test holds the transaction and can roll it back after the
  // exception.
  EXPECT_THROW(ApplyRule(transaction, unpicked), std::invalid_argument);
  transaction.Rollback();
  // The 8 was left by the last case of the loop.
  EXPECT_EQ(Rows("select percent_value from s_reducesystem where id = 1"), (std::vector<std::string>{"8"}));
}

TEST_F(DiscountSystemTest, EditorNumbersAreReadExactlyOrRefused) {
  // The comma is the decimal sign here, 1234,565 rounds half away from zero to 1234.57, and the
  // space before the percent is accepted.
  const TDiscountNumbers numbers =
      ParseDiscountNumbers("1234,565", " 7", "30", base::UkrainianFormatSettings());
  EXPECT_EQ(numbers.min_summ, Money("1234.57"));
  EXPECT_EQ(numbers.percent, 7);
  EXPECT_EQ(numbers.priority, 30);
  EXPECT_EQ(ParseDiscountNumbers("0,1", "0", "1", base::UkrainianFormatSettings()).min_summ, Money("0.1"));
  // Each refused call spoils one field and keeps the other two valid: a word as the sum, a
  // fraction as the percent, an empty priority.
  EXPECT_THROW(ParseDiscountNumbers("сто", "5", "30", base::UkrainianFormatSettings()),
               std::invalid_argument);
  EXPECT_THROW(ParseDiscountNumbers("100", "5,5", "30", base::UkrainianFormatSettings()),
               std::invalid_argument);
  EXPECT_THROW(ParseDiscountNumbers("100", "5", "", base::UkrainianFormatSettings()), std::invalid_argument);
}

TEST_F(DiscountSystemTest, ListsShowEachKindOfRule) {
  // The list queries are wrapped as subqueries, so each must remain a single select without a
  // closing semicolon. Together the three lists show rules 1 to 5, each rule in one list.
  EXPECT_EQ(Rows(std::string("select id, forwhat_name from (") + kGoodsRulesSql + ") order by id"),
            (std::vector<std::string>{"1|Кава мелена 250 г", "2|Молочні продукти"}));
  EXPECT_EQ(Rows(std::string("select id, client_name, tovar_name from (") + kPersonalRulesSql + ")"),
            (std::vector<std::string>{"3|Литвиненко Олена Миколаївна|Молоко 2,5% 900 г"}));
  EXPECT_EQ(Rows(std::string("select id, priority, cagent_type_name from (") + kCumulativeRulesSql + ")"),
            (std::vector<std::string>{"4|30|Покупці", "5|31|Покупці"}));
  // The procedure returns all the kinds in one list and names them its own way: the client is
  // shortened to surname and initial, and the client type has a different name than in the
  // cumulative list.
  EXPECT_EQ(Rows("select rd_id, rd_number, rd_forwhat, rd_forwhom from get_reduce_system"),
            (std::vector<std::string>{
                "1|10|Кава мелена 250 г|Всі контрагенти", "2|10|Молочні продукти|Всі контрагенти",
                "3|20|Молоко 2,5% 900 г|Литвиненко О.", "4|30|Усі товари|Постійний покупець",
                "5|31|Усі товари|Постійний покупець"}));
}

}  // namespace
}  // namespace warehouse
