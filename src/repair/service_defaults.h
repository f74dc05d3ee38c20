#pragma once

#include "common/core/settings/app_settings.h"

namespace repair {

// Replaces `Behaviour` with the repair desk's default settings.
void CustomizeServiceDefaults(const common::TAppSettings& settings);

}  // namespace repair
