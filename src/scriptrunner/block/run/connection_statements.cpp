// CREATE CONNECTION, USE, CLOSE CONNECTION, CREATE DATABASE and DROP DATABASE.
#include <string>
#include <string_view>

#include "base/ascii_case.h"
#include "base/string_convert.h"
#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

// The value of "name=value" among the statement's options; empty when not given.
std::string Option(const TQVSProcStatement& statement, std::string_view name) {
  for (const std::string& option : statement.options) {
    const std::size_t equals = option.find('=');
    if (equals != std::string::npos &&
        base::AsciiSameText(std::string_view(option).substr(0, equals), name)) {
      return option.substr(equals + 1);
    }
  }
  return {};
}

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
  SetIfGiven(params, charset_param, Option(statement, "lc_ctype"));
  const std::string dialect = Option(statement, "dialect");
  if (!dialect.empty()) {
    params.SetSqlDialect(base::StrToIntDef(dialect, 1));
  }
  return params;
}

TVar* ConnectionVar(const TQVSProcStatement& statement) {
  return statement.target_vars.empty() ? nullptr : statement.target_vars.front();
}

}  // namespace

TQVSBlockConnection& TQVSBlock::NamedConnection(const TQVSProcStatement& statement) {
  const TVar* var = ConnectionVar(statement);
  TQVSBlockConnection* connection = var != nullptr ? connections_.FindByHandle(var->Value()) : nullptr;
  const std::string name = statement.options.empty() ? std::string() : statement.options.front();
  if (connection == nullptr && !name.empty()) {
    connection = connections_.Find(name);
  }
  if (connection == nullptr) {
    throw EQVSBlockError(&statement, statement.GetDescription(), "There is no connection with name " + name);
  }
  return *connection;
}

void TQVSBlock::ExecuteCreateConnection(TQVSProcStatement& statement) {
  const std::string name = base::AsciiUpper(base::Trim(Option(statement, "alias")));
  TQVSBlockConnection& connection = connections_.Add(name);
  try {
    connection.Open(Option(statement, "dbname"), ParamsOf(statement, "lc_ctype"),
                    Option(statement, "clientlib"));
  } catch (...) {
    connections_.Remove(connection);
    throw;
  }
  if (TVar* var = ConnectionVar(statement)) {
    var->SetValue(Variant(connection.Handle()));
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteUse(TQVSProcStatement& statement) {
  const bool use_default =
      ConnectionVar(statement) == nullptr ||
      (!statement.options.empty() && base::AsciiSameText(statement.options.front(), kDefaultConnectionName));
  if (use_default) {
    connections_.SetActive(connections_.Default());
  } else {
    connections_.SetActive(&NamedConnection(statement));
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteCloseConnection(TQVSProcStatement& statement) {
  TQVSBlockConnection& connection = NamedConnection(statement);
  // DEFAULT belongs to the script; closing it here would end the script's own connection.
  if (&connection != connections_.Default()) {
    connections_.Remove(connection);
    if (TVar* var = ConnectionVar(statement)) {
      var->SetValue(Variant::Null());
    }
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteCreateDatabase(TQVSProcStatement& statement) {
  fb::ConnectionParams params = ParamsOf(statement, "set_db_charset");
  SetIfGiven(params, "page_size", Option(statement, "page_size"));
  // The block does not stay attached: CREATE CONNECTION does that.
  fb::Attachment::Create(Option(statement, "dbname"), params, Option(statement, "clientlib")).Detach();
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteDropDatabase(TQVSProcStatement& statement) {
  fb::Attachment::Attach(Option(statement, "dbname"), ParamsOf(statement, "lc_ctype"),
                         Option(statement, "clientlib"))
      .Drop();
  current_ = NextBlockStatement(statement);
}

}  // namespace qvs
