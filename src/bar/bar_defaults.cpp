/*
 * Builds the bar's default `Behaviour` settings. CustomizeBarDefaults gets the section's node and
 * hands it first to shared helpers, then to local ones, which write their keys straight into the
 * tree, so nothing is returned.
 */
#include "bar/bar_defaults.h"

#include "common/core/settings/default_sections.h"

namespace bar {
namespace {

using common::TSettingsNode;

// The day's cash hand-over and the cash in and out.
void AddCashDialogs(const TSettingsNode& behaviour) {
  common::AddCashHandOverDefaults(behaviour, "Настройки діалогу здачі каси");
  const TSettingsNode take =
      common::BehaviourSection(behaviour, "takemoney", "Настройки діалогу прийому і видачі готівки");
  // The value is written as text, unlike the numeric rights and states of the order window.
  take.SetValue("ctype", "8");
  take.SetValue("cashloan", false);
}

void AddOrderWindow(const TSettingsNode& behaviour) {
  const TSettingsNode bar = common::BehaviourSection(behaviour, "bar", "Настройки головного вікна програми");
  bar.SetValue("readonly", false);
  bar.SetValue("selforders", false);
  bar.SetValue("showclosedorders", true);
  bar.SetValue("delminrights", 3);
  bar.SetValue("delmaxstate", 4);
  // Only the text of the query is stored here; nothing runs it at this point.
  bar.SetValue(
      "recordsCount",
      "select count(b.id)  from cbr_order_body b, cbr_order_head h  where h.shift_date = current_date  "
      "and h.id = b.head_id  and b.pos_state = 2");
  // Mappings without entries put both keys into the defaults while giving them no content.
  bar.AddOrSetMapping("filterString");
  bar.AddOrSetMapping("eventSound");
}

// The workstation's devices, off until an administrator names them: settings the default
// configuration leaves out cannot be set in the company's or a user's layer.
void AddDevices(const TSettingsNode& behaviour) {
  behaviour.SetValue("using_touch_interface", false);
  // The scales settings lie one level deeper than the printers' ones, in a mapping inside
  // `cashdesk`.
  const TSettingsNode scales = common::BehaviourSection(behaviour, "cashdesk", "Настройки обладнання робочого місця")
                                   .AddOrSetMapping("scales");
  scales.SetValue("enabled", false);
  scales.SetValue("port", "");
  const TSettingsNode tickets =
      common::BehaviourSection(behaviour, "printclient", "Принтери замовлень кухні і бару");
  tickets.SetValue("kitchen", "");
  tickets.SetValue("bar", "");
}

}  // namespace

void CustomizeBarDefaults(const common::TAppSettings& settings) {
  const TSettingsNode behaviour = settings.Root().AddOrSetMapping("Behaviour");
  // The extra key is set on the node the shared helper returns, so it comes after the helper's own
  // defaults.
  common::AddScreenDefaults(behaviour).SetValue("highlightparentgroups", false);
  common::AddGoodsPickerDefaults(behaviour);
  AddCashDialogs(behaviour);
  AddOrderWindow(behaviour);
  AddDevices(behaviour);
}

}  // namespace bar
