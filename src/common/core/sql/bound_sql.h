#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace common {

// Named parameters of one statement; values are always bound, never spliced into the text.
using TSqlParams = std::vector<std::pair<std::string_view, fb::Value>>;

// Prepares, binds and executes; a SELECT comes back with its cursor open.
fb::Statement RunBound(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params = {});
void ExecuteBound(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params = {});
// The first column of the first row (or of a RETURNING clause); null when there is no row.
fb::Value QueryBound(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params = {});
// The same as an integer, 0 for null.
int QueryBoundInt(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params = {});

// The same with a statement prepared before (one kept in an fb::KeptStatements), run in `transaction`.
fb::Statement& RunBound(fb::Statement& statement, fb::Transaction& transaction,
                        const TSqlParams& params = {});
fb::Value QueryBound(fb::Statement& statement, fb::Transaction& transaction, const TSqlParams& params = {});

// On a transaction the program keeps open for its windows (its write transaction): started when
// needed and committed after the statement, so the next statement sees what others stored since.
fb::Value QueryAndCommit(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params = {});
// The same for a change; a failed one is rolled back.
void ExecuteAndCommit(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params = {});

}  // namespace common
