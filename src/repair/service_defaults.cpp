/*
 * Writes the repair desk's default settings into the Behaviour mapping: the common screen defaults
 * first, then a refusal reason, the message texts and the options of its forms. TfrmServiceMain
 * calls it from CustomizeDefaultConfig, after the base class has set its own defaults.
 */
#include "repair/service_defaults.h"

#include <string>

#include "common/core/settings/default_sections.h"

namespace repair {
namespace {

using common::TSettingsNode;

// The business's contact numbers the result messages end with.
constexpr const char* kContactPhones = "+380442345678 abo +380442345679";

}  // namespace

// The nodes write straight into the settings tree, which is why a const reference is enough.
void CustomizeServiceDefaults(const common::TAppSettings& settings) {
  const TSettingsNode behaviour = settings.Root().AddOrSetMapping("Behaviour");
  common::AddScreenDefaults(behaviour);
  // One reason the refusal dialog can offer; the company settings hold the real list.
  const TSettingsNode reason = behaviour.AddOrSetSequence("CancelCodes").AddMapping();
  reason.SetValue("Description", "Причина відмови у ремонті");
  reason.SetValue("Index", 1);
  const TSettingsNode repare = behaviour.AddOrSetMapping("repare");
  repare.SetValue("Description", "Налаштування головної форми");
  repare.SetValue("show_reduce_controls", true);
  // %SUMM% is stored as it stands, in the place of the sum to pay; the text for a failed repair
  // names no sum.
  repare.SetValue(
      "smssuccess",
      std::string("Zaberit telefon z remontu. Do oplaty %SUMM% grn. Dla dovidok dzvonit ") + kContactPhones);
  repare.SetValue("smsfailure",
                  std::string("Zaberit telefon z remontu. Dla dovidok dzvonit ") + kContactPhones);
  const TSettingsNode accept = behaviour.AddOrSetMapping("increpair");
  accept.SetValue("Description", "Налаштування діалогу прийому виробу в ремонт");
  accept.SetValue("showcancel", true);
  accept.SetValue("lengthserial", 15);
  const TSettingsNode picker = behaviour.AddOrSetMapping("seltovar");
  picker.SetValue("highlightzeroamount", false);
  picker.SetValue("highlightnewprice", -1);
}

}  // namespace repair
