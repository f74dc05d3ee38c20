#include "bar/bar_defaults.h"

namespace bar {
namespace {

using common::TSettingsNode;

TSettingsNode Section(const TSettingsNode& behaviour, const char* name, const char* description) {
  const TSettingsNode section = behaviour.AddOrSetMapping(name);
  section.SetValue("Description", description);
  return section;
}

void AddScreenAndPickers(const TSettingsNode& behaviour) {
  const TSettingsNode screen = Section(behaviour, "screen", "Настройки екрану");
  screen.SetValue("monitor", 0);
  screen.SetValue("fontsize", 10);
  screen.SetValue("amountformat", "#.000");
  screen.SetValue("highlightparentgroups", false);
  const TSettingsNode picker = Section(behaviour, "seltovar", "Настройки діалогу вибору товару");
  picker.SetValue("highlightnewprice", false);
  picker.SetValue("highlightzeroamount", false);
  picker.SetValue("all_storages", true);
}

void AddCashDialogs(const TSettingsNode& behaviour) {
  const TSettingsNode pass = Section(behaviour, "passcash", "Настройки діалогу здачі каси");
  pass.SetValue("moneyinclude", true);
  pass.SetValue("previousdayinclude", true);
  pass.SetValue("serviceinclude", true);
  pass.SetValue("passallcash", false);
  pass.SetValue("readonly", false);
  const TSettingsNode take = Section(behaviour, "takemoney", "Настройки діалогу прийому і видачі готівки");
  take.SetValue("ctype", "8");
  take.SetValue("cashloan", false);
}

void AddOrderWindow(const TSettingsNode& behaviour) {
  const TSettingsNode bar = Section(behaviour, "bar", "Настройки головного вікна програми");
  bar.SetValue("readonly", false);
  bar.SetValue("selforders", false);
  bar.SetValue("showclosedorders", true);
  bar.SetValue("delminrights", 3);
  bar.SetValue("delmaxstate", 4);
  bar.SetValue(
      "recordsCount",
      "select count(b.id)  from cbr_order_body b, cbr_order_head h  where h.shift_date = current_date  "
      "and h.id = b.head_id  and b.pos_state = 2");
  bar.AddOrSetMapping("filterString");
  bar.AddOrSetMapping("eventSound");
}

}  // namespace

void CustomizeBarDefaults(const common::TAppSettings& settings) {
  const TSettingsNode behaviour = settings.Root().AddOrSetMapping("Behaviour");
  AddScreenAndPickers(behaviour);
  AddCashDialogs(behaviour);
  AddOrderWindow(behaviour);
}

}  // namespace bar
