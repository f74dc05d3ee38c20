/*
 * Prepares the SQL of block statements with their values bound and hides from the executors
 * whether a Firebird or an ODBC connection runs it. Static statements get their text from a head
 * word and the parsed body, and their values from variables or an array; dynamic ones first
 * compute their text and then bind an argument list, an array or variables by name. Each path
 * records the text in the block's flow state as last_statement_text, and the static paths then
 * prepare from that very field, so it must be set before the prepare. Firebird dynamic statements
 * and loop queries live in the block statement's connection_query, which owns them between calls.
 */
#include "scriptrunner/block/run/bound_statement.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "fb/attachment.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/block_datasets.h"
#include "scriptrunner/block/run/block_errors.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/server_sql.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/odbc/odbc_database.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Only these texts carry parameters; DDL and EXECUTE BLOCK go as written, ":" and all.
bool TakesParams(std::string_view sql) {
  // Seven characters are enough: the longest word has six, and the seventh shows whether the word
  // ends there. "DELETE FROM T" gives "DELETE " and passes, while "UPDATED" fails because its
  // seventh character is a letter. UPDATE OR INSERT passes through its first word.
  const std::string head = base::AsciiUpper(base::Trim(sql).substr(0, 7));
  for (const std::string_view word : {"INSERT", "UPDATE", "DELETE", "SELECT", "WITH", "MERGE"}) {
    if (head.starts_with(word) &&
        (head.size() == word.size() || static_cast<unsigned char>(head[word.size()]) <= 32)) {
      return true;
    }
  }
  return false;
}

// The names are compared exactly as written here; with any other character set the text counts as
// not Unicode.
bool IsUnicode(const TQVSBlockConnection& connection) {
  const std::string charset = connection.Database().Charset();
  return charset == "UTF8" || charset == "UNICODE_FSS";
}

// The row reads its values through a reference to the statement, so it must not outlive the
// statement, and its values are those of the row the statement stands on when they are read.
ResultRow RowOf(const fb::Statement& statement) {
  return {statement.Columns(), [&statement](std::size_t column) { return statement.Get(column); }};
}

// `head` and the statement's text with the values of its "?" markers; recorded as the last text.
// `body` replaces the statement's text when not empty.
std::vector<Variant> BoundValues(TQVSBlock& block, const std::string& head,
                                 const TQVSProcStatement& statement, std::string_view body = {}) {
  // The text is recorded before anything can fail, so the error for an empty array below already
  // finds this statement as the last one.
  const std::string_view sql = body.empty() ? std::string_view(statement.sql_text) : body;
  block.Flow().last_statement_text = head + std::string(sql);
  if (statement.values_array == nullptr) {
    return ParamValues(statement);
  }
  // The values' own markers stand in the array's place.
  const TVar& array = *statement.values_array;
  // Only a marker with a blank on both sides is found, and only the first one is expanded. With
  // two items, "ID IN ? ORDER BY ID" becomes "ID IN (?, ?) ORDER BY ID".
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
  // The part after the marker starts at marker + 3, past the blank, the "?" and the second blank;
  // the added parentheses bring their own blanks. This replaces the text recorded above, since the
  // expanded one is what gets prepared.
  block.Flow().last_statement_text =
      head + std::string(sql.substr(0, marker)) + markers + ") " + std::string(sql.substr(marker + 3));
  return values;
}

// The statement prepared on a Firebird connection with its variables bound.
fb::Statement PrepareBound(TQVSBlock& block, const TQVSBlockConnection& connection, const std::string& head,
                           const TQVSProcStatement& statement, std::string_view body = {}) {
  // BoundValues has to run first, because it also writes the last_statement_text that the calls
  // below prepare.
  const std::vector<Variant> values = BoundValues(block, head, statement, body);
  // An array statement gets no second attempt: the cast below starts again from the unexpanded
  // text, whose single array marker would no longer match the values.
  if (statement.values_array != nullptr) {
    return connection.Prepare(block.Flow().last_statement_text, values);
  }
  try {
    return connection.Prepare(block.Flow().last_statement_text, values);
  } catch (const std::exception& error) {
    // Any other failure goes to the caller unchanged; casting the markers could only help with a
    // type the server did not know.
    if (!IsUnknownParamType(error)) {
      throw;
    }
  }
  // The server could not tell a marker's type: the same text with every marker cast.
  const std::string_view sql = body.empty() ? std::string_view(statement.sql_text) : body;
  // The values stay the same and only the text changes. A failure of this second prepare therefore
  // leaves the cast text as the recorded one.
  block.Flow().last_statement_text = head + CastParamMarkers(sql, statement.param_vars);
  return connection.Prepare(block.Flow().last_statement_text, values);
}

