/*
 * Builds the settings for the time before login and adjusts a default configuration for this
 * program. MakeUnregisteredSettings creates a tree of its own, while the other public functions
 * write through node handles into the settings passed in, which is why that parameter can be
 * const. KeepHiddenMenuEntries and RestrictAdministrativeEntries change menu nodes that already
 * exist, so the menu tree has to be in place before they run. CustomizeBehaviour builds its
 * section anew and needs no such preparation.
 */
#include "warehouse/shell/default_config.h"

#include <string>
#include <utility>

#include "common/core/settings/default_sections.h"
#include "warehouse/shell/main_menu.h"

namespace warehouse {
namespace {

using common::TSettingsNode;

// Size key and description of the label formats; the size that AddPrinter selects by default has
// to stay among these keys.
constexpr std::pair<const char*, const char*> kLabelSizes[] = {
    {"91", "91 (30x21.8)"},  {"68", "68 (48.5x16.9)"}, {"65", "65 (38x21.2)*"},  {"56", "56 (52.5x21.2)"},
    {"48", "48 (48x23.25)"}, {"44", "44 (48.3x25.4)"}, {"40", "40 (52.5x29.7)"}, {"33", "33 (70x25.4)"},
    {"30", "30 (70x29.7)"},  {"28", "28 (52.5x40)"},   {"27", "27 (70x32)"},     {"24", "24 (70x37.1)"},
    {"21", "21 (70x42.4)*"},
};

// AddOrSetMapping puts a new mapping in place of an earlier one, so this suits a tree under
// construction: other values of an existing entry would be lost.
void HideEntry(const TSettingsNode& parent, std::string_view name) {
  parent.AddOrSetMapping(name).SetValue("Visible", false);
}

void AddExport(const TSettingsNode& behaviour, const std::filesystem::path& program_dir) {
  const TSettingsNode exports = common::BehaviourSection(behaviour, "export", "Настройки експорту");
  std::string folder = program_dir.string();
  // The folder is stored with a closing slash: /opt/app becomes /opt/app/, and /opt/app/ stays as
  // it is. The empty test comes first because back() must not be called on an empty string.
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  exports.SetValue("TargetDir", folder);
}

// The label formats are a sequence of mappings named "Label" (size, description) beside the size
// chosen by default, so that every format is kept.
void AddPrinter(const TSettingsNode& behaviour) {
  const TSettingsNode printer = common::BehaviourSection(behaviour, "printer", "Настройки принтера");
  printer.SetValue("ForcePDF", "~-1~");
  const TSettingsNode sizes = printer.AddOrSetMapping("LabelSizes");
  sizes.SetValue("selected", "65");
  const TSettingsNode formats = sizes.AddOrSetSequence("formats");
  for (const auto& [size, description] : kLabelSizes) {
    const TSettingsNode label = formats.AddMapping();
    label.SetValue("Name", "Label");
    label.SetValue("size", size);
    label.SetValue("description", description);
  }
}

// Where the online shop is and who logs in to it; the shop's owner fills them in. Its key is a token
// of the workers book, never a setting that every workstation reads.
void AddOnlineShop(const TSettingsNode& behaviour) {
  const TSettingsNode shop = common::BehaviourSection(behaviour, "magento", "Настройки інтернет-магазину");
  shop.SetValue("url", "");
  shop.SetValue("user", "");
  shop.SetValue("defaultimage", "");
}

void AddGoodsStates(const TSettingsNode& behaviour) {
  const TSettingsNode states = behaviour.AddOrSetMapping("TovarStates");
  states.SetValue("enabled", false);
  states.SetValue("Description", "Настройки станів товару");
  // Keys count from 1 in list order, State1 for New up to State4 for Refurbished, so a name
  // inserted in the middle would shift the keys after it.
  int index = 1;
  for (const char* name : {"New", "New other", "Used", "Refurbished"}) {
    states.AddOrSetMapping("State" + std::to_string(index++)).SetValue("name", name);
  }
}

}  // namespace

std::unique_ptr<common::TAppSettings> MakeUnregisteredSettings() {
  auto settings = std::make_unique<common::TAppSettings>();
  const TSettingsNode menu = settings->Root().AddOrSetMapping("Menu");
  const TSettingsNode file = menu.AddOrSetMapping("mniFile");
  // The File menu itself stays visible for its exit item, so its entries are hidden one by one;
  // the menus in the next list are hidden whole.
  for (const char* item : {"mniFileOpen", "mniFileSave", "mniFileImport"}) {
    HideEntry(file, item);
  }
  for (const char* item :
       {"mniReferences", "mniDocuments", "mniReports", "mniExtensions", "mniService", "mniWindows"}) {
    HideEntry(menu, item);
  }
  const TSettingsNode panel = settings->Root().AddOrSetMapping("Panel");
  for (const TToolEntry& button : ToolbarEntries()) {
    // Separators have an empty name and thus no settings key to write.
    if (!button.name.empty() && button.name != kLoginButton) {
      HideEntry(panel, button.name);
    }
  }
  return settings;
}

void KeepHiddenMenuEntries(const common::TAppSettings& settings) {
  const TSettingsNode menu = settings.MenuNode();
  for (const TMenuEntry& entry : MainMenuEntries()) {
    const TSettingsNode node = menu.Node(entry.parent).Node(entry.name);
    // Entries missing from the tree are skipped rather than created, and visible ones are left
    // alone, so this can hide an entry but never show one.
    if (!entry.visible && !node.IsNil()) {
      node.SetValue("Visible", false);
    }
  }
}

void RestrictAdministrativeEntries(const common::TAppSettings& settings) {
  // genconfig stores the configuration as user 1, the database's administrator.
  constexpr const char* kAdministratorOnly = "~1~";
  const TSettingsNode service = settings.MenuNode().Node("mniService");
  for (const char* item : {"mniServService", "mniConfEditor"}) {
    // A missing entry is skipped, not created.
    if (const TSettingsNode node = service.Node(item); !node.IsNil()) {
      node.SetValue("Allowed", kAdministratorOnly);
    }
  }
}

void CustomizeBehaviour(const common::TAppSettings& settings, const std::filesystem::path& program_dir) {
  // A new mapping in place of any earlier one.
  const TSettingsNode behaviour = settings.Root().AddOrSetMapping("Behaviour");
  // The program's own value goes in after the shared screen defaults, on the node they return.
  common::AddScreenDefaults(behaviour).SetValue("highlightparentgroups", false);
  common::AddGoodsPickerDefaults(behaviour);
  AddExport(behaviour, program_dir);
  AddPrinter(behaviour);
  // The hand-over section here has no description.
  common::AddCashHandOverDefaults(behaviour, nullptr);
  AddGoodsStates(behaviour);
  AddOnlineShop(behaviour);
}

}  // namespace warehouse
