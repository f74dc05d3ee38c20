#pragma once

#include "common/core/settings/app_settings.h"

namespace cashdesk {

// The cash desk's part of the default configuration: the lines grid height of the sale window and
// the `Behaviour` sections its windows and dialogs read.
void CustomizeCashdeskDefaults(const common::TAppSettings& settings);

}  // namespace cashdesk
