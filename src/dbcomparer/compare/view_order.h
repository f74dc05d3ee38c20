#pragma once

#include <vector>

#include "dbcomparer/compare/step_context.h"

namespace dbc {

class TViwData;

enum class ViewOrder {
  Create,  // every view after the views it uses
  Drop,    // every view before the views it uses
};

// Moves one view per pass until nothing moves; views that use each other stop the passes and leave
// a warning with both statements.
void OrderViews(std::vector<TViwData*>& views, ViewOrder order, TStepContext& context);

}  // namespace dbc
