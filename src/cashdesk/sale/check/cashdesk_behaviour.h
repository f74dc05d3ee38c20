#pragma once

#include <utility>
#include <vector>

#include "common/core/settings/settings_node.h"

namespace cashdesk {

// What the sale window reads of the `Behaviour` node `cashdesk`.
struct TCashdeskBehaviour {
  bool accumulate_amounts = false;
  bool strict_new_check = true;
  bool readonly_reduce = false;
  // Price edits are refused unless the key says otherwise.
  bool readonly_price = true;
  bool visible_summ_reduce = true;
  bool visible_percent_reduce = true;
  bool visible_rests = true;
  bool visible_bonus_button = true;
  bool close_button_visible = false;
  int close_button_user = 0;
  bool paint_checks = true;
  // Operator id and the stored colour of the checks that operator made.
  std::vector<std::pair<int, int>> operator_colours;
  bool highlight_fiscals = false;
  bool highlight_noncash = true;
};

// The behaviour the node sets; a missing node, or key, leaves the defaults.
TCashdeskBehaviour ReadCashdeskBehaviour(const common::TSettingsNode& desk);

}  // namespace cashdesk
