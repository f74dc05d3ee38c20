#pragma once

#include <cstdint>
#include <string>

#include "scriptrunner/block/syntax/analysis_database.h"
#include "scriptrunner/block/syntax/parse_context.h"

namespace qvs {

// Option bits of BuildAnalysisJson.
enum AnalysisOption : std::uint16_t {
  kAnalysisSelects = 2,         // reads: select-like statements and the read parts of DML
  kAnalysisInserts = 4,         // INSERT targets, MERGE's insert branch, UPDATE OR INSERT
  kAnalysisUpdates = 8,         // UPDATE targets, MERGE's update branch, UPDATE OR INSERT
  kAnalysisDeletes = 16,        // DELETE targets
  kAnalysisPlans = 32,          // prepare each listed statement; "Plan" and "PlanNatural"
  kAnalysisDetailedPlans = 64,  // prepare; keep the detailed plan in the statement
  kAnalysisTypes = 128,         // resolve declared types; prepare; "TypeWarnings"
  kAnalysisWarnings = 256,      // "SyntaxWarnings"
};

// The analysis of a parsed PSQL object as JSON: its syntax errors (and warnings), and per statement
// the objects it reads and writes, with plans, preparation errors and type warnings when a database
// is given. A sub-context gives an empty text, and so does an analysis with nothing to report.
// Without a database the preparing options report every preparation as failed.
std::string BuildAnalysisJson(TParseContext& context, AnalysisDatabase* database, std::uint16_t options);

// The text the analysis prepares for a statement: trigger record fields become parameters, a
// leading FOR or RETURN and the INTO part go, and outer parentheses are removed.
std::string AnalysisStatementText(const TQVSProcStatement& statement, std::string_view source);

// Whether a plan reads a table in natural order.
bool PlanHasNatural(std::string_view plan);

}  // namespace qvs
