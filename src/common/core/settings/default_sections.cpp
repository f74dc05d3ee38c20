/*
 * Fills the shared sections of a generated configuration with their default values. Each Add
 * function first obtains its section under the given behaviour node through BehaviourSection, then
 * sets the keys and returns the section, so a caller can go on to add or change keys for its own
 * program.
 */
#include "common/core/settings/default_sections.h"

namespace common {

TSettingsNode BehaviourSection(const TSettingsNode& behaviour, const char* name, const char* description) {
  const TSettingsNode section = behaviour.AddOrSetMapping(name);
  // Only a null pointer leaves the description out; an empty string is still written.
  if (description != nullptr) {
    section.SetValue("Description", description);
  }
  return section;
}

TSettingsNode AddScreenDefaults(const TSettingsNode& behaviour) {
  const TSettingsNode screen = BehaviourSection(behaviour, "screen", "Настройки екрану");
  screen.SetValue("monitor", 0);
  screen.SetValue("fontsize", 10);
  screen.SetValue("amountformat", "#.000");
  return screen;
}

TSettingsNode AddGoodsPickerDefaults(const TSettingsNode& behaviour) {
  const TSettingsNode picker = BehaviourSection(behaviour, "seltovar", "Настройки діалогу вибору товару");
  picker.SetValue("highlightnewprice", false);
  picker.SetValue("highlightzeroamount", false);
  picker.SetValue("all_storages", true);
  return picker;
}

TSettingsNode AddCashHandOverDefaults(const TSettingsNode& behaviour, const char* description) {
  // The description comes from the caller here, while the other two sections carry a fixed one.
  const TSettingsNode pass = BehaviourSection(behaviour, "passcash", description);
  pass.SetValue("moneyinclude", true);
  pass.SetValue("previousdayinclude", true);
  pass.SetValue("serviceinclude", true);
  pass.SetValue("passallcash", false);
  pass.SetValue("readonly", false);
  return pass;
}

}  // namespace common
