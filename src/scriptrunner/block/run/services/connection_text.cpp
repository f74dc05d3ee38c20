// Connections made from a key=value connection text (qvsc_CreateDatabase and the like), and
// dropping a connection's database.
#include <stdexcept>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/services/service_login.h"
#include "scriptrunner/odbc/odbc_database.h"

namespace qvs {
namespace {

// An empty value sets nothing, so a key that is missing and a key that is given without a value
// both leave the parameter out.
void SetIfGiven(fb::ConnectionParams& params, std::string_view name, const std::string& value) {
  if (!value.empty()) {
    params.Set(name, value);
  }
}

void SetDialect(fb::ConnectionParams& params, const ServiceOptions& options,
                std::initializer_list<std::string_view> keys) {
  // No dialect in the text leaves the one params starts with. A dialect that is not a number
  // becomes 1: "3" gives 3, "abc" gives 1.
  if (const std::string dialect = options.Value(keys); !dialect.empty()) {
    params.SetSqlDialect(base::StrToIntDef(dialect, 1));
  }
}

void CreateFromText(const ServiceOptions& options) {
  fb::ConnectionParams params;
  SetIfGiven(params, "user_name", options.Value("user"));
  SetIfGiven(params, "password", options.Value("password"));
  SetIfGiven(params, "page_size", options.Value({"page_size", "PageSize"}));
  // The keys are tried in this order, so "names" serves as the character set of the new database
  // too, unless DefaultCharset or lc_ctype is given.
  SetIfGiven(params, "set_db_charset", options.Value({"DefaultCharset", "lc_ctype", "names"}));
  SetDialect(params, options, {"SqlDialect", "sql_dialect"});
  // The attachment that creates the database is let go at once. OpenFromText then attaches again
  // with the connection's own parameters, such as the role and the trigger setting, which are not
  // read here.
  fb::Attachment::Create(options.Value("dbname"), params, options.Value("clientlib")).Detach();
}

}  // namespace

void TQVSBlockConnection::OpenFromText(const std::string& text, bool create_database) {
  const ServiceOptions options(text);
  if (create_database) {
    CreateFromText(options);
  }
  fb::ConnectionParams params;
  SetIfGiven(params, "user_name", options.Value("user"));
  SetIfGiven(params, "password", options.Value("password"));
  SetIfGiven(params, "lc_ctype", options.Value("names"));
  SetIfGiven(params, "sql_role_name", options.Value({"role", "sqlrole"}));
  // Only the bare word: NoDBTriggers=1 leaves the triggers on.
  if (options.Word("NoDBTriggers")) {
    params.Set("no_db_triggers");
  }
  SetIfGiven(params, "config", ExtraConnectParams(options));
  SetDialect(params, options, {"sqldialect", "sql_dialect"});
  Open(options.Value("DBName"), params, options.Value("ClientLib"));
}

void TQVSBlockConnection::OpenOdbc(const std::string& text) {
  Close();
  std::vector<std::string> items = ServiceOptions(text).Items();
  // These items are taken out by prefix, whatever their case or value: "DSN=x", "CursorType=1" and
  // "UID=y" leave "DSN=x;UID=y".
  std::erase_if(items, [](const std::string& item) {
    const std::string word = base::AsciiUpper(base::Trim(item));
    return word.starts_with("UNIDIRECTIONAL") || word.starts_with("CURSORTYPE");
  });
  std::string connection_string;
  for (const std::string& item : items) {
    connection_string += (connection_string.empty() ? "" : ";") + item;
  }
  odbc_ = std::make_unique<odbc::OdbcDatabase>(connection_string);
}

// False means that there is no own database or that the drop failed. After a failed drop the
// database object stays, but the event alerter is gone and an active transaction has been rolled
// back.
bool TQVSBlockConnection::DropDatabase() {
  if (own_database_ == nullptr) {
    return false;
  }
  event_alerter_.reset();
  if (own_transaction_ != nullptr && own_transaction_->IsActive()) {
    // This stands outside the try, so a failing rollback reaches the caller as an exception and
    // not as false.
    own_transaction_->Rollback();
  }
  try {
    own_database_->Drop();
  } catch (const std::exception&) {
    return false;
  }
  // The transaction goes before the database it runs on.
  own_transaction_.reset();
  own_database_.reset();
  Bind(nullptr, nullptr);
  return true;
}

TQVSBlockConnection& TQVSBlockConnections::AddFromParams(int connection_type, const std::string& text,
                                                         bool create_database) {
  // Checked before Add, so a wrong type leaves the list as it was. Types 1 and 2 then take the
  // same path.
  if (connection_type < 0 || connection_type > 2) {
    throw std::invalid_argument("Unsupported connection type " + std::to_string(connection_type) +
                                ": 0 (ODBC), 1 (InterBase) and 2 (Firebird) are available");
  }
  TQVSBlockConnection& connection = Add({});
  try {
    if (connection_type == 0) {
      connection.OpenOdbc(text);  // a database is never created through ODBC
    } else {
      connection.OpenFromText(text, create_database);
    }
  } catch (...) {
    // The connection was added before it was opened, so a failed opening must take it out again,
    // or the list would keep an entry without a database.
    Remove(connection);
    throw;
  }
  return connection;
}

bool TQVSBlockConnections::DropConnection(TQVSBlockConnection& connection) {
  if (!connection.DropDatabase()) {
    return false;
  }
  Remove(connection);
  return true;
}

}  // namespace qvs
