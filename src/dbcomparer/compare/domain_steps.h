#pragma once

#include <string>

#include "dbcomparer/compare/step_context.h"

namespace dbc {

// Alters every changed domain aspect by aspect.
void AlterDomains(TStepContext& context, const std::string& caption);

}  // namespace dbc
