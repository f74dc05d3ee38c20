#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/numbers/currency.h"
#include "base/numbers/format_settings.h"

namespace fb {
class Transaction;
}  // namespace fb

namespace warehouse {

// A discount takes at most the whole price.
constexpr int kMaxDiscountPercent = 100;

// Priorities the simple editors give new rules; cumulative rules take 30 and up by descending sum.
constexpr int kGoodsRulePriority = 10;
constexpr int kPersonalRulePriority = 20;
constexpr int kCumulativeRulePriority = 30;
// New cumulative rules are for regular buyers.
constexpr int kCumulativeRuleCagentType = 9;

// The counterparty types a rule can cover, by type id (0-9).
const std::array<const char*, 10>& DiscountCagentTypes();
// The four payment forms of the "change the payment form" action, by form 1-4.
const std::array<const char*, 4>& DiscountPaymentForms();

// The lists of the window's four tabs.
extern const char* const kGoodsRulesSql;
extern const char* const kPersonalRulesSql;
extern const char* const kCumulativeRulesSql;
extern const char* const kAllRulesSql;

// The inserting functions return the new rule's id; the caller commits.
// A rule for one goods item or one goods group, for every card holder.
int InsertGoodsRule(fb::Transaction& transaction, int tovar_id);
int InsertGroupRule(fb::Transaction& transaction, int group_id);
// A personal rule of one counterparty.
int InsertPersonalRule(fb::Transaction& transaction, int cagent_id);
// Goods for the personal rule's counterparty: the rule itself takes them while it has no percent, no
// fixed price and no goods; otherwise a new rule of that counterparty does. Returns the rule that got
// them.
int AddPersonalRuleGoods(fb::Transaction& transaction, int rule_id, int tovar_id);
// A cumulative rule for regular buyers, then every cumulative rule renumbered from 30 by descending
// sum, in one go.
int InsertCumulativeRule(fb::Transaction& transaction, base::Currency min_summ, int percent);
// A rule placed at the priority given, for every goods and counterparty.
int InsertRuleAt(fb::Transaction& transaction, int priority);
void DeleteRule(fb::Transaction& transaction, int rule_id);

enum class TDiscountTarget { kAllGoods, kOneGoods, kGoodsGroup };
enum class TDiscountReceiver { kEverybody, kOneClient, kClientGroup, kClientType };

// What the editor of every rule stores for one rule. Ids of the kind not chosen are ignored.
struct TDiscountRuleEdit {
  int rule_id = 0;
  int priority = 0;
  base::Currency min_summ;
  int percent = 0;
  std::string note;
  TDiscountTarget target = TDiscountTarget::kAllGoods;
  int tovar_id = -1;
  int group_id = -1;
  TDiscountReceiver receiver = TDiscountReceiver::kEverybody;
  int cagent_id = -1;
  int cagent_group = -1;
  int cagent_type = -1;
  // 0: nothing follows; 1: the payment form changes to `payment_form` (1-4).
  int action = 0;
  int payment_form = 0;
};

// The editor's three numbers read from their texts; a text that is not a number raises
// std::invalid_argument naming the field. The sum is money, kept to the kopeck, half away from zero.
struct TDiscountNumbers {
  base::Currency min_summ;
  int percent = 0;
  int priority = 0;
};
TDiscountNumbers ParseDiscountNumbers(std::string_view summ, std::string_view percent,
                                      std::string_view priority, const base::FormatSettings& settings);

// What the stored rule covers and whom it is for, in the editor's order of precedence (goods before
// group; client before client group before client type), with the id of each chosen kind; the
// rest stays -1. All goods for everybody when the rule is gone.
TDiscountRuleEdit ReadRuleTargets(fb::Transaction& transaction, int rule_id);

// Stores the edited rule in one statement. A chosen goods, group or counterparty kind without its id
// raises std::invalid_argument before anything is written.
void ApplyRule(fb::Transaction& transaction, const TDiscountRuleEdit& edit);

}  // namespace warehouse
