// The statements that run SQL on a connection: DML, SELECT ... INTO, EXECUTE PROCEDURE,
// EXECUTE STATEMENT, the FOR SELECT loops and the ends of transactions.
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

#include "base/ascii_case.h"
#include "base/sql_scan.h"
#include "fb/attachment.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_datasets.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/integer_loop_body.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/run/row_targets.h"
#include "scriptrunner/block/run/server_sql.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/export/dataset_export.h"
#include "scriptrunner/odbc/odbc_database.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// The keyword the recorded text of an embedded statement lacks.
std::string StatementHead(const TQVSProcStatement& statement) {
  switch (statement.kind) {
    case kStmtInsert:
      return "INSERT ";
    case kStmtUpdate:
      return "UPDATE ";
    case kStmtDelete:
      return "DELETE ";
    case kStmtMerge:
      return "MERGE ";
    case kStmtUpdateOrInsert:
      return "UPDATE OR INSERT ";
    case kStmtWith:
      return "WITH ";
    default:
      return (statement.flags & kStmtWithSelect) != 0 ? "WITH " : "SELECT ";
  }
}

// Only these texts carry parameters; DDL and EXECUTE BLOCK go as written, ":" and all.
bool TakesParams(std::string_view sql) {
  const std::string head = base::AsciiUpper(base::Trim(sql).substr(0, 7));
  for (const std::string_view word : {"INSERT", "UPDATE", "DELETE", "SELECT", "WITH", "MERGE"}) {
    if (head.starts_with(word) &&
        (head.size() == word.size() || static_cast<unsigned char>(head[word.size()]) <= 32)) {
      return true;
    }
  }
  return false;
}

// One INTO variable takes the whole row (loops: a row of two or more columns); several take a
// column each.
void StoreRow(const std::vector<TVar*>& targets, const ResultRow& row, std::size_t min_columns) {
  if (targets.size() == 1 && targets.front() != nullptr && targets.front()->column_part.empty() &&
      row.columns.size() >= min_columns) {
    StoreRowAsArray(*targets.front(), row);
  } else {
    FetchIntoVars(targets, row);
  }
}

// "... AS DATASET name" without its last three words.
std::string WithoutDatasetClause(const std::string& sql) {
  const std::string upper = base::AsciiUpper(sql);
  const std::size_t at = upper.rfind(" AS DATASET");
  return at == std::string::npos ? sql : sql.substr(0, at);
}

bool IsUnicode(const TQVSBlockConnection& connection) {
  const std::string charset = connection.Database().Charset();
  return charset == "UTF8" || charset == "UNICODE_FSS";
}

ResultRow RowOf(const fb::Statement& statement) {
  return {statement.Columns(), [&statement](std::size_t column) { return statement.Get(column); }};
}

// `head` and the statement's text with the values of its "?" markers; recorded as the last text.
// `body` replaces the statement's text when not empty.
std::vector<Variant> BoundValues(TQVSBlock& block, const std::string& head,
                                 const TQVSProcStatement& statement, std::string_view body = {}) {
  const std::string_view sql = body.empty() ? std::string_view(statement.sql_text) : body;
  block.Flow().last_statement_text = head + std::string(sql);
  if (statement.values_array == nullptr) {
    return ParamValues(statement);
  }
  // The values' own markers stand in the array's place.
  const TVar& array = *statement.values_array;
  const std::size_t marker = sql.find(" ? ");
  if (array.GetItemCount() == 0 || marker == std::string_view::npos) {
    throw EQVSBlockError(&statement, Description(statement), "The array " + array.Name() + " has no values");
  }
  std::vector<Variant> values;
  std::string markers = " (";
  for (int i = 0; i < array.GetItemCount(); ++i) {
    values.push_back(array.GetItemByIndex(i));
    markers += i == 0 ? "?" : ", ?";
  }
  block.Flow().last_statement_text =
      head + std::string(sql.substr(0, marker)) + markers + ") " + std::string(sql.substr(marker + 3));
  return values;
}

