#pragma once

#include "common/core/settings/app_settings.h"

namespace bar {

// Replaces `Behaviour` with the bar's default settings.
void CustomizeBarDefaults(const common::TAppSettings& settings);

}  // namespace bar