// The same on an ODBC connection, where the driver types the markers.
std::unique_ptr<odbc::OdbcStatement> PrepareOdbcBound(TQVSBlock& block, const TQVSBlockConnection& connection,
                                                      const std::string& head,
                                                      const TQVSProcStatement& statement,
                                                      std::string_view body = {}) {
  // As on Firebird, this call must come before the prepare because it records the text; there is
  // no second attempt with casts here.
  const std::vector<Variant> values = BoundValues(block, head, statement, body);
  return connection.PrepareOdbc(block.Flow().last_statement_text, values);
}

// As with a Firebird row, the values are read through a reference, so the ODBC statement must stay
// alive and on its row while this one is in use.
ResultRow RowOf(const odbc::OdbcStatement& statement) {
  return {statement.Columns(), [&statement](std::size_t column) { return statement.Get(column); }};
}

// The SQL text of EXECUTE STATEMENT and FOR EXECUTE STATEMENT and the values of its argument
// list: the main stream holds the text first and the arguments after it.
struct DynamicSql {
  std::string text;
  std::vector<Variant> args;
};

// Evaluated by the block itself, the code leaves a stack whose front is the text and whose further
// entries are arguments, taken up to the number of declared names. With two names and four
// entries, entries 1 and 2 become the arguments. An empty stack gives an empty text. Otherwise a
// single value is evaluated, which has no room for arguments, so a statement that has them is
// refused.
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

// Declared noreturn so that the compiler knows the binders below do not go on with an index or a
// count that was just refused.
[[noreturn]] void RefuseArguments(const TQVSProcStatement& statement, const std::string& why) {
  throw EQVSBlockError(&statement, Description(statement), why);
}

// The argument list binds by position to "?" markers and by name to ":NAME" ones; every marker
// needs its argument, and every argument its marker.
// Where a binder puts the value of marker i.
using MarkerSetter = std::function<void(std::size_t, const Variant&)>;

// An argument without a name is stored with an empty one. For the names "", "A", "" the markers
// "?", ":a", "?" take arguments 0, 1 and 2: positional markers skip named entries, and named ones
// are looked up in upper case, so the list's names must be stored that way. A name used by two
// markers gives both the same argument.
void BindArguments(const TQVSProcStatement& statement, const DynamicSql& sql,
                   const std::vector<std::string>& markers, const MarkerSetter& set) {
  const auto& names = statement.execute_param_names;
  std::vector<bool> used(sql.args.size(), false);
  std::size_t positional = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // Starts at the count of names, the same index a failed search yields.
    std::size_t arg = names.size();
    if (markers[i].empty()) {
      // The position is kept between markers, so each "?" takes up the list behind the argument
      // the previous one used.
      while (positional < names.size() && !names[positional].empty()) {
        ++positional;
      }
      arg = positional++;
    } else {
      const std::string wanted = base::AsciiUpper(markers[i]);
      arg = static_cast<std::size_t>(std::find(names.begin(), names.end(), wanted) - names.begin());
    }
    // Catches a name that was not found, a list that ran out and an argument the evaluation did
    // not deliver, since there are no more arguments than names.
    if (arg >= sql.args.size()) {
      RefuseArguments(statement, markers[i].empty()
                                     ? "The statement has more parameters than the argument list gives"
                                     : "The argument list gives no value for the parameter " + markers[i]);
    }
    used[arg] = true;
    set(i, sql.args[arg]);
  }
  // This can only be checked once all markers are served. The setters have run by then, but the
  // statement has not been executed.
  if (std::find(used.begin(), used.end(), false) != used.end()) {
    RefuseArguments(statement, "An argument of the list matches no parameter of the statement");
  }
}