// The statement prepared on a Firebird connection with its variables bound.
fb::Statement PrepareBound(TQVSBlock& block, const TQVSBlockConnection& connection, const std::string& head,
                           const TQVSProcStatement& statement, std::string_view body = {}) {
  const std::vector<Variant> values = BoundValues(block, head, statement, body);
  if (statement.values_array != nullptr) {
    return connection.Prepare(block.Flow().last_statement_text, values);
  }
  try {
    return connection.Prepare(block.Flow().last_statement_text, values);
  } catch (const std::exception& error) {
    if (!IsUnknownParamType(error)) {
      throw;
    }
  }
  // The server could not tell a marker's type: the same text with every marker cast.
  const std::string_view sql = body.empty() ? std::string_view(statement.sql_text) : body;
  block.Flow().last_statement_text = head + CastParamMarkers(sql, statement.param_vars);
  return connection.Prepare(block.Flow().last_statement_text, values);
}

// The same on an ODBC connection, where the driver types the markers.
std::unique_ptr<odbc::OdbcStatement> PrepareOdbcBound(TQVSBlock& block, const TQVSBlockConnection& connection,
                                                      const std::string& head,
                                                      const TQVSProcStatement& statement) {
  const std::vector<Variant> values = BoundValues(block, head, statement);
  return connection.PrepareOdbc(block.Flow().last_statement_text, values);
}

ResultRow RowOf(const odbc::OdbcStatement& statement) {
  return {statement.Columns(), [&statement](std::size_t column) { return statement.Get(column); }};
}

// AS DATASET name: the dataset of that name takes the rows, and the variable of that name, when
// there is one, its handle.
void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement, fb::Statement& query, bool unicode) {
  TQVSBlockDataset& dataset = block.Datasets().Prepare(statement.dataset_name);
  dataset.LoadFrom(query, unicode);
  if (TVar* var = block.Context()->FindVar(statement.dataset_name, false)) {
    var->SetValue(Variant(dataset.Handle()));
    var->changed = true;
  }
}

void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement, odbc::OdbcStatement& query) {
  TQVSBlockDataset& dataset = block.Datasets().Prepare(statement.dataset_name);
  dataset.LoadFrom(query);
  if (TVar* var = block.Context()->FindVar(statement.dataset_name, false)) {
    var->SetValue(Variant(dataset.Handle()));
    var->changed = true;
  }
}

TQVSBlockConnection& StatementConnection(TQVSBlock& block, const TQVSProcStatement& statement) {
  if (statement.connection_name.empty()) {
    return block.CheckActiveConnection();
  }
  const std::string& name = statement.connection_name;
  TQVSBlockConnection* connection = block.FindConnection(name);
  if (connection == nullptr) {
    if (const TVar* var = block.Context()->FindVar(name, false)) {
      connection = block.Connections().FindByHandle(var->Value());
    }
  }
  // A statement for a database that is not there must not pass as done.
  if (connection == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "There is no connection with name " + name);
  }
  if (!connection->Connected()) {
    throw EQVSBlockError(&statement, Description(statement), "Connection " + name + " is not active!");
  }
  return *connection;
}

}  // namespace

