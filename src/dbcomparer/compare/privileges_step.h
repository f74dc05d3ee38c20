#pragma once

#include "dbcomparer/compare/step_context.h"

namespace dbc {

// Revokes what only the target grants and grants what the target lacks; returns the number of
// statements written.
int WritePrivilegesStep(TStepContext& context);

}  // namespace dbc
