// CREATE CONNECTION, USE, CLOSE CONNECTION, CREATE DATABASE and DROP DATABASE.
#include <string>
#include <string_view>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

// The value of "name=value" among the statement's options; empty when not given.
std::string Option(const TQVSProcStatement& statement, std::string_view name) {
  // The name is matched without regard to ASCII case and the first match wins. The split is at the
  // first equals sign, so "password=a=b" gives "a=b". Options without one, such as a bare
  // connection name, are passed over.
  for (const std::string& option : statement.options) {
    const std::size_t equals = option.find('=');
    if (equals != std::string::npos &&
        base::AsciiSameText(std::string_view(option).substr(0, equals), name)) {
      return option.substr(equals + 1);
    }
  }
  return {};
}

// An empty value leaves the parameter unset, so an option written as "user=" counts as not given.
void SetIfGiven(fb::ConnectionParams& params, std::string_view name, const std::string& value) {
  if (!value.empty()) {
    params.Set(name, value);
  }
}

// Login and character set of the statement; the dialect, when given, as a number (1 when not one).
fb::ConnectionParams ParamsOf(const TQVSProcStatement& statement, std::string_view charset_param) {
  fb::ConnectionParams params;
  SetIfGiven(params, "user_name", Option(statement, "user"));
  SetIfGiven(params, "password", Option(statement, "password"));
  // The caller picks the parameter for the character set: lc_ctype when attaching, set_db_charset
  // when creating a database.
  SetIfGiven(params, charset_param, Option(statement, "lc_ctype"));
  const std::string dialect = Option(statement, "dialect");
  if (!dialect.empty()) {
    params.SetSqlDialect(base::StrToIntDef(dialect, 1));
  }
  return params;
}

// The variable that holds the connection's handle, or null when the statement names none; callers
// must check.
TVar* ConnectionVar(const TQVSProcStatement& statement) {
  return statement.target_vars.empty() ? nullptr : statement.target_vars.front();
}

// The handle in the variable is tried first, then the statement's first option as a name. The
// fallback also serves a variable that holds no handle of a listed connection.
TQVSBlockConnection& NamedConnection(TQVSBlock& block, const TQVSProcStatement& statement) {
  const TVar* var = ConnectionVar(statement);
  TQVSBlockConnection* connection = var != nullptr ? block.Connections().FindByHandle(var->Value()) : nullptr;
  const std::string name = statement.options.empty() ? std::string() : statement.options.front();
  if (connection == nullptr && !name.empty()) {
    connection = block.FindConnection(name);
  }
  if (connection == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "There is no connection with name " + name);
  }
  return *connection;
}

}  // namespace

void ExecuteCreateConnection(TQVSBlock& block, TQVSProcStatement& statement) {
  const std::string name = base::AsciiUpper(base::Trim(Option(statement, "alias")));
  // Added before it is opened and taken out again if opening fails, so a failed statement leaves
  // no entry behind. Without an alias the name is empty.
  TQVSBlockConnection& connection = block.Connections().Add(name);
  try {
    connection.Open(Option(statement, "dbname"), ParamsOf(statement, "lc_ctype"),
                    Option(statement, "clientlib"));
  } catch (...) {
    block.Connections().Remove(connection);
    throw;
  }
  // Set only once the connection is open; NamedConnection later finds the connection by this
  // handle.
  if (TVar* var = ConnectionVar(statement)) {
    var->SetValue(Variant(connection.Handle()));
  }
  // Reached only on success: an error leaves the flow's current statement where it was.
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteUse(TQVSBlock& block, TQVSProcStatement& statement) {
  // DEFAULT is chosen when there is no connection variable or when the first option spells its
  // name in any case. NamedConnection is asked only otherwise, and it raises an error for an
  // unknown connection before the active one changes.
  const bool use_default =
      ConnectionVar(statement) == nullptr ||
      (!statement.options.empty() && base::AsciiSameText(statement.options.front(), kDefaultConnectionName));
  if (use_default) {
    block.Connections().SetActive(block.Connections().Default());
  } else {
    block.Connections().SetActive(&NamedConnection(block, statement));
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteCloseConnection(TQVSBlock& block, TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = NamedConnection(block, statement);
  // DEFAULT belongs to the script; closing it here would end the script's own connection.
  if (&connection != block.Connections().Default()) {
    // Disconnect comes first, because the reference must not be used once the connection is
    // removed from the list.
    connection.Disconnect();
    block.Connections().Remove(connection);
    // The variable must not keep the handle of a connection that is gone. When DEFAULT is named,
    // neither the connection nor the variable changes.
    if (TVar* var = ConnectionVar(statement)) {
      var->SetValue(Variant::Null());
    }
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteCreateDatabase(TQVSBlock& block, TQVSProcStatement& statement) {
  // Here lc_ctype becomes the character set of the new database, not that of an attachment. The
  // page size is passed on only when given.
  fb::ConnectionParams params = ParamsOf(statement, "set_db_charset");
  SetIfGiven(params, "page_size", Option(statement, "page_size"));
  // The block does not stay attached: CREATE CONNECTION does that.
  fb::Attachment::Create(Option(statement, "dbname"), params, Option(statement, "clientlib")).Detach();
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteDropDatabase(TQVSBlock& block, TQVSProcStatement& statement) {
  // Dropping needs an attachment, so the statement makes one of its own from its options and
  // leaves the block's list of connections alone.
  fb::Attachment::Attach(Option(statement, "dbname"), ParamsOf(statement, "lc_ctype"),
                         Option(statement, "clientlib"))
      .Drop();
  block.Flow().current = NextBlockStatement(block, statement);
}

}  // namespace qvs
