// qvsc_RecompileProcedure, qvsc_RecompileView and qvsc_RecompileTrigger: stored routines, views and
// triggers altered to their own source, so that the server compiles them again against the tables
// as they are now. Nothing is dropped to be created again: an object that fails is reported and
// left as it was, and the others go on. Procedures and views go after those they use, so that each
// is compiled against what the others already became.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/object_types.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/extract/metadata/dependency_order.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

const std::string kSeparator(78, '=');

// Null or 0 is the block's DEFAULT connection.
TQVSBlockConnection& ConnectionOf(BlockHost* host, const Variant& handle) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Recompiling needs a running block");
  }
  const bool default_connection =
      handle.IsNull() || handle.IsEmpty() || (handle.IsIndexNumber() && handle.ToInt64() == 0);
  TQVSBlockConnection* connection =
      default_connection ? block->GetDefaultConnection() : block->Connections().FindByHandle(handle);
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("Invalid connection.");
  }
  return *connection;
}

// A name as the statements write it: double-quoted where the dialect knows quotes.
std::string NameInSql(const fb::Attachment& database, const std::string& name) {
  return database.SqlDialect() == 1 ? name : QuoteIdentifier(name);
}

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

std::string FailureText(const char* kind, const std::string& name, const std::string& message) {
  return "\r\n\r\n" + kSeparator + "\r\n" + kind + ": " + name + "\r\nError message: \r\n" + message;
}

// The names of a comma list, or with a blank list every object the catalog query lists.
std::vector<std::string> NamesToRecompile(fb::Attachment& database, const Variant& names_text,
                                          const std::string& all_query) {
  std::vector<std::string> names;
  if (base::Trim(names_text.ToString()).empty()) {
    fb::Transaction reading(database);
    names = Column(reading, all_query);
    reading.Commit();
    return names;
  }
  TMyStringList list;
  std::string separated = names_text.ToString();
  std::replace(separated.begin(), separated.end(), ',', ';');
  list.SetOptionsText(separated);
  for (int i = 0; i < list.Count(); ++i) {
    if (std::string name = base::Trim(list[i]); !name.empty()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

// The names reordered so that each comes after the objects of the list it uses, by the catalog's
// dependencies of one object type on another of the same type.
std::vector<std::string> InDependencyOrder(fb::Attachment& database, const std::vector<std::string>& names,
                                           fb::ObjectType dependent_type, fb::ObjectType depended_on_type) {
  std::map<std::string, std::vector<std::string>> uses;
  {
    fb::Transaction reading(database);
    fb::Statement query(reading,
                        "select rdb$dependent_name, rdb$depended_on_name from rdb$dependencies "
                        "where rdb$dependent_type = ? and rdb$depended_on_type = ?",
                        fb::StatementOptions{.named_params = false});
    query.SetParam(std::size_t{0}, fb::Value(static_cast<std::int64_t>(fb::Code(dependent_type))));
    query.SetParam(std::size_t{1}, fb::Value(static_cast<std::int64_t>(fb::Code(depended_on_type))));
    query.Execute();
    while (query.Fetch()) {
      const std::string dependent = base::Trim(query.Get(std::size_t{0}).AsString());
      std::string used = base::Trim(query.Get(std::size_t{1}).AsString());
      if (dependent != used) {
        uses[dependent].push_back(std::move(used));
      }
    }
    reading.Commit();
  }
  return OrderByDependencies(names, [&](const std::string& name) {
    const auto found = uses.find(name);
    return found == uses.end() ? std::vector<std::string>{} : found->second;
  });
}

// Recompiles one procedure from the ALTER statement the extractor wrote for it, and gives it back
// the descriptions the ALTER clears. The descriptions are written with COMMENT ON: the system
// tables cannot be updated directly.
void RecompileWithDescriptions(fb::Attachment& database, const std::string& name, const std::string& alter) {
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
      if (description.empty() && !query.IsNull(0)) {
        description = query.Get(std::size_t{0}).AsString();
      }
      if (!query.IsNull(1) && !query.IsNull(2)) {
        parameters.emplace_back(base::Trim(query.Get(std::size_t{1}).AsString()),
                                query.Get(std::size_t{2}).AsString());
      }
    }
    reading.Commit();
  }
  std::string text = alter;
  while (!text.empty() && text.back() == ';') {
    text.pop_back();
  }
  // A failure leaves the transaction to roll back as it goes out of scope.
  fb::Transaction transaction(database);
  transaction.Start();
  transaction.ExecuteImmediate(text);
  const std::string procedure = NameInSql(database, name);
  if (!description.empty()) {
    transaction.ExecuteImmediate("COMMENT ON PROCEDURE " + procedure + " IS " + QuoteSQLString(description));
  }
  for (const auto& [parameter, parameter_text] : parameters) {
    transaction.ExecuteImmediate("COMMENT ON PARAMETER " + procedure + "." + NameInSql(database, parameter) +
                                 " IS " + QuoteSQLString(parameter_text));
  }
  transaction.Commit();
}

void RecompileProcedures(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, names_text] = PopArgs<2>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  fb::Attachment& database = connection.Database();
  const std::vector<std::string> names = InDependencyOrder(
      database,
      NamesToRecompile(database, names_text,
                       "select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 "
                       "and rdb$package_name is null order by rdb$procedure_name"),
      fb::ObjectType::kProcedure, fb::ObjectType::kProcedure);
  // The extractor writes each procedure's ALTER statement in the order of its list, and hands it
  // over just before; the script it writes is thrown away.
  TpFIBExtract extract;
  extract.SetDatabase(&database);
  extract.Options = TExtractOptions{};
  extract.Options.Set(TExtractOption::eopSupressTopHeader).Set(TExtractOption::eopDontUseSetTerm);
  extract.DDLOnly = true;
  extract.AlterProceduresOnly = true;
  for (const std::string& name : names) {
    extract.AddObjectName(TExtractObject::eoProcedure, name);
  }
  std::string log;
  std::set<std::string> found;
  extract.OnObjectSource = [&](TExtractObject kind, const std::string& name, std::string text) {
    if (kind != TExtractObject::eoProcedure) {
      return;
    }
    found.insert(name);
    try {
      RecompileWithDescriptions(database, name, text);
    } catch (const std::exception& error) {
      log += FailureText("Procedure", name, error.what());
    }
  };
  std::vector<std::string> lines;
  extract.ExtractToStrings(lines);
  for (const std::string& name : names) {
    if (!found.contains(name)) {
      log += FailureText("Procedure", name, "There is no procedure " + name);
    }
  }
  result = Variant(base::Trim(log));
}

