/*
 * Runs SQL with named parameters bound to it and, for queries, reduces the result to one value.
 * Each RunBound binds before it executes, and both QueryBound forms pass the executed statement to
 * FirstValue, which also closes an open cursor. The two committing functions add the start and the
 * commit around the same calls, for a transaction that outlives the single statement.
 */
#include "common/core/sql/bound_sql.h"

namespace common {

fb::Statement RunBound(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params) {
  fb::Statement statement(transaction, sql);
  for (const auto& [name, value] : params) {
    statement.SetParam(name, value);
  }
  statement.Execute();
  return statement;
}

fb::Statement& RunBound(fb::Statement& statement, fb::Transaction& transaction, const TSqlParams& params) {
  for (const auto& [name, value] : params) {
    statement.SetParam(name, value);
  }
  statement.Execute(transaction);
  return statement;
}

void ExecuteBound(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params) {
  RunBound(transaction, sql, params);
}

namespace {

fb::Value FirstValue(fb::Statement& statement) {
  // A RETURNING clause has its one row ready without a cursor.
  if (!statement.HasCursor()) {
    return statement.Get(std::size_t{0});
  }
  // No row and a null column both come back as a null value. The value is taken out before the
  // cursor is closed.
  fb::Value value = statement.Fetch() ? statement.Get(std::size_t{0}) : fb::Value();
  statement.Close();
  return value;
}

}  // namespace

fb::Value QueryBound(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params) {
  fb::Statement statement = RunBound(transaction, sql, params);
  return FirstValue(statement);
}

fb::Value QueryBound(fb::Statement& statement, fb::Transaction& transaction, const TSqlParams& params) {
  return FirstValue(RunBound(statement, transaction, params));
}

int QueryBoundInt(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params) {
  const fb::Value value = QueryBound(transaction, sql, params);
  return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
}

fb::Value QueryAndCommit(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params) {
  transaction.EnsureStarted();
  // The value is read in full before the commit, so nothing is fetched from the cursor afterwards.
  const fb::Value value = QueryBound(transaction, sql, params);
  transaction.Commit();
  return value;
}

void ExecuteAndCommit(fb::Transaction& transaction, std::string_view sql, const TSqlParams& params) {
  // Starting stays outside the try, so a failed start is not followed by a rollback.
  transaction.EnsureStarted();
  try {
    ExecuteBound(transaction, sql, params);
    transaction.Commit();
  } catch (...) {
    transaction.Rollback();
    throw;
  }
}

}  // namespace common
