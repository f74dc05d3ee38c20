// The named properties of a block connection, its transaction parameters and cloning.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/client.h"
#include "fb/connection_params.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/odbc/odbc_database.h"

namespace qvs {
namespace {

// The comparison is exact, so the name must already be trimmed and upper-cased, as GetProp does.
bool IsOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The server of "host:path" or "host/port:path"; this machine for a local path.
std::string ServerName(const std::string& database) {
  // For "srv/3050:/data/a.fdb" the first colon is at 8, which leaves "srv/3050", and the cut at
  // the slash gives "srv".
  const std::size_t colon = database.find(':');
  // "C:\..." is a local path as well
  if (database.starts_with('/') || colon == std::string::npos || colon == 1) {
    // The extra byte keeps room for the terminating zero. When the host name cannot be read the
    // result is an empty string.
    char host[HOST_NAME_MAX + 1] = {};
    return gethostname(host, sizeof(host)) == 0 ? std::string(host) : std::string();
  }
  const std::string server = database.substr(0, colon);
  return server.substr(0, server.find('/'));
}

// A parameter that was not set reads as an empty string, not as null.
Variant OptionalText(const std::optional<std::string>& value) {
  return value ? Variant(*value) : Variant(std::string());
}

}  // namespace

// Names are matched after trimming and upper-casing, so " row_count " works. Several names can
// stand for one property, and an unknown name raises an error.
Variant TQVSBlockConnection::GetProp(std::string_view name) const {
  if (IsOdbc()) {
    return Variant::Null();  // ODBC connections have none, not even unknown ones
  }
  const std::string key = base::AsciiUpper(base::Trim(name));
  if (IsOneOf(key, {"ROWSAFFECTED", "ROW_COUNT", "ROWS_AFFECTED"})) {
    return Variant(static_cast<std::int32_t>(rows_affected_));
  }
  if (key == "TRPARAMS") {
    // SetTrParams keeps one parameter per line; the reader gets them separated by commas, so
    // "read_committed\nnowait" is returned as "read_committed,nowait".
    std::string text = tr_params_;
    std::replace(text.begin(), text.end(), '\n', ',');
    return Variant(text);
  }
  // For properties that only a query can tell; a query without a row gives null.
  const auto database_value = [this](const std::string& sql) {
    const std::optional<Variant> value = QueryValue(sql, {});
    return value ? *value : Variant::Null();
  };
  if (key == "DBSQLDIALECT") {
    const int dialect = Database().Info().sql_dialect;
    // An attachment that reports no dialect (0) counts as dialect 1.
    return Variant(static_cast<std::int32_t>(dialect != 0 ? dialect : 1));
  }
  if (key == "CLIENTLIB") {
    return Variant(Database().client()->library());
  }
  if (key == "SERVERNAME" || key == "HOSTNAME") {
    return Variant(ServerName(Database().database()));
  }
  // The server is asked for its own path of the file, whereas DBNAME returns the text the
  // attachment holds, which may include a host.
  if (key == "FILENAME") {
    return database_value("SELECT TRIM(MON$DATABASE_NAME) FROM MON$DATABASE");
  }
  if (key == "DBNAME") {
    return Variant(Database().database());
  }
  if (key == "PASSWORD") {
    return OptionalText(Database().params().Get("password"));
  }
  if (IsOneOf(key, {"USERNAME", "USER_NAME", "USER"})) {
    return OptionalText(Database().params().Get("user_name"));
  }
  if (key == "NAMES" || key == "LC_CTYPE") {
    return OptionalText(Database().params().Get("lc_ctype"));
  }
  if (key == "SERVERVERSION") {
    return Variant(Database().Info().server_version);
  }
  if (key == "PAGESIZE" || key == "PAGE_SIZE") {
    return Variant(static_cast<std::int32_t>(Database().Info().page_size));
  }
  if (key == "SWEEP" || key == "SWEEPINTERVAL") {
    return database_value("SELECT MON$SWEEP_INTERVAL FROM MON$DATABASE");
  }
  if (key == "ODSMINORVERSION") {
    return Variant(static_cast<std::int32_t>(Database().Info().ods_minor));
  }
  if (key == "ODSMAJORVERSION") {
    return Variant(static_cast<std::int32_t>(Database().Info().ods_major));
  }
  // The message shows the name as the caller wrote it, not the upper-cased key.
  throw std::runtime_error("Unknown connection property: " + std::string(name));
}

// Unlike GetProp, an unknown or read-only name is ignored without an error, and so is any property
// of an ODBC connection.
void TQVSBlockConnection::SetProp(std::string_view name, const Variant& value) {
  if (IsOdbc()) {
    return;
  }
  const std::string key = base::AsciiUpper(base::Trim(name));
  if (key == "TRPARAMS") {
    // Transaction parameters take effect when a transaction starts, so the running one is
    // committed first. This makes the work done so far permanent, even when the new text equals
    // the old one.
    if (fb::Transaction* running = ActiveTransaction()) {
      running->Commit();
    }
    SetTrParams(value.ToString());
    // The parameters are parsed from the stored, normalised text, not from the raw value. Without
    // a transaction object the text is only kept.
    if (transaction_ != nullptr) {
      transaction_->SetParams(fb::TransactionParams::Parse(tr_params_));
    }
  } else if (key == "GETROWCOUNT" || key == "GETROWSAFFECTED") {
    // Null and empty values switch the counting off and are tested first, so that ToBoolean sees
    // only real values.
    get_row_count_ = !value.IsNull() && !value.IsEmpty() && value.ToBoolean();
  }
}

// Semicolons turn into commas and then all commas into line ends: "read_write;nowait" is stored as
// "read_write\nnowait". Only the ends of the whole text are trimmed. The early return compares
// with this stored form.
void TQVSBlockConnection::SetTrParams(std::string_view text) {
  if (text == tr_params_) {
    return;
  }
  std::string lines(text);
  std::replace(lines.begin(), lines.end(), ';', ',');
  std::replace(lines.begin(), lines.end(), ',', '\n');
  tr_params_ = base::Trim(lines);
}

// Closes what this connection had open before taking over the source's settings. An ODBC source is
// opened anew from its connection string and needs no Bind.
void TQVSBlockConnection::OpenClone(const TQVSBlockConnection& source) {
  Close();
  get_row_count_ = source.get_row_count_;
  if (source.IsOdbc()) {
    odbc_ = std::make_unique<odbc::OdbcDatabase>(source.odbc_->ConnectionString());
    return;
  }
  // The attachment stays in a local until its transaction exists. The transaction refers to the
  // attachment object itself, whose address does not change when the unique_ptr is moved into the
  // member.
  auto attachment = std::make_unique<fb::Attachment>(source.Database().Clone());
  own_transaction_ = std::make_unique<fb::Transaction>(*attachment);
  own_database_ = std::move(attachment);
  Bind(own_database_.get(), own_transaction_.get());
  // Set once more after Bind, so that the clone ends up with the source's setting.
  get_row_count_ = source.get_row_count_;
}

// The clone is added without a name. If it cannot be opened, its entry is removed before the error
// goes on, so no unopened connection stays in the list.
TQVSBlockConnection& TQVSBlockConnections::AddClone(const TQVSBlockConnection& source) {
  TQVSBlockConnection& connection = Add({});
  try {
    connection.OpenClone(source);
  } catch (...) {
    Remove(connection);
    throw;
  }
  return connection;
}

}  // namespace qvs