// What a view is made of: its columns in their order, its SELECT and the descriptions that the
// ALTER would clear.
struct ViewSource {
  std::string select;
  std::string description;
  bool has_description = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> columns;
};

std::optional<ViewSource> ReadViewSource(fb::Attachment& database, const std::string& name) {
  fb::Transaction reading(database);
  ViewSource view;
  {
    fb::Statement query(reading,
                        "select rdb$view_source, rdb$description from rdb$relations "
                        "where rdb$relation_name = ? and rdb$view_blr is not null",
                        fb::StatementOptions{.named_params = false});
    query.SetParam(std::size_t{0}, fb::Value(name));
    query.Execute();
    if (!query.Fetch() || query.IsNull(0)) {
      return std::nullopt;
    }
    view.select = base::Trim(query.Get(std::size_t{0}).AsString());
    view.has_description = !query.IsNull(1);
    if (view.has_description) {
      view.description = query.Get(std::size_t{1}).AsString();
    }
  }
  fb::Statement fields(reading,
                       "select rdb$field_name, rdb$description from rdb$relation_fields "
                       "where rdb$relation_name = ? order by rdb$field_position",
                       fb::StatementOptions{.named_params = false});
  fields.SetParam(std::size_t{0}, fb::Value(name));
  fields.Execute();
  while (fields.Fetch()) {
    std::optional<std::string> description;
    if (!fields.IsNull(1)) {
      description = fields.Get(std::size_t{1}).AsString();
    }
    view.columns.emplace_back(base::Trim(fields.Get(std::size_t{0}).AsString()), std::move(description));
  }
  reading.Commit();
  return view;
}

void RecompileView(fb::Attachment& database, const std::string& name) {
  const std::optional<ViewSource> view = ReadViewSource(database, name);
  if (!view) {
    throw std::runtime_error("There is no view " + name);
  }
  const std::string quoted = NameInSql(database, name);
  std::string columns;
  for (const auto& [column, description] : view->columns) {
    columns += (columns.empty() ? "" : ", ") + NameInSql(database, column);
  }
  // A failure leaves the transaction to roll back as it goes out of scope.
  fb::Transaction transaction(database);
  transaction.Start();
  transaction.ExecuteImmediate("ALTER VIEW " + quoted + " (" + columns + ")\r\nAS\r\n" + view->select);
  if (view->has_description) {
    transaction.ExecuteImmediate("COMMENT ON VIEW " + quoted + " IS " + QuoteSQLString(view->description));
  }
  for (const auto& [column, description] : view->columns) {
    if (description) {
      transaction.ExecuteImmediate("COMMENT ON COLUMN " + quoted + "." + NameInSql(database, column) +
                                   " IS " + QuoteSQLString(*description));
    }
  }
  transaction.Commit();
}

void RecompileViews(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, names_text] = PopArgs<2>(stack);
  TQVSBlockConnection& connection = ConnectionOf(host, handle);
  fb::Attachment& database = connection.Database();
  const std::vector<std::string> names = InDependencyOrder(
      database,
      NamesToRecompile(database, names_text,
                       "select rdb$relation_name from rdb$relations where rdb$view_blr is not null "
                       "and coalesce(rdb$system_flag, 0) = 0 order by rdb$relation_name"),
      fb::ObjectType::kView, fb::ObjectType::kView);
  std::string log;
  for (const std::string& name : names) {
    try {
      RecompileView(database, name);
    } catch (const std::exception& error) {
      log += FailureText("View", name, error.what());
    }
  }
  result = Variant(base::Trim(log));
}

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
    fb::Transaction transaction(database);
    try {
      transaction.Start();
      transaction.ExecuteImmediate("ALTER TRIGGER " + NameInSql(database, name) + "\r\n" + source);
      transaction.Commit();
    } catch (const std::exception& error) {  // the transaction rolls back at the end of the turn
      log += FailureText("Trigger", name, error.what());
    }
  }
  result = Variant(base::Trim(log));
}

const BuiltinEntry kRecompileBuiltins[] = {
    {"qvsc_RecompileTrigger", 2, "\"Connection : variant\", \"TriggerName : string\"", RecompileTriggers},
    {"qvsc_RecompileProcedure", 2, "\"Connection : variant\", \"ProcedureName : string\"",
     RecompileProcedures},
    {"qvsc_RecompileView", 2, "\"Connection : variant\", \"ViewName : string\"", RecompileViews},
};

}  // namespace

void RegisterRecompileBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kRecompileBuiltins);
}

}  // namespace qvs
