#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/numbers/currency.h"
#include "fb/attachment.h"

namespace cashdesk {

// One row of a regular client's purchase history: a check, or a bonus entry counted as a sale of
// its sum (no check id then).
struct TClientPurchase {
  int check_id = 0;
  std::string number;
  std::string date;
  std::string time;
  base::Currency out_summ;  // at the release price
  base::Currency sll_summ;  // as sold
  std::string storage;
};

// A discount rule that applies to the client, as texts for the list.
struct TClientDiscountRule {
  std::string priority;
  std::string minimal_summ;
  std::string percent;
  std::string note;
  std::string for_what;
  std::string for_whom;
};

// "Список покупок постійного клієнта": the client's undeleted checks and bonus entries by date and
// time, the discount rules for the client, and what the client paid and was given as discounts.
struct TClientHistory {
  int client_id = 0;
  std::string name;
  bool regular = false;  // the anonymous buyer (type 0) has no history
  std::vector<TClientPurchase> purchases;
  std::vector<TClientDiscountRule> rules;
  base::Currency paid;
  base::Currency discounts;
};

TClientHistory ReadClientHistory(fb::Attachment& db, int client_id);

// The client's newest check with goods of that code; none when the client never bought it.
std::optional<int> NewestCheckWithCode(fb::Attachment& db, int client_id, const std::string& code);

}  // namespace cashdesk