// The counts must match exactly, so a shorter array does not leave parameters unset and a longer
// one does not lose items unnoticed. Items go to the markers by position, whatever the markers'
// names.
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

// A "?" without a name and a name that no variable has both bind NULL instead of raising an error.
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
  // An array takes precedence over the argument list. The test for an empty list looks at the
  // declared names and not at the computed arguments, so a declared argument that yielded no value
  // is reported by BindArguments and not looked up among the variables.
  if (statement.values_array != nullptr) {
    BindArrayItems(statement, *statement.values_array, markers.size(), set);
  } else if (statement.execute_param_names.empty()) {
    BindMarkersByName(block, markers, set);
  } else {
    BindArguments(statement, sql, markers, set);
  }
}

// Firebird itself finds the markers of the text, so their names come from the prepared statement,
// which therefore has to exist before its values can be bound.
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

// "A = :ID AND B = ?" comes back as "A = ? AND B = ?" with the markers "ID" and "". Without
// `named`, a ":" is copied as it stands, but each "?" still counts as a marker.
OdbcText OdbcMarkers(std::string_view text, bool named) {
  OdbcText result;
  // The cast to unsigned char is needed because std::isalnum is undefined for negative values,
  // which bytes above 127 can be as plain char.
  const auto word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  };
  for (std::size_t i = 0; i < text.size();) {
    // An unchanged position means that nothing starts here to be skipped; otherwise the whole
    // stretch is copied, so a "?" or ":" inside it is not taken for a marker.
    if (const std::size_t end = base::SkipSqlInert(text, i); end != i) {
      result.sql.append(text.substr(i, end - i));
      i = end;
    } else if (text[i] == '?') {
      result.markers.emplace_back();
      result.sql += text[i++];
    } else if (named && text[i] == ':' && i + 1 < text.size() && word(text[i + 1]) &&
               (i == 0 || (text[i - 1] != ':' && !word(text[i - 1])))) {
      // The character before the ":" decides as well: in "X::INT" the first colon has no name
      // after it and the second follows a colon, so both are copied, and so is the one in "A:B".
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
  // The recorded text is the one the block computed, with its ":NAME" markers, not the "?" form
  // the driver gets. It is set before binding, so it is already in place when binding fails.
  block.Flow().last_statement_text = dynamic.text;
  // The values are collected first, one for each marker, because PrepareOdbc takes them together
  // with the text.
  std::vector<Variant> values(text.markers.size(), Variant::Null());
  BindDynamicMarkers(block, statement, dynamic, text.markers,
                     [&values](std::size_t i, const Variant& value) { values[i] = value; });
  return connection.PrepareOdbc(text.sql, values);
}

// AS DATASET name: the dataset of that name takes the rows, and the variable of that name, when
// there is one, its handle.
void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement, fb::Statement& query, bool unicode) {
  // The dataset is filled before the variable is touched, so a failed load leaves the variable's
  // old value. Without a variable of that name, the rows are still there under the dataset's name.
  TQVSBlockDataset& dataset = block.Datasets().Prepare(statement.dataset_name);
  dataset.LoadFrom(query, unicode);
  if (TVar* var = block.Context()->FindVar(statement.dataset_name, false)) {
    var->SetValue(Variant(dataset.Handle()));
    var->changed = true;
  }
}

// Follows the same order as the Firebird form, but the ODBC load takes no flag for Unicode text.
void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement, odbc::OdbcStatement& query) {
  TQVSBlockDataset& dataset = block.Datasets().Prepare(statement.dataset_name);
  dataset.LoadFrom(query);
  if (TVar* var = block.Context()->FindVar(statement.dataset_name, false)) {
    var->SetValue(Variant(dataset.Handle()));
    var->changed = true;
  }
}

