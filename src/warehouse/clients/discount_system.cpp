/*
 * Reads and writes the discount rules, which all live in the one table s_reducesystem and differ
 * by which of their goods and counterparty columns are filled. The list queries tell the kinds
 * apart by those columns, and the inserting functions fill just the ones their kind needs. Editing
 * goes through ReadRuleTargets, ParseDiscountNumbers and ApplyRule, where a column left null means
 * no restriction. The functions work inside the caller's transaction and commit nothing
 * themselves.
 */
#include "warehouse/clients/discount_system.h"

#include <charconv>
#include <stdexcept>

#include "common/core/sql/bound_sql.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace warehouse {
namespace {

constexpr int kMoneyDecimals = 2;

// Gives SQL null for a kind that is not chosen, so that its column is emptied and not left with an
// old id.
fb::Value IdOrNull(bool chosen, int id) {
  return chosen ? fb::Value(id) : fb::Value();
}

// The raw value counts ten-thousandths and the column takes hundredths: 12.50 goes from 125000 at
// scale -4 to 1250 at scale -2. Callers round to two decimals first, so the rescaling loses
// nothing.
fb::Value MoneyValue(base::Currency value) {
  return fb::Value(fb::Numeric{value.Raw(), -4}.Rescaled(-kMoneyDecimals));
}

// Strips spaces at both ends and then demands that the whole rest is one int. " 15 " gives 15,
// while "12.5", "7%", an empty text and a number too large for int are refused, with the field's
// name in the message.
int ParseInteger(std::string_view text, const char* field) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("\"" + std::string(text) + "\" не є цілим числом (" + field + ")");
  }
  return value;
}

// Minus one stands for "nothing chosen". Zero passes, because it is a valid counterparty type.
void RequireId(int id, const char* what) {
  if (id < 0) {
    throw std::invalid_argument(std::string("Не вибрано ") + what);
  }
}

}  // namespace

// The position is the type id stored in contragent_type, so the order must not change: index 9 is
// the type that new cumulative rules get.
const std::array<const char*, 10>& DiscountCagentTypes() {
  static const std::array<const char*, 10> types = {"Системний",          "Внутрішній",
                                                    "Постачальник",       "Оптовий покупець",
                                                    "Постійний клієнт",   "Постачальник і покупець",
                                                    "Працівник (знижка)", "Працівник (націнка)",
                                                    "Дистриб'ютор",       "Постійний покупець"};
  return types;
}

const std::array<const char*, 4>& DiscountPaymentForms() {
  static const std::array<const char*, 4> forms = {"Розрахунок готівкою", "Безготівковий розрахунок",
                                                   "Розрахунок по терміналу", "Товарний кредит"};
  return forms;
}

// Two halves, goods rules and group rules, both limited to rules with no counterparty restriction.
// A rule given a client, client group or client type in the editor of all rules thus leaves this
// list. The halves must keep the same columns in the same order, as the names come from the first
// one.
const char* const kGoodsRulesSql =
    "select r.id, t.name as forwhat_name, r.percent_value, r.note, r.reduce_action_type, "
    "r.reduce_action_param, r.tovar_id, r.group_id, "
    "cast(case when r.reduce_action_type = 1 then 'Змінити спосіб оплати' else 'Нічого не робити' end "
    "as varchar(32)) as action_name from s_reducesystem r join r_tovar t on t.id = r.tovar_id "
    "where r.group_id is null and r.contragent_id is null and r.contragent_group is null "
    "and r.contragent_type is null "
    "union all "
    "select r.id, g.name, r.percent_value, r.note, r.reduce_action_type, r.reduce_action_param, "
    "r.tovar_id, r.group_id, "
    "cast(case when r.reduce_action_type = 1 then 'Змінити спосіб оплати' else 'Нічого не робити' end "
    "as varchar(32)) from s_reducesystem r join r_groups g on g.id = r.group_id "
    "where r.tovar_id is null and r.contragent_id is null and r.contragent_group is null "
    "and r.contragent_type is null";

// The left join keeps a client's rule that has no goods yet, which is how InsertPersonalRule
// creates it. A rule with a purchase threshold above zero is not listed.
const char* const kPersonalRulesSql =
    "select r.id, r.contragent_id, c.name as client_name, c.code_ean8, r.tovar_id, t.name as tovar_name, "
    "r.percent_value, r.price_value, r.note, r.count_purchases "
    "from s_reducesystem r join r_contragents c on c.id = r.contragent_id "
    "left join r_tovar t on t.id = r.tovar_id where r.min_summ = 0 order by r.contragent_id, r.id";

// A rule counts as cumulative once it has a counterparty type, whatever its sum. Types 0 and 1
// have no branch in the case, so their name comes out null.
const char* const kCumulativeRulesSql =
    "select r.id, r.priority, r.min_summ, r.percent_value, r.note, r.count_days, r.contragent_type, "
    "cast(case r.contragent_type when 2 then 'Постачальники' when 3 then 'Оптовики' "
    "when 4 then 'Клієнти' when 5 then 'Постачальники і клієнти' when 6 then 'Працівники зі знижкою' "
    "when 7 then 'Працівники з націнкою' when 8 then 'Дистриб’ютори' when 9 then 'Покупці' end "
    "as varchar(64)) as cagent_type_name "
    "from s_reducesystem r where r.contragent_type is not null order by r.priority, r.id";

