// qvsc_RecompileProcedure and qvsc_RecompileTrigger: stored routines altered to their own source,
// so that the server compiles them again against the tables as they are now. An object that fails
// is reported and left as it was; the others go on.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

// Rules off each entry that FailureText adds to a log; both built-ins share it.
const std::string kSeparator(78, '=');

// Null or 0 is the block's DEFAULT connection.
TQVSBlockConnection& ConnectionOf(BlockHost* host, const Variant& handle) {
  // The cast gives null for a null host as well as for a host that is no TQVSBlock, so both end in
  // the same error.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Recompiling needs a running block");
  }
  // Null, empty and the index number 0 all mean DEFAULT; any other value is looked up as a handle
  // among the block's connections.
  const bool default_connection =
      handle.IsNull() || handle.IsEmpty() || (handle.IsIndexNumber() && handle.ToInt64() == 0);
  TQVSBlockConnection* connection =
      default_connection ? block->GetDefaultConnection() : block->Connections().FindByHandle(handle);
  // Covers an unknown handle, a missing DEFAULT and a connection that exists but is not open, so
  // callers can use Database() on the result straight away.
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("Invalid connection.");
  }
  return *connection;
}

// A name as the statements write it: double-quoted where the dialect knows quotes.
std::string NameInSql(const fb::Attachment& database, const std::string& name) {
  // In dialect 1 double quotes delimit strings, not identifiers, so the name has to go in bare
  // there. In the other dialects the quotes keep its case and any special characters.
  return database.SqlDialect() == 1 ? name : QuoteIdentifier(name);
}

// Returns the first column of every row as trimmed text; the trim matters because the system
// tables pad names with blanks. Parameters bind by position, starting at 0.
std::vector<std::string> Column(fb::Transaction& transaction, const std::string& sql,
                                const std::vector<fb::Value>& params = {}) {
  fb::Statement statement(transaction, sql);
  for (std::size_t i = 0; i < params.size(); ++i) {
    statement.SetParam(i, params[i]);
  }
  statement.Execute();
  std::vector<std::string> values;
  while (statement.Fetch()) {
    values.push_back(base::Trim(statement.Get(std::size_t{0}).AsString()));
  }
  return values;
}

// Each entry starts with two line breaks so that entries appended to one log stay apart. The
// callers trim the finished log, which removes the breaks before the first entry.
std::string FailureText(const char* kind, const std::string& name, const std::string& message) {
  return "\r\n\r\n" + kSeparator + "\r\n" + kind + ": " + name + "\r\nError message: \r\n" + message;
}

// The ALTER PROCEDURE statement of the procedure as the extractor writes it, without its end mark.
std::string AlterProcedureText(fb::Attachment& database, const std::string& name) {
  TpFIBExtract extract;
  extract.SetDatabase(&database);
  extract.Options = TExtractOptions{};
  extract.Options.Set(TExtractOption::eopSupressTopHeader).Set(TExtractOption::eopDontUseSetTerm);
  extract.DDLOnly = true;
  extract.AlterProceduresOnly = true;
  extract.AddObjectName(TExtractObject::eoProcedure, name);
  std::vector<std::string> lines;
  extract.ExtractToStrings(lines);
  std::string text;
  for (const std::string& line : lines) {
    // The break goes before a line only once there is text, so the result does not start with one.
    text += (text.empty() ? "" : "\r\n") + line;
  }
  text = base::Trim(text);
  // The search runs on an upper-case copy, but the position also fits the original because ASCII
  // case conversion keeps the length. Whatever the extractor wrote before the statement is cut
  // off, and no match at all is reported as a missing procedure.
  const std::size_t start = base::AsciiUpper(text).find("ALTER PROCEDURE");
  if (start == std::string::npos) {
    throw std::runtime_error("There is no procedure " + name);
  }
  text = base::Trim(text.substr(start));
  // Takes off every end mark, so "END;;" becomes "END"; the statement is sent on its own and needs
  // no terminator.
  while (!text.empty() && text.back() == ';') {
    text.pop_back();
  }
  return text;
}

// Recompiles one procedure and gives it back the descriptions the ALTER clears. The descriptions
// are written with COMMENT ON: the system tables cannot be updated directly.
void RecompileProcedure(fb::Attachment& database, const std::string& name) {
  // The descriptions must be in hand before the ALTER runs, since afterwards there would be
  // nothing left to read.
  std::string description;
  std::vector<std::pair<std::string, std::string>> parameters;
  {
    fb::Transaction reading(database);
    fb::Statement query(reading,
                        "select pr.rdb$description, pp.rdb$parameter_name, pp.rdb$description "
                        "from rdb$procedures pr left join rdb$procedure_parameters pp "
                        "on (pr.rdb$procedure_name = pp.rdb$procedure_name) "
                        "where (pr.rdb$procedure_name = ?) and pr.rdb$package_name is null "
                        "order by pp.rdb$parameter_type, pp.rdb$parameter_number",
                        fb::StatementOptions{.named_params = false});
    query.SetParam(std::size_t{0}, fb::Value(name));
    query.Execute();
    while (query.Fetch()) {
      // The join repeats the procedure's description on each parameter row: with three parameters
      // it arrives three times, and the first non-empty one is kept.
      if (description.empty() && !query.IsNull(0)) {
        description = query.Get(std::size_t{0}).AsString();
      }
      // The left join yields one row with a null parameter name for a procedure without
      // parameters. Parameters without a description are skipped too, as there is nothing to
      // restore.
      if (!query.IsNull(1) && !query.IsNull(2)) {
        parameters.emplace_back(base::Trim(query.Get(std::size_t{1}).AsString()),
                                query.Get(std::size_t{2}).AsString());
      }
    }
    reading.Commit();
  }
  // Built before the writing transaction exists, so a failed extraction leaves nothing to roll
  // back.
  const std::string alter = AlterProcedureText(database, name);
  fb::Transaction transaction(database);
  try {
    transaction.Start();
    // The ALTER and the COMMENT ON statements share one transaction: if restoring a description
    // fails, the recompile is undone with it and the old descriptions stay.
    transaction.ExecuteImmediate(alter);
    const std::string procedure = NameInSql(database, name);
    if (!description.empty()) {
      // COMMENT ON takes a literal and no parameter, so the text has to be quoted into the
      // statement.
      transaction.ExecuteImmediate("COMMENT ON PROCEDURE " + procedure + " IS " +
                                   QuoteSQLString(description));
    }
    for (const auto& [parameter, text] : parameters) {
      transaction.ExecuteImmediate("COMMENT ON PARAMETER " + procedure + "." +
                                   NameInSql(database, parameter) + " IS " + QuoteSQLString(text));
    }
    // Firebird defers part of its DDL work to the commit, so an error can surface only here; the
    // commit therefore belongs inside the try.
    transaction.Commit();
  } catch (...) {
    // The transaction may not be active, for instance when Start itself failed. The original error
    // is passed on for the caller's log.
    if (transaction.IsActive()) {
      transaction.Rollback();
    }
    throw;
  }
}

