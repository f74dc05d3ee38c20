/*
 * Turns the `Behaviour` settings tree into a plain TBarRules and answers the permission questions
 * asked of it. Reading starts from the struct's defaults and overwrites them with what the tree
 * supplies, so a nil tree yields the defaults.
 */
#include "bar/bar_rules.h"

namespace bar {

TBarRules ReadBarRules(const common::TSettingsNode& behaviour) {
  TBarRules rules;
  if (behaviour.IsNil()) {
    return rules;
  }
  rules.readonly = behaviour.GetBool("readonly", false);
  if (behaviour.GetBoolByPath("cashdesk.scales.enabled", false)) {
    rules.scale_port = behaviour.GetStrByPath("cashdesk.scales.port");
  }
  rules.kitchen_printer = behaviour.GetStrByPath("printclient.kitchen");
  rules.bar_printer = behaviour.GetStrByPath("printclient.bar");
  const common::TSettingsNode bar = behaviour.Node("bar");
  // Without a `bar` mapping the root values read so far are kept and bar_readonly stays true, so
  // state changes are refused.
  if (bar.IsNil() || !bar.IsMapping()) {
    return rules;
  }
  rules.bar_readonly = bar.GetBool("readonly", true);
  rules.self_orders = bar.GetBool("selforders", false);
  rules.show_closed_orders = bar.GetBool("showclosedorders", false);
  rules.del_min_rights = bar.GetInt("delminrights", rules.del_min_rights);
  rules.del_max_state = bar.GetInt("delmaxstate", rules.del_max_state);
  const common::TSettingsNode filter = bar.Node("filterString");
  if (filter.IsScalar()) {
    rules.filter_string = filter.ToString();
  }
  return rules;
}

// With the default limit of 3, a ready line (3) passes and a served one (4) does not.
bool LineDeletable(const TBarRules& rules, int pos_state) {
  return pos_state <= rules.del_max_state;
}

bool RightsDeleteLine(const TBarRules& rules, int rights) {
  return rights >= rules.del_min_rights;
}

bool RightsDeleteOrder(int rights) {
  return rights > 2;
}

bool AmountFrozen(int order_state) {
  return order_state >= static_cast<int>(TOrderState::kKitchen);
}

bool StateChangeAllowed(const TBarRules& rules) {
  return !rules.bar_readonly;
}

}  // namespace bar
