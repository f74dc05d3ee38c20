/*
 * Fills one plain struct from the sale window's settings node, key by key, passing with each read
 * the value to use when the key is absent. The struct holds copies of plain values, so a setting
 * changed later has no effect until the node is read again and the result applied anew.
 */
#include "cashdesk/sale/check/cashdesk_behaviour.h"

namespace cashdesk {

TCashdeskBehaviour ReadCashdeskBehaviour(const common::TSettingsNode& desk) {
  TCashdeskBehaviour behaviour;
  behaviour.accumulate_amounts = desk.GetBool("accumulate_amounts", false);
  behaviour.strict_new_check = desk.GetBool("strict_new_check", true);
  behaviour.readonly_reduce = desk.GetBool("readonly_reduce", false);
  // The price follows the reductions' key.
  behaviour.readonly_price = desk.GetBool("readonly_reduce", true);
  behaviour.visible_summ_reduce = desk.GetBool("visible_summ_reduce", true);
  behaviour.visible_percent_reduce = desk.GetBool("visible_percent_reduce", true);
  behaviour.visible_rests = desk.GetBool("visible_rests", true);
  behaviour.visible_bonus_button = desk.GetBool("visible_bonus_button", true);
  behaviour.close_button_visible = desk.GetBoolByPath("buttonclosecheck.visible", false);
  behaviour.close_button_user = desk.GetIntByPath("buttonclosecheck.userid", 0);
  behaviour.paint_checks = desk.GetBoolByPath("paint_checks.enabled", true);
  // Children are taken in node order and repeated ids are kept. A child without an id is stored
  // under -1, one without a colour with 0.
  const common::TSettingsNode users = desk.NodeByPath("paint_checks.users");
  for (int i = 0; i < users.Count(); ++i) {
    const common::TSettingsNode user = users.NodeAt(i);
    behaviour.operator_colours.emplace_back(user.GetInt("id", -1), user.GetInt("colour", 0));
  }
  behaviour.highlight_fiscals = desk.GetBool("highlight_fiscals", false);
  behaviour.highlight_noncash = desk.GetBool("highlight_noncash", true);
  return behaviour;
}

}  // namespace cashdesk
