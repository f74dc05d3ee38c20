#pragma once

#include <string>

#include "common/core/settings/settings_node.h"

namespace bar {

// Order and line states (ORDER_STATE, POS_STATE).
enum class TOrderState { kUndecided = 0, kTaken = 1, kKitchen = 2, kReady = 3, kServed = 4, kPaid = 5 };

// What the order window reads of `Behaviour`: the root `readonly` and the `bar` mapping.
struct TBarRules {
  // Root `readonly`: refuses new orders, order deletions and the paid button.
  bool readonly = false;
  // `bar.readonly`: refuses state changes; a missing key counts as true.
  bool bar_readonly = true;
  bool self_orders = false;
  bool show_closed_orders = false;
  int del_min_rights = 2;
  int del_max_state = 3;
  std::string filter_string;
  // `cashdesk.scales`: the scale's serial port while `enabled`; empty without a scale.
  std::string scale_port;
  // `printclient`: where the tickets of the kitchen and of the bar print ("host[:port][/queue]" of a
  // line-print server, or "file:///path"); the bar's go to the kitchen's printer when it has none,
  // and nothing prints without either.
  std::string kitchen_printer;
  std::string bar_printer;
};

TBarRules ReadBarRules(const common::TSettingsNode& behaviour);

// A line above `del_max_state` is never deleted; one at or below it needs a login of these rights.
bool LineDeletable(const TBarRules& rules, int pos_state);
bool RightsDeleteLine(const TBarRules& rules, int rights);
// Deleting a whole order needs rights above 2.
bool RightsDeleteOrder(int rights);
// Amounts are frozen once the order went to the kitchen.
bool AmountFrozen(int order_state);
// Staff-card and dialog state changes.
bool StateChangeAllowed(const TBarRules& rules);

}  // namespace bar