// Owns the prepared statement but only refers to the connection, which must outlive it. Execute
// has to come before the row calls. ReturnedRow is for a result that comes without a cursor,
// FirstRow for one that has to be fetched.
class FirebirdBound : public BoundStatement {
 public:
  FirebirdBound(const TQVSBlockConnection& connection, fb::Statement statement)
      : connection_(connection), statement_(std::move(statement)) {}
  void Execute() override { statement_.Execute(); }
  std::int64_t RowsAffected() const override { return static_cast<std::int64_t>(statement_.RowsAffected()); }
  // A singleton result: its row is there without a fetch.
  bool ReturnedRow() override { return statement_.ColumnCount() > 0; }
  // Without a cursor there is nothing to fetch, so the answer is false and Fetch is not called.
  bool FirstRow() override { return statement_.HasCursor() && statement_.Fetch(); }
  ResultRow Row() const override { return RowOf(statement_); }
  void Close() override { statement_.Close(); }
  void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement) override {
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // functions.
    qvs::FillDataset(block, statement, statement_, UnicodeText());
  }
  std::unique_ptr<data::DataSet> Records() override { return RecordsOf(statement_); }
  bool UnicodeText() const override { return IsUnicode(connection_); }

 private:
  const TQVSBlockConnection& connection_;
  fb::Statement statement_;
};

// The ODBC side of the same interface. Here a returned row has to be fetched as well, so
// ReturnedRow and FirstRow both move the cursor, and a call of one after the other would pass over
// a row.
class OdbcBound : public BoundStatement {
 public:
  explicit OdbcBound(std::unique_ptr<odbc::OdbcStatement> statement) : statement_(std::move(statement)) {}
  void Execute() override { statement_->Execute(); }
  std::int64_t RowsAffected() const override { return statement_->RowsAffected(); }
  // The columns are checked first, so no fetch is tried on a statement that gives no result.
  bool ReturnedRow() override { return !statement_->Columns().empty() && statement_->Fetch(); }
  bool FirstRow() override { return statement_->Fetch(); }
  ResultRow Row() const override { return RowOf(*statement_); }
  void Close() override {}  // the driver's cursor goes with the statement
  void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement) override {
    qvs::FillDataset(block, statement, *statement_);
  }
  std::unique_ptr<data::DataSet> Records() override { return RecordsOf(*statement_); }
  bool UnicodeText() const override { return false; }

 private:
  std::unique_ptr<odbc::OdbcStatement> statement_;
};

// The Firebird statement kept in the block statement, prepared again only for another text or
// another connection.
class FirebirdDynamic : public DynamicStatement {
 public:
  // The text is computed anew for each object, but the prepared query stays in the block
  // statement. A loop body that runs the same text on the same connection thus prepares it once
  // and only binds new values.
  FirebirdDynamic(TQVSBlock& block, TQVSProcStatement& statement, const TQVSBlockConnection& connection)
      : block_(block),
        statement_(statement),
        connection_(connection),
        dynamic_(DynamicSqlOf(block, statement)) {
    const std::string& sql = dynamic_.text;
    auto* kept = dynamic_cast<TBlockQuery*>(statement.connection_query.get());
    // The connection is compared before the text, because Statement() is meant for a Firebird
    // query and the kept one may belong to an ODBC connection.
    if (kept == nullptr || &kept->Connection() != &connection || kept->Statement().sql() != sql) {
      // The old query goes before the new one is prepared. If preparing fails, connection_query
      // stays empty and the next run starts afresh.
      statement.connection_query.reset();
      fb::Statement prepared(connection.Transaction(), sql,
                             fb::StatementOptions{.named_params = TakesParams(sql)});
      statement.connection_query =
          std::make_unique<TBlockQuery>(connection, std::move(prepared), QueryMode::kForward);
      kept = static_cast<TBlockQuery*>(statement.connection_query.get());
    }
    // A plain pointer into connection_query: it holds only as long as nothing replaces the query
    // there.
    kept_ = kept;
    block.Flow().last_statement_text = sql;
  }

