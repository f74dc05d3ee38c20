#pragma once

#include <string>

#include "dbcomparer/compare/step_context.h"

namespace dbc {

// The comparer steps that write tables and their columns.
void CreateTables(TStepContext& context, const std::string& caption);
void DropComputedFields(TStepContext& context, const std::string& caption);
// Drops the computed columns that read a relation about to be dropped; they come back with the
// computed columns of their table.
void DropComputedFieldsReading(TStepContext& context, const TDbObj& relation);
// The computed columns of new and altered tables; those that read a view apart (reading_views), after
// the views are created.
void CreateComputedFields(TStepContext& context, const std::string& caption, bool reading_views = false);
void AlterTables(TStepContext& context, const std::string& caption);
void UpdateFieldPositions(TStepContext& context, const std::string& caption);

}  // namespace dbc