const char* const kAllRulesSql = "select * from get_reduce_system order by rd_number, rd_id";

int InsertGoodsRule(fb::Transaction& transaction, int tovar_id) {
  return common::QueryBoundInt(transaction,
                               "insert into s_reducesystem (priority, tovar_id) values (:PRIORITY, :TOVAR) "
                               "returning id",
                               {{"PRIORITY", kGoodsRulePriority}, {"TOVAR", tovar_id}});
}

int InsertGroupRule(fb::Transaction& transaction, int group_id) {
  return common::QueryBoundInt(transaction,
                               "insert into s_reducesystem (priority, group_id) values (:PRIORITY, :GRP) "
                               "returning id",
                               {{"PRIORITY", kGoodsRulePriority}, {"GRP", group_id}});
}

int InsertPersonalRule(fb::Transaction& transaction, int cagent_id) {
  return common::QueryBoundInt(
      transaction,
      "insert into s_reducesystem (priority, contragent_id) values (:PRIORITY, :CAGENT) "
      "returning id",
      {{"PRIORITY", kPersonalRulePriority}, {"CAGENT", cagent_id}});
}

// A client's first goods go into the empty rule made by InsertPersonalRule, and later ones get
// rules of their own. If rule 7 is empty, goods 15 are stored in it and 7 is returned; adding
// goods 16 to rule 7 then inserts a second rule for the same client and returns the new id.
int AddPersonalRuleGoods(fb::Transaction& transaction, int rule_id, int tovar_id) {
  // Only a rule still empty takes the goods; any other keeps what it says.
  const int taken = common::QueryBoundInt(
      transaction,
      "update s_reducesystem set tovar_id = :TOVAR where id = :ID and percent_value is null "
      "and price_value is null and tovar_id is null returning id",
      {{"TOVAR", tovar_id}, {"ID", rule_id}});
  // Zero means that no row met the conditions: the rule is already in use or no longer exists. The
  // next query tells the two apart.
  if (taken != 0) {
    return taken;
  }
  const int cagent_id = common::QueryBoundInt(
      transaction, "select contragent_id from s_reducesystem where id = :ID", {{"ID", rule_id}});
  if (cagent_id == 0) {
    throw std::invalid_argument("Персональну знижку не знайдено");
  }
  return common::QueryBoundInt(
      transaction,
      "insert into s_reducesystem (priority, contragent_id, tovar_id) "
      "values (:PRIORITY, :CAGENT, :TOVAR) returning id",
      {{"PRIORITY", kPersonalRulePriority}, {"CAGENT", cagent_id}, {"TOVAR", tovar_id}});
}

// The new rule starts at 30 and gets its real place from the renumbering, which covers every rule
// with a counterparty type. Sums 500, 5000 and 1000 end up as 5000 at 30, 1000 at 31 and 500 at
// 32. Priorities typed by hand for such rules are overwritten here.
int InsertCumulativeRule(fb::Transaction& transaction, base::Currency min_summ, int percent) {
  const int id = common::QueryBoundInt(
      transaction,
      "insert into s_reducesystem (priority, min_summ, percent_value, contragent_type) "
      "values (:PRIORITY, :SUMM, :PERCENT, :CTYPE) returning id",
      {{"PRIORITY", kCumulativeRulePriority},
       {"SUMM", MoneyValue(min_summ.Round(kMoneyDecimals, base::RoundingMode::kHalfAwayFromZero))},
       {"PERCENT", percent},
       {"CTYPE", kCumulativeRuleCagentType}});
  // The larger the sum, the earlier the rule applies; equal sums keep the order they were made in.
  transaction.ExecuteImmediate(
      "execute block as declare n integer = 30; declare rid integer; begin "
      "for select id from s_reducesystem where contragent_type is not null "
      "order by min_summ desc, id into :rid do begin "
      "update s_reducesystem set priority = :n where id = :rid; n = n + 1; end end");
  return id;
}

// Other rules are not moved, so two can share a priority; the list of all rules then orders them
// by id.
int InsertRuleAt(fb::Transaction& transaction, int priority) {
  return common::QueryBoundInt(
      transaction, "insert into s_reducesystem (priority, min_summ) values (:PRIORITY, 0) returning id",
      {{"PRIORITY", priority}});
}

// The remaining priorities are not closed up, and an unknown id deletes nothing.
void DeleteRule(fb::Transaction& transaction, int rule_id) {
  common::ExecuteBound(transaction, "delete from s_reducesystem where id = :ID", {{"ID", rule_id}});
}