  void FillDataset() override {
    // The values must be set before Open, which executes the statement. Closing at the end ends
    // the result but keeps the statement prepared for the next run.
    BindDynamic(block_, statement_, dynamic_, kept_->Statement());
    kept_->Open();
    qvs::FillDataset(block_, statement_, kept_->Statement(), IsUnicode(connection_));
    kept_->Close();
  }

  void RunInto(TQVSBlockConnection& connection, const std::vector<TVar*>& targets) override {
    fb::Statement& query = kept_->Statement();
    BindDynamic(block_, statement_, dynamic_, query);
    // A result still open from an earlier run is closed before the transaction is asked for and
    // the query executed again.
    kept_->Close();
    connection.Transaction();  // starts it again after a COMMIT
    kept_->Open();
    connection.SetRowsAffected(static_cast<int>(query.RowsAffected()));
    if (!targets.empty()) {
      // A statement with a cursor must fetch its row; one without, but with columns, already holds
      // it after executing.
      const bool has_row = query.HasCursor() ? query.Fetch() : query.ColumnCount() > 0;
      if (has_row) {
        // A minimum of one column lets even a one-column row go into a single target as an array.
        StoreRow(targets, RowOf(query), 1);
      } else if (targets.size() == 1 && targets.front() != nullptr) {
        // With no row, a single target has its items cleared, while several targets are left as
        // they are.
        targets.front()->ClearItems(false);
      }
    }
    kept_->Close();
  }

 private:
  TQVSBlock& block_;
  TQVSProcStatement& statement_;
  const TQVSBlockConnection& connection_;
  DynamicSql dynamic_;
  TBlockQuery* kept_ = nullptr;
};

// Prepares anew for every run and keeps nothing in the block statement. The values are bound while
// preparing, so the methods only have to execute.
class OdbcDynamic : public DynamicStatement {
 public:
  OdbcDynamic(TQVSBlock& block, TQVSProcStatement& statement, const TQVSBlockConnection& connection)
      : block_(block),
        statement_(statement),
        query_(PrepareOdbcDynamic(block, statement, connection, DynamicSqlOf(block, statement))) {}

  void FillDataset() override {
    query_->Execute();
    qvs::FillDataset(block_, statement_, *query_);
  }

  void RunInto(TQVSBlockConnection& connection, const std::vector<TVar*>& targets) override {
    query_->Execute();
    connection.SetRowsAffected(static_cast<int>(query_->RowsAffected()));
    // Without targets no row is fetched; the statement has still run and its row count is
    // recorded.
    if (!targets.empty() && query_->Fetch()) {
      FetchIntoVars(targets, RowOf(*query_));
    }
  }

 private:
  TQVSBlock& block_;
  const TQVSProcStatement& statement_;
  std::unique_ptr<odbc::OdbcStatement> query_;
};

}  // namespace

// The parsed text lacks its leading words, and this gives them back with the blank that joins
// them. Kinds without a case of their own are queries: a FOR SELECT loop gets "SELECT ", or "WITH
// " when its flag says that it began so.
std::string StatementHead(const TQVSProcStatement& statement) {
  switch (statement.kind) {
    case BlockStatementKind::kInsert:
      return "INSERT ";
    case BlockStatementKind::kUpdate:
      return "UPDATE ";
    case BlockStatementKind::kDelete:
      return "DELETE ";
    case BlockStatementKind::kMerge:
      return "MERGE ";
    case BlockStatementKind::kUpdateOrInsert:
      return "UPDATE OR INSERT ";
    case BlockStatementKind::kWith:
      return "WITH ";
    default:
      return (statement.flags & kStmtWithSelect) != 0 ? "WITH " : "SELECT ";
  }
}

// With `min_columns` 2, a row of three columns fills a single target as an array, while a row of
// one column goes to it as a plain value. Several targets, a null one or one with a column part
// take the row through FetchIntoVars.
void StoreRow(const std::vector<TVar*>& targets, const ResultRow& row, std::size_t min_columns) {
  if (targets.size() == 1 && targets.front() != nullptr && targets.front()->column_part.empty() &&
      row.columns.size() >= min_columns) {
    StoreRowAsArray(*targets.front(), row);
  } else {
    FetchIntoVars(targets, row);
  }
}

