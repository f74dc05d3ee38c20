/*
 * Runs single SQL statements with named parameters, each in a transaction of its own that is
 * committed before the call returns. Reads build on one another, from Rows to Row to Value; writes
 * first announce their SQL to an optional callback. Since every call commits separately, two
 * writes made through this class are not atomic together.
 */
#include "cashdesk/fiscal/fiscal_db.h"

#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

void Bind(fb::Statement& statement, const TSqlParams& params) {
  for (const auto& [name, value] : params) {
    statement.SetParam(name, value);
  }
}

// Copies the values out, so the row stays usable after the statement has moved on or gone.
TSqlRow CurrentRow(const fb::Statement& statement) {
  TSqlRow row;
  row.reserve(statement.ColumnCount());
  for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
    row.push_back(statement.Get(i));
  }
  return row;
}

}  // namespace

TFiscalDb::TFiscalDb(fb::Attachment& db, std::function<void(std::string_view sql)> before_write)
    : db_(db), before_write_(std::move(before_write)) {}

// The whole result is fetched before the commit, so callers hold plain data and no open cursor.
std::vector<TSqlRow> TFiscalDb::Rows(std::string_view sql, const TSqlParams& params) {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  Bind(statement, params);
  statement.Execute();
  std::vector<TSqlRow> rows;
  while (statement.Fetch()) {
    rows.push_back(CurrentRow(statement));
  }
  tx.Commit();
  return rows;
}

TSqlRow TFiscalDb::Row(std::string_view sql, const TSqlParams& params) {
  std::vector<TSqlRow> rows = Rows(sql, params);
  // Further rows are read and dropped. No row at all gives an empty vector, which callers must
  // check before indexing.
  return rows.empty() ? TSqlRow{} : std::move(rows.front());
}

fb::Value TFiscalDb::Value(std::string_view sql, const TSqlParams& params) {
  const TSqlRow row = Row(sql, params);
  // A missing row and a null in the first column both come back as a null value and cannot be told
  // apart here.
  return row.empty() ? fb::Value() : row.front();
}

std::string TFiscalDb::JoinedOut(std::string_view sql, const TSqlParams& params) {
  std::string text;
  for (const TSqlRow& row : Rows(sql, params)) {
    // Only the first column counts, joined in fetch order without a separator: rows "ab" and "cd"
    // give "abcd".
    text += row.front().AsString();
  }
  return text;
}

void TFiscalDb::Execute(std::string_view sql, const TSqlParams& params) {
  // The callback runs before the transaction exists, so if it throws, nothing has been written.
  if (before_write_) {
    before_write_(sql);
  }
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  Bind(statement, params);
  statement.Execute();
  tx.Commit();
}

fb::Value TFiscalDb::ExecuteReturning(std::string_view sql, const TSqlParams& params) {
  // at throws on an empty row, so a statement that returns no columns fails here, after its change
  // is already committed.
  return ExecuteReturningRow(sql, params).at(0);
}

TSqlRow TFiscalDb::ExecuteReturningRow(std::string_view sql, const TSqlParams& params) {
  if (before_write_) {
    before_write_(sql);
  }
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  Bind(statement, params);
  statement.Execute();
  // The returned values are available straight after Execute, without a Fetch, and are copied
  // before the commit. This fits statements that return a single row.
  TSqlRow row = CurrentRow(statement);
  tx.Commit();
  return row;
}

}  // namespace cashdesk
