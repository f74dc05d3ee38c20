/*
 * Writes drop statements for the target's expression indices that are due to go, and marks each as
 * dropped so that a second pass skips it.
 */
#include "dbcomparer/compare/index_steps.h"

#include "dbcomparer/model/index.h"

namespace dbc {

void DropComputedIndices(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  for (const auto& object : context.Target.Objects) {
    // An index with an empty Source is passed over here.
    if (!object->IsIndex() || !object->IsDrop() || object->IsDropped() || object->Source.empty()) {
      continue;
    }
    step.Write();
    context.SQLExec.AddStatement(object->Ddl().GetDropSQL(), TStatementKind::Statement, object->Name,
                                 static_cast<std::uint8_t>(object->GetStatementObjectType()), action::kDrop);
    object->SetDropped(true);
  }
}

}  // namespace dbc