std::unique_ptr<BoundStatement> PrepareStatement(TQVSBlock& block, const TQVSBlockConnection& connection,
                                                 const std::string& head, const TQVSProcStatement& statement,
                                                 std::string_view body) {
  // The connection's kind is decided here once; callers then work through BoundStatement alone.
  // The result is bound but not executed.
  if (connection.IsOdbc()) {
    return std::make_unique<OdbcBound>(PrepareOdbcBound(block, connection, head, statement, body));
  }
  return std::make_unique<FirebirdBound>(connection, PrepareBound(block, connection, head, statement, body));
}

std::unique_ptr<DynamicStatement> PrepareDynamic(TQVSBlock& block, TQVSProcStatement& statement,
                                                 const TQVSBlockConnection& connection) {
  // Both forms keep references to the block and the statement, so the result must not outlive
  // either.
  if (connection.IsOdbc()) {
    return std::make_unique<OdbcDynamic>(block, statement, connection);
  }
  return std::make_unique<FirebirdDynamic>(block, statement, connection);
}

// A loop reads the rows its query had when it began, as PSQL's loops do; only a loop that locks
// its rows, or whose body only computes, keeps the server's cursor open. An ODBC driver hands the
// rows on as it reads them.
TBlockQuery& OpenLoopQuery(TQVSBlock& block, TQVSProcStatement& statement, bool computing) {
  const TQVSBlockConnection& connection = block.CheckActiveConnection();
  if (connection.IsOdbc()) {
    // The marker list is empty because the values were already bound during the prepare. The new
    // query is complete before the assignment drops the previous one.
    statement.connection_query = std::make_unique<TBlockQuery>(
        connection,
        statement.kind == BlockStatementKind::kForSelect
            ? PrepareOdbcBound(block, connection, StatementHead(statement), statement)
            : PrepareOdbcDynamic(block, statement, connection, DynamicSqlOf(block, statement)),
        std::vector<std::string>{}, QueryMode::kForward);
  } else {
    // Here the previous query is released first, so its cursor is gone before the next statement
    // is prepared.
    statement.connection_query.reset();
    // A plain FOR SELECT whose body does more than compute gets kSnapshot; FOR UPDATE, WITH LOCK
    // or `computing` each suffice for kForward.
    const QueryMode mode = (statement.flags & (kStmtForUpdate | kStmtWithLock)) != 0 || computing
                               ? QueryMode::kForward
                               : QueryMode::kSnapshot;
    if (statement.kind == BlockStatementKind::kForSelect) {
      fb::Statement prepared = PrepareBound(block, connection, StatementHead(statement), statement);
      statement.connection_query = std::make_unique<TBlockQuery>(connection, std::move(prepared), mode);
    } else {
      const DynamicSql dynamic = DynamicSqlOf(block, statement);
      block.Flow().last_statement_text = dynamic.text;
      fb::Statement prepared(connection.Transaction(), dynamic.text,
                             fb::StatementOptions{.named_params = TakesParams(dynamic.text)});
      // Binding comes before the move, while the statement is still held here, and the query takes
      // it over with its values set.
      BindDynamic(block, statement, dynamic, prepared);
      statement.connection_query = std::make_unique<TBlockQuery>(connection, std::move(prepared), mode);
    }
  }
  // The static cast holds because both branches have just stored a TBlockQuery. The caller gets a
  // reference to a query the statement owns, valid until connection_query is replaced.
  auto& query = static_cast<TBlockQuery&>(*statement.connection_query);
  query.Open();
  return query;
}

// Parameters of a dynamic text bind by name to the block's variables of that name.
void BindByName(TQVSBlock& block, TBlockQuery& query) {
  // Has to run before the query is opened for the values to count. A parameter without a variable
  // of its name becomes NULL.
  BindMarkersByName(block, query.ParamNames(),
                    [&query](std::size_t i, const Variant& value) { query.SetParam(i, ToParameter(value)); });
}

}  // namespace qvs