// The fields are checked in the order sum, percent, priority, and the first bad one stops the
// reading, so a single message is shown. The format settings apply to the sum alone, since the
// other two are whole numbers.
TDiscountNumbers ParseDiscountNumbers(std::string_view summ, std::string_view percent,
                                      std::string_view priority, const base::FormatSettings& settings) {
  TDiscountNumbers numbers;
  const std::optional<base::Currency> money = base::TryStrToCurr(summ, settings);
  if (!money) {
    throw std::invalid_argument("\"" + std::string(summ) + "\" не є числом (Сума покупок)");
  }
  numbers.min_summ = money->Round(kMoneyDecimals, base::RoundingMode::kHalfAwayFromZero);
  numbers.percent = ParseInteger(percent, "Відсоток знижки");
  // More than all of the price would make a card holder's price negative.
  if (numbers.percent > kMaxDiscountPercent) {
    throw std::invalid_argument("Відсоток знижки не може перевищувати 100: " +
                                std::to_string(numbers.percent));
  }
  numbers.priority = ParseInteger(priority, "Пріоритетність");
  return numbers;
}

// The else-if chains report one goods kind and one receiver kind even if a row has more columns
// filled: with both tovar_id and group_id set, the goods win and group_id stays -1.
TDiscountRuleEdit ReadRuleTargets(fb::Transaction& transaction, int rule_id) {
  TDiscountRuleEdit rule;
  rule.rule_id = rule_id;
  fb::Statement statement = common::RunBound(
      transaction,
      "select tovar_id, group_id, contragent_id, contragent_group, contragent_type from s_reducesystem "
      "where id = :ID",
      {{"ID", rule_id}});
  // A rule deleted meanwhile comes back with the defaults, but still carries the id asked for.
  if (!statement.Fetch()) {
    return rule;
  }
  const auto id_of = [&](int column) {
    return statement.IsNull(column) ? -1 : static_cast<int>(statement.Get(column).AsInt64());
  };
  if (!statement.IsNull(0)) {
    rule.target = TDiscountTarget::kOneGoods;
    rule.tovar_id = id_of(0);
  } else if (!statement.IsNull(1)) {
    rule.target = TDiscountTarget::kGoodsGroup;
    rule.group_id = id_of(1);
  }
  if (!statement.IsNull(2)) {
    rule.receiver = TDiscountReceiver::kOneClient;
    rule.cagent_id = id_of(2);
  } else if (!statement.IsNull(3)) {
    rule.receiver = TDiscountReceiver::kClientGroup;
    rule.cagent_group = id_of(3);
  } else if (!statement.IsNull(4)) {
    rule.receiver = TDiscountReceiver::kClientType;
    rule.cagent_type = id_of(4);
  }
  return rule;
}

// Writes both the chosen kinds and nulls for the others, so a rule switched from one goods item to
// a group loses its old tovar_id in the same statement.
void ApplyRule(fb::Transaction& transaction, const TDiscountRuleEdit& edit) {
  const bool one_goods = edit.target == TDiscountTarget::kOneGoods;
  const bool goods_group = edit.target == TDiscountTarget::kGoodsGroup;
  const bool client = edit.receiver == TDiscountReceiver::kOneClient;
  const bool client_group = edit.receiver == TDiscountReceiver::kClientGroup;
  const bool client_type = edit.receiver == TDiscountReceiver::kClientType;
  if (one_goods)
    RequireId(edit.tovar_id, "товар");
  if (goods_group)
    RequireId(edit.group_id, "групу товарів");
  if (client)
    RequireId(edit.cagent_id, "клієнта");
  if (client_group)
    RequireId(edit.cagent_group, "групу клієнтів");
  if (client_type)
    RequireId(edit.cagent_type, "тип клієнтів");
  // Only action 1 needs a payment form. Any other action stores null for both the action and its
  // parameter.
  const bool changes_payment = edit.action == 1;
  if (changes_payment && (edit.payment_form < 1 || edit.payment_form > 4)) {
    throw std::invalid_argument("Не вибрано спосіб оплати");
  }
  common::ExecuteBound(
      transaction,
      "update s_reducesystem set min_summ = :SUMM, percent_value = :PERCENT, priority = :PRIORITY, "
      "note = :NOTE, tovar_id = :TOVAR, group_id = :GRP, contragent_id = :CAGENT, "
      "contragent_group = :CGROUP, contragent_type = :CTYPE, reduce_action_type = :ACTION, "
      "reduce_action_param = :PARAM where id = :ID",
      {{"SUMM", MoneyValue(edit.min_summ.Round(kMoneyDecimals, base::RoundingMode::kHalfAwayFromZero))},
       {"PERCENT", edit.percent},
       {"PRIORITY", edit.priority},
       {"NOTE", edit.note},
       {"TOVAR", IdOrNull(one_goods, edit.tovar_id)},
       {"GRP", IdOrNull(goods_group, edit.group_id)},
       {"CAGENT", IdOrNull(client, edit.cagent_id)},
       {"CGROUP", IdOrNull(client_group, edit.cagent_group)},
       {"CTYPE", IdOrNull(client_type, edit.cagent_type)},
       {"ACTION", IdOrNull(changes_payment, 1)},
       {"PARAM", IdOrNull(changes_payment, edit.payment_form)},
       {"ID", edit.rule_id}});
}

}  // namespace warehouse
