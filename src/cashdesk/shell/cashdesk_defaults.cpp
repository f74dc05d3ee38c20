/*
 * Writes the cash desk's default values into a settings tree. The public function finds or creates
 * the Behaviour mapping and passes it to one helper per section. Nodes act as handles: the helpers
 * write through a const reference and return nothing, yet their values land in the tree. No step
 * looks for a value already present, so running this over a changed configuration would put the
 * defaults back.
 */
#include "cashdesk/shell/cashdesk_defaults.h"

#include <utility>

#include "cashdesk/windows/window_classes.h"
#include "common/core/settings/default_sections.h"

namespace cashdesk {
namespace {

using common::TSettingsNode;

// Operator colours of the heads grid (colour values keep blue in the high byte, red in the low one).
constexpr std::pair<int, const char*> kUserColours[] = {
    {65536, "lightgreen"},    {16777215, "white"}, {12367058, "tan"},  {14474460, "gainsboro"},
    {15130800, "powderblue"}, {9234160, "khaki"},  {13353215, "pink"},
};

using common::BehaviourSection;

void AddPassCash(const TSettingsNode& behaviour) {
  // The shared hand-over section is made first, and the cash desk's own keys are added to the node
  // it returns.
  const TSettingsNode pass = common::AddCashHandOverDefaults(behaviour, "Настройки діалогу здачі каси");
  pass.SetValue("printreport", false);
  pass.SetValue("autocalcrest", false);
  const TSettingsNode sms = pass.AddOrSetMapping("smsreport");
  sms.SetValue("enabled", false);
  sms.SetValue("text", "Daily cash %P_SUMM%. Code1 cash %EAN%1234567890123%. Code2 cash %EAN%1234567890123%");
}

void AddPrinter(const TSettingsNode& behaviour) {
  const TSettingsNode printer = BehaviourSection(behaviour, "printer", "Настройки принтера");
  printer.SetValue("ForcePDF", "~-1~");
  // TakeMoney looks up the money order node by its path, printer.autoprint_money_order, so a key
  // renamed here has to be renamed there too.
  for (const char* job : {"autoprint_plain_check", "autoprint_money_order"}) {
    const TSettingsNode node = printer.AddOrSetMapping(job);
    node.SetValue("enabled", false);
    node.SetValue("report_id", -1);
  }
}

void AddScales(const TSettingsNode& behaviour) {
  const TSettingsNode scales = behaviour.AddOrSetMapping("scales");
  scales.SetValue("enabled", false);
  scales.SetValue("port", "COM1");
  scales.SetValue("model", "DigiDS");
  // These line settings have to agree with those of the scales themselves, or the readings cannot
  // be received correctly.
  scales.SetValue("baud", 4800);
  scales.SetValue("bits", 8);
  scales.SetValue("parity", "O");
  scales.SetValue("stopbit", 1);
  scales.SetValue("hardflow", false);
  scales.SetValue("softflow", false);
}

void AddCashdesk(const TSettingsNode& behaviour) {
  const TSettingsNode desk =
      BehaviourSection(behaviour, "cashdesk", "Настройки головного вікна касової програми");
  desk.SetValue("readonly_reduce", false);
  desk.SetValue("visible_summ_reduce", true);
  desk.SetValue("visible_percent_reduce", true);
  desk.SetValue("visible_rests", true);
  // While this is false, scanning the same code twice makes two lines; when true, TSaleLines
  // raises the amount of the first.
  desk.SetValue("accumulate_amounts", false);
  desk.SetValue("strict_new_check", false);
  desk.SetValue("strict_close_check", false);
  desk.SetValue("always_set_payform", false);
  desk.SetValue("highlight_fiscals", false);
  desk.SetValue("highlight_noncash", false);
  const TSettingsNode close_button = desk.AddOrSetMapping("buttonclosecheck");
  close_button.SetValue("visible", false);
  close_button.SetValue("userid", -1);
  const TSettingsNode paint = desk.AddOrSetMapping("paint_checks");
  paint.SetValue("enabled", false);
  int number = 1;
  for (const auto& [colour, name] : kUserColours) {
    // The entries become user1 to user7 in table order, so inserting a colour in the middle
    // renumbers those after it.
    const TSettingsNode user = paint.AddOrSetMapping("user" + std::to_string(number++));
    // For khaki, 9234160 is hexadecimal 8CE6F0: blue 140, green 230, red 240.
    user.SetValue("colour", colour);
    user.SetValue("colourname", name);
  }
}

}  // namespace

void CustomizeCashdeskDefaults(const common::TAppSettings& settings) {
  const TSettingsNode aligns = settings.FormNode(window_class::kTfrmCashdesk).Node("Aligns");
  // The height is set where the sale window already has an Aligns node; none is created for it.
  if (!aligns.IsNil()) {
    aligns.SetValue("Height", 400);
  }
  TSettingsNode behaviour = settings.BehaviourNode();
  // A missing Behaviour node, or one that is not a mapping, is replaced before the helpers add
  // their sections to it.
  if (!behaviour.IsMapping()) {
    behaviour = settings.Root().AddOrSetMapping("Behaviour");
  }
  common::AddScreenDefaults(behaviour).SetValue("highlightparentgroups", false);
  common::AddGoodsPickerDefaults(behaviour);
  AddPassCash(behaviour);
  BehaviourSection(behaviour, "takemoney", "Настройки діалогу прийому і видачі готівки")
      .SetValue("ctype", "2,3,4,5,6");
  AddPrinter(behaviour);
  AddScales(behaviour);
  BehaviourSection(behaviour, "birthday", "Настройки діалогу відправки СМС")
      .SetValue("greeting", "Текст СМС");
  AddCashdesk(behaviour);
  const TSettingsNode mail =
      BehaviourSection(behaviour, "mailinfo", "Настройки інформування електронною поштою");
  mail.SetValue("enabled", false);
  mail.SetValue("receiver", "Отримувач звіту");
}

}  // namespace cashdesk
