#pragma once

#include <string>

#include "dbcomparer/compare/step_context.h"

namespace dbc {

// Expression indices may use columns and objects dropped later, so they go before every other drop.
void DropComputedIndices(TStepContext& context, const std::string& caption);

}  // namespace dbc