void ExecuteSql(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = StatementConnection(block, statement);
  if (connection.IsOdbc()) {
    const std::unique_ptr<odbc::OdbcStatement> query =
        PrepareOdbcBound(block, connection, StatementHead(statement), statement);
    query->Execute();
    connection.SetRowsAffected(static_cast<int>(query->RowsAffected()));
    if (!statement.target_vars.empty() && !query->Columns().empty() && query->Fetch()) {
      FetchIntoVars(statement.target_vars, RowOf(*query));
    }
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  fb::Statement query = PrepareBound(block, connection, StatementHead(statement), statement);
  query.Execute();
  connection.SetRowsAffected(static_cast<int>(query.RowsAffected()));
  if (!statement.target_vars.empty() && query.ColumnCount() > 0) {
    FetchIntoVars(statement.target_vars, RowOf(query));  // RETURNING ... INTO
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteSelectInto(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  if (connection.IsOdbc()) {
    if (!statement.dataset_name.empty()) {
      const std::vector<Variant> values =
          BoundValues(block, StatementHead(statement), statement, WithoutDatasetClause(statement.sql_text));
      const std::unique_ptr<odbc::OdbcStatement> query =
          connection.PrepareOdbc(block.Flow().last_statement_text, values);
      query->Execute();
      FillDataset(block, statement, *query);
      block.Flow().current = NextBlockStatement(block, statement);
      return;
    }
    const std::unique_ptr<odbc::OdbcStatement> query =
        PrepareOdbcBound(block, connection, StatementHead(statement), statement);
    query->Execute();
    if (query->Fetch()) {
      StoreRow(statement.target_vars, RowOf(*query), 1);
    }
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  if (!statement.dataset_name.empty()) {
    fb::Statement query = PrepareBound(block, connection, StatementHead(statement), statement,
                                       WithoutDatasetClause(statement.sql_text));
    query.Execute();
    FillDataset(block, statement, query, IsUnicode(connection));
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  fb::Statement query = PrepareBound(block, connection, StatementHead(statement), statement);
  query.Execute();
  // No row leaves the INTO variables as they were.
  if (query.HasCursor() && query.Fetch()) {
    StoreRow(statement.target_vars, RowOf(query), 1);
    query.Close();
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteProcedure(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  const std::string name =
      statement.name.find('.') != std::string::npos ? statement.name : QuoteIdentIfNeeded(statement.name);
  if (connection.IsOdbc()) {
    // Whether the driver knows the call is the driver's to say.
    const std::unique_ptr<odbc::OdbcStatement> query =
        PrepareOdbcBound(block, connection, "EXECUTE PROCEDURE " + name + " ", statement);
    query->Execute();
    if (!query->Columns().empty() && query->Fetch()) {
      FetchIntoVars(statement.target_vars, RowOf(*query));
    }
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  fb::Statement query = PrepareBound(block, connection, "EXECUTE PROCEDURE " + name + " ", statement);
  query.Execute();
  if (query.ColumnCount() > 0) {
    FetchIntoVars(statement.target_vars, RowOf(query));
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

namespace {

// The SQL text of EXECUTE STATEMENT and FOR EXECUTE STATEMENT and the values of its argument
// list: the main stream holds the text first and the arguments after it.
struct DynamicSql {
  std::string text;
  std::vector<Variant> args;
};

DynamicSql DynamicSqlOf(TQVSBlock& block, TQVSProcStatement& statement) {
  if (statement.LocalEvaluation()) {
    EvalStack values;
    EvaluateByteCode(nullptr, &block, statement.main_code, &values, true);
    DynamicSql sql;
    if (!values.empty()) {
      sql.text = values.front().value.ToString();
    }
    for (std::size_t i = 1; i < values.size() && sql.args.size() < statement.execute_param_names.size();
         ++i) {
      sql.args.push_back(values[i].value);
    }
    return sql;
  }
  if ((statement.flags & kStmtExecuteParams) != 0) {
    throw EQVSBlockError(&statement, Description(statement),
                         "The text of a statement with parameters must be computed by the block itself");
  }
  return {EvaluateValue(block, statement, statement.main_code).ToString(), {}};
}

[[noreturn]] void RefuseArguments(const TQVSProcStatement& statement, const std::string& why) {
  throw EQVSBlockError(&statement, Description(statement), why);
}

// The argument list binds by position to "?" markers and by name to ":NAME" ones; every marker
// needs its argument, and every argument its marker.
// Where a binder puts the value of marker i.
using MarkerSetter = std::function<void(std::size_t, const Variant&)>;

void BindArguments(const TQVSProcStatement& statement, const DynamicSql& sql,
                   const std::vector<std::string>& markers, const MarkerSetter& set) {
  const auto& names = statement.execute_param_names;
  std::vector<bool> used(sql.args.size(), false);
  std::size_t positional = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    std::size_t arg = names.size();
    if (markers[i].empty()) {
      while (positional < names.size() && !names[positional].empty()) {
        ++positional;
      }
      arg = positional++;
    } else {
      const std::string wanted = base::AsciiUpper(markers[i]);
      arg = static_cast<std::size_t>(std::find(names.begin(), names.end(), wanted) - names.begin());
    }
    if (arg >= sql.args.size()) {
      RefuseArguments(statement, markers[i].empty()
                                     ? "The statement has more parameters than the argument list gives"
                                     : "The argument list gives no value for the parameter " + markers[i]);
    }
    used[arg] = true;
    set(i, sql.args[arg]);
  }
  if (std::find(used.begin(), used.end(), false) != used.end()) {
    RefuseArguments(statement, "An argument of the list matches no parameter of the statement");
  }
}

void BindArrayItems(const TQVSProcStatement& statement, const TVar& array, std::size_t count,
                    const MarkerSetter& set) {
  if (static_cast<std::size_t>(array.GetItemCount()) != count) {
    RefuseArguments(statement, "The array " + array.Name() + " has " + std::to_string(array.GetItemCount()) +
                                   " values for " + std::to_string(count) + " parameters of the statement");
  }
  for (std::size_t i = 0; i < count; ++i) {
    set(i, array.GetItemByIndex(static_cast<int>(i)));
  }
}

void BindMarkersByName(TQVSBlock& block, const std::vector<std::string>& markers, const MarkerSetter& set) {
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const TVar* var = markers[i].empty() ? nullptr : block.Context()->FindVar(markers[i], true);
    set(i, var != nullptr ? var->Value() : Variant::Null());
  }
}

// With an argument list the statement takes its values from it; without one, from the block's
// variables of the parameters' names.
void BindDynamicMarkers(TQVSBlock& block, const TQVSProcStatement& statement, const DynamicSql& sql,
                        const std::vector<std::string>& markers, const MarkerSetter& set) {
  if (statement.values_array != nullptr) {
    BindArrayItems(statement, *statement.values_array, markers.size(), set);
  } else if (statement.execute_param_names.empty()) {
    BindMarkersByName(block, markers, set);
  } else {
    BindArguments(statement, sql, markers, set);
  }
}

void BindDynamic(TQVSBlock& block, const TQVSProcStatement& statement, const DynamicSql& sql,
                 fb::Statement& query) {
  BindDynamicMarkers(
      block, statement, sql, query.ParamNames(),
      [&query](std::size_t i, const Variant& value) { query.SetParam(i, ToParameter(value)); });
}

// A dynamic text for an ODBC driver: its ":NAME" markers become "?" (strings, comments and quoted
// names left alone); the names come back in order, "" for a "?" of the text.
struct OdbcText {
  std::string sql;
  std::vector<std::string> markers;
};

OdbcText OdbcMarkers(std::string_view text, bool named) {
  OdbcText result;
  const auto word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  };
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t end = base::SkipSqlInert(text, i); end != i) {
      result.sql.append(text.substr(i, end - i));
      i = end;
    } else if (text[i] == '?') {
      result.markers.emplace_back();
      result.sql += text[i++];
    } else if (named && text[i] == ':' && i + 1 < text.size() && word(text[i + 1]) &&
               (i == 0 || (text[i - 1] != ':' && !word(text[i - 1])))) {
      std::size_t end_name = i + 1;
      while (end_name < text.size() && word(text[end_name])) {
        ++end_name;
      }
      result.markers.emplace_back(text.substr(i + 1, end_name - i - 1));
      result.sql += '?';
      i = end_name;
    } else {
      result.sql += text[i++];
    }
  }
  return result;
}

// The dynamic statement prepared on an ODBC connection with its values bound.
std::unique_ptr<odbc::OdbcStatement> PrepareOdbcDynamic(TQVSBlock& block, const TQVSProcStatement& statement,
                                                        const TQVSBlockConnection& connection,
                                                        const DynamicSql& dynamic) {
  const OdbcText text = OdbcMarkers(dynamic.text, TakesParams(dynamic.text));
  block.Flow().last_statement_text = dynamic.text;
  std::vector<Variant> values(text.markers.size(), Variant::Null());
  BindDynamicMarkers(block, statement, dynamic, text.markers,
                     [&values](std::size_t i, const Variant& value) { values[i] = value; });
  return connection.PrepareOdbc(text.sql, values);
}

}  // namespace

// Parameters of a dynamic text bind by name to the block's variables of that name.
void BindByName(TQVSBlock& block, TBlockQuery& query) {
  BindMarkersByName(block, query.ParamNames(),
                    [&query](std::size_t i, const Variant& value) { query.SetParam(i, ToParameter(value)); });
}

void ExecuteDynamicSql(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  const DynamicSql dynamic = DynamicSqlOf(block, statement);
  const std::string& sql = dynamic.text;
  if (connection.IsOdbc()) {
    const std::unique_ptr<odbc::OdbcStatement> query =
        PrepareOdbcDynamic(block, statement, connection, dynamic);
    query->Execute();
    if (!statement.dataset_name.empty()) {
      FillDataset(block, statement, *query);
    } else {
      connection.SetRowsAffected(static_cast<int>(query->RowsAffected()));
      if (!statement.target_vars.empty() && query->Fetch()) {
        FetchIntoVars(statement.target_vars, RowOf(*query));
      }
    }
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  auto* kept = dynamic_cast<TBlockQuery*>(statement.connection_query.get());
  // The same text on the same connection runs on the statement prepared before.
  if (kept == nullptr || &kept->Connection() != &connection || kept->Statement().sql() != sql) {
    statement.connection_query.reset();
    const bool params = TakesParams(sql);
    fb::Statement prepared(connection.Transaction(), sql, fb::StatementOptions{.named_params = params});
    statement.connection_query =
        std::make_unique<TBlockQuery>(connection, std::move(prepared), QueryMode::kForward);
    kept = static_cast<TBlockQuery*>(statement.connection_query.get());
  }
  block.Flow().last_statement_text = sql;
  fb::Statement& query = kept->Statement();
  if (!statement.dataset_name.empty()) {
    BindDynamic(block, statement, dynamic, query);
    kept->Open();
    FillDataset(block, statement, query, IsUnicode(connection));
    kept->Close();
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  BindDynamic(block, statement, dynamic, query);
  kept->Close();
  connection.Transaction();  // starts it again after a COMMIT
  kept->Open();
  connection.SetRowsAffected(static_cast<int>(query.RowsAffected()));
  if (!statement.target_vars.empty()) {
    const bool has_row = query.HasCursor() ? query.Fetch() : query.ColumnCount() > 0;
    if (has_row) {
      StoreRow(statement.target_vars, RowOf(query), 1);
    } else if (statement.target_vars.size() == 1 && statement.target_vars.front() != nullptr) {
      statement.target_vars.front()->ClearItems(false);
    }
  }
  kept->Close();
  block.Flow().current = NextBlockStatement(block, statement);
}

namespace {

// A FOR SELECT over an ODBC connection: the rows as the driver hands them on, its values bound.
TBlockQuery& OpenOdbcLoopQuery(TQVSBlock& block, TQVSProcStatement& statement,
                               const TQVSBlockConnection& connection) {
  statement.connection_query = std::make_unique<TBlockQuery>(
      connection,
      statement.kind == kStmtForSelect
          ? PrepareOdbcBound(block, connection, StatementHead(statement), statement)
          : PrepareOdbcDynamic(block, statement, connection, DynamicSqlOf(block, statement)),
      std::vector<std::string>{}, QueryMode::kForward);
  auto& query = static_cast<TBlockQuery&>(*statement.connection_query);
  query.Open();
  return query;
}

// A loop reads the rows its query had when it began, as PSQL's loops do; only a loop that locks
// its rows keeps the server's cursor open.
// A loop body that only computes with the block's own values: nothing in it can change the rows
// under the loop, run SQL or end the transaction, so the loop needs no snapshot of its rows.
bool BodyStaysLocal(const TQVSBlock& block, const TQVSProcStatement& loop) {
  const TQVSProcStatements& statements = block.Context()->statements;
  for (int i = statements.IndexOf(&loop) + 1; i < static_cast<int>(statements.Count()); ++i) {
    TQVSProcStatement& statement = *statements.GetItem(i);
    if (statement.level <= loop.level) {
      return true;
    }
    switch (statement.kind) {
      case kStmtAssignment:
      case kStmtIf:
      case kStmtWhile:
      case kStmtForTo:
      case kStmtForeach:
      case kStmtBreak:
      case kStmtContinue:
        break;
      default:
        return false;
    }
    if (!statement.LocalEvaluation() || !IsPlainExpression(statement.main_code) ||
        !IsPlainExpression(statement.value_code)) {
      return false;
    }
  }
  return true;
}

TBlockQuery& OpenLoopQuery(TQVSBlock& block, TQVSProcStatement& statement, bool computing) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  statement.connection_query.reset();
  const QueryMode mode = (statement.flags & (kStmtForUpdate | kStmtWithLock)) != 0 || computing
                             ? QueryMode::kForward
                             : QueryMode::kSnapshot;
  if (statement.kind == kStmtForSelect) {
    fb::Statement prepared = PrepareBound(block, connection, StatementHead(statement), statement);
    statement.connection_query = std::make_unique<TBlockQuery>(connection, std::move(prepared), mode);
  } else {
    const DynamicSql dynamic = DynamicSqlOf(block, statement);
    block.Flow().last_statement_text = dynamic.text;
    fb::Statement prepared(connection.Transaction(), dynamic.text,
                           fb::StatementOptions{.named_params = TakesParams(dynamic.text)});
    BindDynamic(block, statement, dynamic, prepared);
    statement.connection_query = std::make_unique<TBlockQuery>(connection, std::move(prepared), mode);
  }
  auto& query = static_cast<TBlockQuery&>(*statement.connection_query);
  query.Open();
  return query;
}

}  // namespace

void CloseLoopQuery(TQVSProcStatement& loop) {
  if (loop.connection_query) {
    loop.connection_query->Close();
    loop.connection_query.reset();
  }
}

namespace {

void EndLoop(TQVSBlock& block, TQVSProcStatement& statement) {
  block.Flow().Run(statement).result = false;
  CloseLoopQuery(statement);
  block.Flow().current = NextBlockStatement(block, statement);
}

// One pass of a loop over `query`'s rows.
template <typename Query>
void StepLoop(TQVSBlock& block, TQVSProcStatement& statement, Query& query) {
  const bool cursor_form = !statement.record_name.empty();
  bool has_row = query.Next();
  // An empty body: the loop only moves the variables to the last row.
  while (has_row && statement.first_part == nullptr) {
    FetchIntoVars(statement.target_vars, query.Row());
    has_row = query.Next();
  }
  if (!has_row) {
    EndLoop(block, statement);
    return;
  }
  block.Flow().Run(statement).result = true;
  if (!cursor_form) {
    StoreRow(statement.target_vars, query.Row(), 2);
  } else {
    FetchIntoVars(statement.target_vars, query.Row());
  }
  block.Flow().current = statement.first_part;
}

// A loop whose body only computes runs all its passes here, one after the other: its connection,
// its query and its variables stay as they are between them, so each pass is a fetch, the copy
// of the row and the body.
void RunComputingLoop(TQVSBlock& block, TQVSProcStatement& statement, TBlockQuery& query) {
  const RowTargets targets(statement.target_vars, query.Columns(), statement.record_name.empty());
  const std::optional<IntegerLoopBody> integers = IntegerLoopBody::Of(block, statement);
  block.Flow().Run(statement).result = true;
  while (query.Next()) {
    targets.Store(query);
    TQVSProcStatement* from = integers ? integers->Run() : statement.first_part;
    if (from != nullptr ? !block.RunLoopBody(statement, from) : !block.EndLoopPass(statement)) {
      return;  // the run left the loop, and the query is closed if it had to be
    }
  }
  EndLoop(block, statement);
}

}  // namespace

// FOR SELECT and FOR EXECUTE STATEMENT: each pass fetches one row into the INTO variables and
// runs the body; the query stays open between passes and closes at the end.
void ExecuteForSelect(TQVSBlock& block, TQVSProcStatement& statement) {
  const TQVSBlockConnection& connection = block.CheckActiveConnection();
  // typeid rather than dynamic_cast: it is asked on every row.
  TConnectionQuery* kept = statement.connection_query.get();
  if (kept != nullptr && kept->IsOpen() && typeid(*kept) == typeid(TBlockQuery)) {
    StepLoop(block, statement, static_cast<TBlockQuery&>(*kept));
    return;
  }
  if (connection.IsOdbc()) {
    StepLoop(block, statement, OpenOdbcLoopQuery(block, statement, connection));
    return;
  }
  const bool computing = BodyStaysLocal(block, statement);
  TBlockQuery& query = OpenLoopQuery(block, statement, computing);
  if (computing && statement.first_part != nullptr) {
    RunComputingLoop(block, statement, query);
  } else {
    StepLoop(block, statement, query);
  }
}

void ExecuteCloseDataset(TQVSBlock& block, TQVSProcStatement& statement) {
  block.Datasets().Remove(statement.dataset_name);
  block.Flow().current = NextBlockStatement(block, statement);
}

// SELECT ... EXPORT AS format INTO file [OPTIONS text].
void ExecuteExport(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = block.CheckActiveConnection();
  const std::string file_name =
      EvaluateByteCode(nullptr, &block, statement.main_code, nullptr, true).ToString();
  const std::string options =
      statement.value_code.Empty()
          ? std::string()
          : EvaluateByteCode(nullptr, &block, statement.value_code, nullptr, true).ToString();
  // The rows go into the file as the query gives them: none is held.
  if (connection.IsOdbc()) {
    const std::unique_ptr<odbc::OdbcStatement> query =
        PrepareOdbcBound(block, connection, StatementHead(statement), statement);
    query->Execute();
    ExportDatasetToFile(*RecordsOf(*query), file_name, statement.dataset_name, false, options);
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  fb::Statement query = PrepareBound(block, connection, StatementHead(statement), statement);
  query.Execute();
  ExportDatasetToFile(*RecordsOf(query), file_name, statement.dataset_name, IsUnicode(connection), options);
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteTransactionEnd(TQVSBlock& block, TQVSProcStatement& statement) {
  const TQVSBlockConnection* active = block.Connections().Active();
  if (statement.kind == kStmtRollbackSavepoint && !statement.name.empty()) {
    block.CheckActiveConnection().ExecuteStatement(
        "ROLLBACK TO SAVEPOINT " + QuoteIdentIfNeeded(statement.name), {});
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  if (statement.kind == kStmtSavepoint || statement.kind == kStmtReleaseSavepoint) {
    block.CheckActiveConnection().ExecuteStatement(
        (statement.kind == kStmtSavepoint ? "SAVEPOINT " : "RELEASE SAVEPOINT ") +
            QuoteIdentIfNeeded(statement.name),
        {});
    block.Flow().current = NextBlockStatement(block, statement);
    return;
  }
  if (fb::Transaction* transaction = active != nullptr ? active->ActiveTransaction() : nullptr) {
    if (statement.kind == kStmtCommit) {
      active->Commit();
    } else {
      transaction->Rollback();
    }
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

}  // namespace qvs
