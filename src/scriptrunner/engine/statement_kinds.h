#pragma once

#include <string>

#include "scriptrunner/engine/script_statement.h"

namespace qvs {

// Log text of a statement kind; empty when no line is printed for it.
std::string GetStatementKindText(int kind, bool or_alter);

// The text the runner prints before a statement, e.g. "Input script: 'part2.sql'"; empty for none.
std::string GetStatementDescription(const TScriptStatement& statement);

}  // namespace qvs
