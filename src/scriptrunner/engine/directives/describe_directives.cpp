// DESCRIBE: descriptions of objects, fields and parameters, through COMMENT ON where the server has
// it and through the description columns of the system tables elsewhere.
#include <functional>
#include <regex>

#include "base/text/ascii_case.h"
#include "fb/statement.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "scriptrunner/engine/execution/statement_routines.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Turns a DESCRIBE statement into a write of one description. Each handler takes the target and
// the quoted text from the statement and passes a lambda to WriteDescription, which runs it,
// reports the outcome and commits if the settings ask for it. The lambda picks the SQL by server:
// COMMENT ON gets the name as written, while the system table update compares it with the stored
// form. The lambda has to fill the shared SQL string before executing, because success and failure
// are both reported with that string.
constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;

struct DescribedKind {
  StatementKind kind;
  const char* word;   // of COMMENT ON
  const char* table;  // system table
  const char* name_column;
};

// A kind handled by DoDescribeObject needs a row here. Tables and views share RDB$RELATIONS, and a
// generator is called SEQUENCE in COMMENT ON though its table is RDB$GENERATORS.
constexpr DescribedKind kDescribedKinds[] = {
    {StatementKind::kDescribeDomain, "DOMAIN", "RDB$FIELDS", "RDB$FIELD_NAME"},
    {StatementKind::kDescribeTable, "TABLE", "RDB$RELATIONS", "RDB$RELATION_NAME"},
    {StatementKind::kDescribeView, "VIEW", "RDB$RELATIONS", "RDB$RELATION_NAME"},
    {StatementKind::kDescribeProcedure, "PROCEDURE", "RDB$PROCEDURES", "RDB$PROCEDURE_NAME"},
    {StatementKind::kDescribeTrigger, "TRIGGER", "RDB$TRIGGERS", "RDB$TRIGGER_NAME"},
    {StatementKind::kDescribeFunction, "FUNCTION", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME"},
    {StatementKind::kDescribeException, "EXCEPTION", "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME"},
    {StatementKind::kDescribeGenerator, "SEQUENCE", "RDB$GENERATORS", "RDB$GENERATOR_NAME"},
    {StatementKind::kDescribeRole, "ROLE", "RDB$ROLES", "RDB$ROLE_NAME"},
    {StatementKind::kDescribeIndex, "INDEX", "RDB$INDICES", "RDB$INDEX_NAME"},
    {StatementKind::kDescribePackage, "PACKAGE", "RDB$PACKAGES", "RDB$PACKAGE_NAME"},
    {StatementKind::kDescribeUdf, "FUNCTION", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME"},
};

const DescribedKind* FindKind(StatementKind kind) {
  for (const auto& entry : kDescribedKinds) {
    if (entry.kind == kind) {
      return &entry;
    }
  }
  return nullptr;
}

// A name as the system tables store it: a quoted name without its quotes, any other upper-cased.
std::string StoredName(const std::string& name, bool quoted_text) {
  if (!quoted_text) {
    return NormalizeObjectName(name);
  }
  // The outer quotes go first and only then are doubled ones halved, so "a""b" becomes a"b. In the
  // other order a quote at the end of the name could be lost with the delimiter.
  std::string stored = name;
  if (!stored.empty() && stored.front() == '"') {
    stored.erase(0, 1);
  }
  if (!stored.empty() && stored.back() == '"') {
    stored.pop_back();
  }
  return StrReplace(stored, "\"\"", "\"", kReplaceAll);
}

bool HasCommentOn(ServerCode server) {
  return kFirebird20Up.Contains(server);
}

// Sets a description through `write`, which names the SQL it runs in `sql`; reported like every other
// failure, so that a description that was not set does not pass.
void WriteDescription(StatementContext& context, const std::string& trimmed,
                      const std::function<void(fb::Transaction&, std::string& sql)>& write) {
  // Declared outside the try so that the handler below still has the text when execution throws;
  // it stays empty if the transaction itself could not be had.
  std::string sql;
  try {
    write(context.Transaction(), sql);
    context.CountStatement();
  } catch (const std::exception& failure) {
    EScriptError error(&context.Statement(), {}, ErrorCodeOf(failure), trimmed, failure.what());
    context.Report(error);
    context.Failed(sql);
    return;
  }
  context.Succeeded(sql);
  // Reached only after a successful write, since the failure path has returned by now.
  if (context.Settings().auto_ddl) {
    context.CommitReported(trimmed);
  }
}

}  // namespace

void DoDescribeObject(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  const std::string text = context.Text(false);
  const std::string trimmed = base::Trim(text);
  const std::size_t quote = trimmed.find('\'');
  const std::string description =
      quote == std::string::npos ? std::string() : DequotedStr(trimmed.substr(quote), '\'');
  // Set before the write, so the statement carries the description even if the write fails. In
  // DoDescribeField the same member is an input instead: it holds the field name.
  statement.Extra = description;
  const std::string name = base::Trim(statement.ObjectName);
  const DescribedKind& kind = *FindKind(statement.Kind);
  WriteDescription(context, trimmed, [&](fb::Transaction& transaction, std::string& sql) {
    if (HasCommentOn(context.Settings().server_code)) {
      sql = std::string("COMMENT ON ") + kind.word + " " + name + " IS " + QuoteSQLString(description);
      transaction.ExecuteImmediate(sql);
    } else {
      sql = std::string("update ") + kind.table + " set RDB$DESCRIPTION = ?DESC where (" + kind.name_column +
            " = ?FIELD)";
      fb::Statement query(transaction, sql);
      // The description is bound as a parameter and needs no quoting here, unlike the literal
      // built for COMMENT ON.
      query.SetParam("DESC", fb::Value(description));
      query.SetParam("FIELD", fb::Value(StoredName(name, text.find('"') != std::string::npos)));
      query.Execute();
    }
  });
}

void DoDescribeField(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  const std::string text = context.Text(true);
  // Matches up to the word before the owner's name. DESCRIBE FIELD ID TABLE ORDERS 'Key' leaves "
  // ORDERS 'Key'", from which the next pattern takes ORDERS.
  static const std::regex head(
      R"([\x01-\x20]*DESCRIBE[\x01-\x20]+(?:DOMAIN|TABLE|VIEW|PROCEDURE|TRIGGER|UDF|EXCEPTION|FIELD|COLUMN|PARAMETER)[\x01-\x20]+(?:"(?:[^"]|"")*"|[$0-9A-Z_]+)[\x01-\x20]+(?:TABLE|VIEW|PROCEDURE|FUNCTION))",
      kIcase);
  std::smatch match;
  std::string rest;
  bool well_formed = std::regex_search(text, match, head, std::regex_constants::match_continuous);
  rest = well_formed ? match.suffix().str() : text;
  static const std::regex owner_pattern(R"([\x01-\x20]*("(?:[^"]|"")*"|[$0-9A-Za-z_]+))");
  std::string owner;
  if (std::regex_search(rest, match, owner_pattern, std::regex_constants::match_continuous)) {
    // Copied out before `rest` is reassigned, because the match holds iterators into `rest`.
    owner = match[1].str();
    rest = match.suffix().str();
    owner = owner.front() == '"' ? owner.substr(1, owner.size() - 2) : NormalizeObjectName(owner);
  } else {
    well_formed = false;
  }
  const std::string trimmed = base::Trim(text);
  if (!well_formed) {
    EScriptError error(&statement, {}, 0, trimmed, "Incorrect DESCRIBE statement!");
    context.Report(error);
    if (error.Fatal) {
      return;
    }
  }
  // Searched in what follows the owner, so that in a well-formed statement an apostrophe inside a
  // quoted field or owner name is not taken for the start of the description. Without a literal
  // the description is empty.
  const std::size_t quote = rest.find('\'');
  const std::string description =
      quote == std::string::npos ? std::string() : DequotedStr(rest.substr(quote), '\'');
  const std::string field = base::Trim(statement.Extra);
  // Any other kind that arrives here is treated as a parameter.
  const bool column = statement.Kind == StatementKind::kDescribeField;
  WriteDescription(context, trimmed, [&](fb::Transaction& transaction, std::string& sql) {
    if (HasCommentOn(context.Settings().server_code)) {
      sql = std::string("COMMENT ON ") + (column ? "COLUMN " : "PARAMETER ") +
            base::Trim(statement.ObjectName) + "." + field + " IS " + QuoteSQLString(description);
      transaction.ExecuteImmediate(sql);
    } else {
      // Field names repeat across tables and parameter names across procedures, so the owner has
      // to be part of the condition.
      sql = column
                ? "update RDB$RELATION_FIELDS set RDB$DESCRIPTION = ?DESC where (RDB$FIELD_NAME = ?FIELD) "
                  "and (RDB$RELATION_NAME = ?TABLE)"
                : "update RDB$PROCEDURE_PARAMETERS set RDB$DESCRIPTION = ?DESC where (RDB$PARAMETER_NAME = "
                  "?FIELD) and (RDB$PROCEDURE_NAME = ?TABLE)";
      fb::Statement query(transaction, sql);
      query.SetParam("DESC", fb::Value(description));
      query.SetParam("FIELD", fb::Value(StoredName(field, text.find('"') != std::string::npos)));
      // The owner parsed from the text serves only this branch; COMMENT ON uses the statement's
      // ObjectName.
      query.SetParam("TABLE", fb::Value(owner));
      query.Execute();
    }
  });
}

}  // namespace qvs