// Returns the log of failures, empty when every procedure went through. Errors while resolving the
// connection or listing the names are raised instead, because they occur outside the loop's try.
void RecompileProcedures(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, names_text] = PopArgs<2>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  fb::Attachment& database = connection.Database();
  std::vector<std::string> names;
  // A blank argument selects all user procedures that belong to no package.
  if (base::Trim(names_text.ToString()).empty()) {
    fb::Transaction reading(database);
    names = Column(reading,
                   "select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 "
                   "and rdb$package_name is null order by rdb$procedure_name");
    reading.Commit();
  } else {
    TMyStringList list;
    std::string separated = names_text.ToString();
    // Commas are turned into semicolons so that either may separate names: "A,B;C" becomes "A;B;C"
    // before the list parses it. Entries that are blank after trimming are dropped.
    std::replace(separated.begin(), separated.end(), ',', ';');
    list.SetOptionsText(separated);
    for (int i = 0; i < list.Count(); ++i) {
      if (std::string name = base::Trim(list[i]); !name.empty()) {
        names.push_back(std::move(name));
      }
    }
  }
  std::string log;
  for (const std::string& name : names) {
    // Caught per procedure, so one failure adds a log entry and the loop moves on to the next
    // name.
    try {
      RecompileProcedure(database, name);
    } catch (const std::exception& error) {
      log += FailureText("Procedure", name, error.what());
    }
  }
  result = Variant(base::Trim(log));
}

// Reads all names and sources first, then alters the triggers one by one. A bad connection raises
// an error, while a failed catalog read gives an empty result.
void RecompileTriggers(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, name_arg] = PopArgs<2>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  fb::Attachment& database = connection.Database();
  std::vector<std::pair<std::string, std::string>> triggers;
  try {
    fb::Transaction reading(database);
    const std::string name = name_arg.IsNull() || name_arg.IsEmpty() ? std::string() : name_arg.ToString();
    // The name is a parameter, never part of the text; the server compares it exactly.
    fb::Statement query(reading,
                        base::Trim(name).empty()
                            ? "select T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE from RDB$TRIGGERS T "
                              "left join RDB$CHECK_CONSTRAINTS C ON C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME "
                              "where ((T.RDB$SYSTEM_FLAG = 0) or (T.RDB$SYSTEM_FLAG is null)) and "
                              "(c.rdb$trigger_name is null) order by T.RDB$TRIGGER_NAME"
                            : "select rdb$trigger_name, rdb$trigger_source from rdb$triggers where "
                              "rdb$trigger_name = ?",
                        fb::StatementOptions{.named_params = false});
    // Must test the same condition that chose the query text: only the query for a single name has
    // a placeholder to fill. The query for all triggers leaves out those that implement check
    // constraints.
    if (!base::Trim(name).empty()) {
      query.SetParam(std::size_t{0}, fb::Value(name));
    }
    query.Execute();
    while (query.Fetch()) {
      triggers.emplace_back(base::Trim(query.Get(std::size_t{0}).AsString()),
                            base::Trim(query.Get(std::size_t{1}).AsString()));
    }
    reading.Commit();
  } catch (const std::exception&) {
    result = Variant(std::string());  // the catalog could not be read: nothing was recompiled
    return;
  }
  std::string log;
  for (const auto& [name, source] : triggers) {
    // One transaction per trigger, so rolling back a failed one does not touch those already
    // committed.
    fb::Transaction transaction(database);
    try {
      transaction.Start();
      // The stored source holds the body from AS onward, so the name in front completes the
      // statement. Clauses left out, such as the position or the active state, keep their present
      // values.
      transaction.ExecuteImmediate("ALTER TRIGGER " + NameInSql(database, name) + "\r\n" + source);
      transaction.Commit();
    } catch (const std::exception& error) {
      if (transaction.IsActive()) {
        transaction.Rollback();
      }
      log += FailureText("Trigger", name, error.what());
    }
  }
  result = Variant(base::Trim(log));
}

// The 2 in each entry has to agree with the PopArgs<2> in its handler.
const BuiltinEntry kRecompileBuiltins[] = {
    {"qvsc_RecompileTrigger", 2, "\"Connection : variant\", \"TriggerName : string\"", RecompileTriggers},
    {"qvsc_RecompileProcedure", 2, "\"Connection : variant\", \"ProcedureName : string\"",
     RecompileProcedures},
};

}  // namespace

void RegisterRecompileBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kRecompileBuiltins);
}

}  // namespace qvs
