#pragma once

#include <string>

#include "scriptrunner/engine/execution/statement_routines.h"
#include "scriptrunner/engine/reading/statement_kinds.h"

namespace qvs {

struct TScriptStatement;

// How the engine carries out a statement of the kind; kUnknown's routine for a code outside the kinds.
StatementRoutine& RoutineOf(StatementKind kind);

// The text the runner prints before a statement, e.g. "Input script: 'part2.sql'"; empty for none.
// A connecting statement names the client library of the engine that read it.
std::string GetStatementDescription(const TScriptStatement& statement);

}  // namespace qvs
