#pragma once

#include <string>

#include "dbcomparer/compare/step_context.h"

namespace dbc {

// The steps a comparison is written with, each for one object kind and with its caption.
void WriteDropStep(TStepContext& context, ObjKind kind, const std::string& caption);
void WriteCreateStep(TStepContext& context, ObjKind kind, bool empty_bodies, const std::string& caption);
void WriteAlterStep(TStepContext& context, ObjKind kind, bool empty_bodies, const std::string& caption);
void WriteRestoreStep(TStepContext& context, ObjKind kind, const std::string& caption);
// Dependants of changed objects are emptied, dropped or given a placeholder before the change.
void WriteDeactivations(TStepContext& context);
void WriteViewTriggerSteps(TStepContext& context);
void WriteDescriptionStep(TStepContext& context);

}  // namespace dbc
