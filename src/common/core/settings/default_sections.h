#pragma once

#include "common/core/settings/settings_node.h"

namespace common {

// A section of `Behaviour` in a program's generated configuration, with its description when it
// has one.
TSettingsNode BehaviourSection(const TSettingsNode& behaviour, const char* name, const char* description);

// The sections the programs' generated configurations share. The screen: monitor, font size and
// amount format; the goods picker's highlights; the day's cash hand-over and what it includes.
TSettingsNode AddScreenDefaults(const TSettingsNode& behaviour);
TSettingsNode AddGoodsPickerDefaults(const TSettingsNode& behaviour);
TSettingsNode AddCashHandOverDefaults(const TSettingsNode& behaviour, const char* description);

}  // namespace common
