/*
 * Runs SQL over a Firebird attachment, either the caller's or one the connection opens itself.
 * SetConnected(true) leads to Connect, which attaches if needed, starts the connection's own
 * transaction and lets ReadFacts fill the engine options; from then on CreateQuery hands out
 * queries. A query borrows a prepared statement through TakeStatement and returns it through
 * GiveBackStatement when it prepares again or is destroyed. Statements hang on the transaction and
 * the transaction on the attachment, so teardown drops them in that order, and a generation number
 * exposes borrowed statements whose transaction has been replaced.
 */
#include "dbcomparer/engine/connection.h"

#include <cmath>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"
#include "base/text/utf8.h"
#include "dbcomparer/engine/messages.h"
#include "fb/error.h"

namespace dbc {
namespace {

// Shared by Connect and ReconnectWithCharset, so both give the same snapshot view; with nowait a
// lock conflict fails at once instead of blocking.
fb::TransactionParams OwnTransactionParams() {
  return fb::TransactionParams{"concurrency", "nowait"};
}

// A query on the connection's own transaction.
class TDBCFbQuery : public TDBCQuery {
 public:
  // The query keeps a reference, so it has to be destroyed before its connection.
  explicit TDBCFbQuery(TDBCConnectionFb& connection) : connection_(connection) {}
  ~TDBCFbQuery() override { GiveBack(); }
  TDBCFbQuery(const TDBCFbQuery&) = delete;
  TDBCFbQuery& operator=(const TDBCFbQuery&) = delete;

  // Fetches the first row at once, so Eof and FieldByName are valid right after Open; an empty
  // result leaves Eof true.
  void Open() override {
    Prepare();
    prepared_.statement->Execute();
    eof_ = !prepared_.statement->Fetch();
  }

  // Ends only the cursor. The statement stays with the query until GiveBack, which is why Close
  // may be called repeatedly or before any Open.
  void Close() override {
    if (prepared_.statement != nullptr && prepared_.statement->HasCursor()) {
      prepared_.statement->Close();
    }
    eof_ = true;
  }
  // Fetches nothing, so there is no current row to read afterwards.
  void ExecQuery() override {
    Prepare();
    prepared_.statement->Execute();
  }
  // Goes through Prepare and therefore ends a cursor that is open on this query; call it before
  // Open, not between rows.
  std::vector<std::string> ParamNames() override {
    Prepare();
    return prepared_.statement->ParamNames();
  }
  bool Eof() const override { return eof_; }
  // Needs a preceding Open, since it uses the statement without a null check.
  void Next() override { eof_ = !prepared_.statement->Fetch(); }
  fb::Value FieldByName(std::string_view name) const override {
    if (prepared_.statement == nullptr || eof_) {
      throw fb::Error("no current row for " + std::string(name));
    }
    return prepared_.statement->Get(name);
  }

 private:
  void Prepare() {
    // The former statement goes back first, under the text it was prepared from, because SQL may
    // have been changed since.
    GiveBack();
    prepared_ = connection_.TakeStatement(SQL);
    prepared_sql_ = SQL;
    for (const std::string& name : prepared_.statement->ParamNames()) {
      // The name is upper-cased before the lookup, so keys of Params must be upper case:
      // ":field_name" finds "FIELD_NAME". Every parameter is set, to NULL if absent, so a reused
      // statement carries no value over from its last use.
      const auto found = Params.find(base::Utf8UpperCase(name));
      prepared_.statement->SetParam(name, found != Params.end() ? found->second : fb::Value());
    }
  }

  // Also runs from the destructor, so no exception may get out. If closing fails, the reset at the
  // end destroys the statement instead of pooling it.
  void GiveBack() noexcept {
    if (prepared_.statement == nullptr) {
      return;
    }
    try {
      Close();
      connection_.GiveBackStatement(prepared_sql_, std::move(prepared_));
    } catch (const std::exception&) {
      // A statement that cannot be closed is not used again.
    }
    prepared_ = {};
  }

  TDBCConnectionFb& connection_;
  TDBCConnectionFb::PreparedStatement prepared_;
  // The key under which the statement is pooled; SQL is public and may already hold another text.
  std::string prepared_sql_;
  bool eof_ = true;
};

// Only parameterised SELECTs on the system tables are kept: they are the ones run again, and a
// prepared statement on a user table would hold it in use against DDL until the connection ends.
bool Reusable(const fb::Statement& statement) {
  // Decides from the text alone: each whole word FROM or JOIN must be followed by a name starting
  // with RDB$ or MON$, or by a parenthesis. "FROM RDB$FIELDS F JOIN ORDERS O" is refused at
  // ORDERS.
  if (statement.ParamCount() == 0 || statement.Type() != fb::StatementType::kSelect) {
    return false;
  }
  const std::string sql = base::AsciiUpper(statement.sql());
  for (const std::string_view word : {std::string_view("FROM"), std::string_view("JOIN")}) {
    for (std::size_t at = sql.find(word); at != std::string::npos; at = sql.find(word, at + word.size())) {
      const std::size_t end = at + word.size();
      const bool alone = (at == 0 || !base::IsSqlNameChar(sql[at - 1])) &&
                         (end >= sql.size() || !base::IsSqlNameChar(sql[end]));
      // Skips a keyword that is merely part of a longer name, such as FROMAGE.
      if (!alone) {
        continue;
      }
      std::size_t name = end;
      while (name < sql.size() && base::InSqlClass(sql[name], base::kSqlBlank)) {
        ++name;
      }
      if (name >= sql.size()) {
        return false;
      }
      // An opening parenthesis passes because the FROM of the subquery inside it is met later by
      // the same loop.
      if (sql[name] != '(' && sql.compare(name, 4, "RDB$") != 0 && sql.compare(name, 4, "MON$") != 0) {
        return false;
      }
    }
  }
  return true;
}

// Enough for every catalog query of a reader; beyond it statements are prepared for one use.
constexpr std::size_t kMaxIdleStatements = 128;

// CHAR columns of the system tables arrive padded with blanks, hence the trim; NULL becomes an
// empty string.
std::string Text(const fb::Value& value) {
  return value.IsNull() ? std::string() : base::Trim(value.AsString());
}

}  // namespace

// Compares just the first six characters after trimming, so a text that opens with WITH or with a
// comment gives false.
bool TDBCQuery::IsSelect(std::string_view sql) {
  const std::string head = base::Utf8UpperCase(base::Trim(sql).substr(0, 6));
  return head == "SELECT";
}

// Fallback for connection classes that do not override it: the caller gets a message and false,
// not an exception.
bool TDBCCustomConnection::CreateDatabase() {
  DoErrorMessage("CREATE DATABASE not implemented (" + ClassName() + ").");
  return false;
}

void TDBCCustomConnection::DoErrorMessage(const std::string& text) {
  if (OnErrorMessage) {
    OnErrorMessage(text);
  } else {
    ShowErrorDialog(text);
  }
}

std::string TDBCCustomConnection::GetServerVersionText() const {
  const TIBDatabaseOptions& db = EngineOptions.DatabaseOptions;
  // ServerVersion is filled by ReadFacts, so an empty one means that no connect has got that far.
  if (DatabaseType != TDatabaseType::dbInterBase || db.ServerVersion.empty()) {
    return {};
  }
  std::string text = db.ServerVersion;
  if (!db.ServerVersion2.empty()) {
    text += " (" + db.ServerVersion2 + ")";
  }
  text += "\r\n";
  if (!ConnectionOptions.ClientLibrary.empty()) {
    text += "Client library: " + ConnectionOptions.ClientLibrary + "\r\n";
  }
  text += "Database name : " + ConnectionOptions.DatabaseName + "\r\n";
  if (!EngineOptions.DBCharSet().empty()) {
    text += "Character set : " + EngineOptions.DBCharSet() + "\r\n";
  }
  // Halves go to the even neighbour.
  const long long kb = std::llrint(static_cast<double>(db.CachePages) * db.PageSize / 1024.0);
  // For 2048 pages of 8192 bytes the last line reads "2048 pages (16384 Kb)".
  text += "ODS version   : " + std::to_string(db.ODSMajorVersion) + "." + std::to_string(db.ODSMinorVersion) +
          "\r\n" + "SQL Dialect   : " + std::to_string(db.DBSQLDialect) + "\r\n" +
          "Sweep interval: " + std::to_string(db.SweepInterval) + "\r\n" +
          "Page size     : " + std::to_string(db.PageSize) + "\r\n" +
          "Read-only     : " + (db.ReadOnly ? "True" : "False") + "\r\n" +
          "Forced writes : " + (db.ForcedWrites ? "On" : "Off") + "\r\n" +
          "Buffers       : " + std::to_string(db.CachePages) + " pages (" + std::to_string(kb) + " Kb)\r\n";
  return text;
}

TDBCConnectionFb::TDBCConnectionFb() {
  // GetServerVersionText returns text only for this database type, and a nonzero ConnectionType is
  // what extractors require.
  DatabaseType = TDatabaseType::dbInterBase;
  ConnectionType = 2;
}

// Work still open is committed, not rolled back. A failing commit is swallowed because an
// exception must not leave a destructor.
TDBCConnectionFb::~TDBCConnectionFb() {
  try {
    EndTransaction();
  } catch (const std::exception&) {
    // Going away: the transaction rolls back with its handle.
  }
}

// The statement leaves the pool while in use, so two queries with the same text never share a
// cursor; the second one prepares its own. Needs an existing transaction when nothing idle fits.
TDBCConnectionFb::PreparedStatement TDBCConnectionFb::TakeStatement(const std::string& sql) {
  if (const auto idle = idle_statements_.find(sql); idle != idle_statements_.end()) {
    // The current generation is right for an idle statement, since DropStatements empties the pool
    // whenever it raises the number.
    PreparedStatement taken{std::move(idle->second), generation_};
    idle_statements_.erase(idle);
    return taken;
  }
  return {std::make_unique<fb::Statement>(Transaction(), sql), generation_};
}

// A statement that fails one of the tests is destroyed on return. If it was taken in generation 3
// and a reconnect has moved on to 4, it is bound to a transaction that is gone and must not reach
// the pool.
void TDBCConnectionFb::GiveBackStatement(const std::string& sql, PreparedStatement prepared) {
  if (prepared.generation == generation_ && transaction_ != nullptr &&
      idle_statements_.size() < kMaxIdleStatements && Reusable(*prepared.statement)) {
    idle_statements_.emplace(sql, std::move(prepared.statement));
  }
}

void TDBCConnectionFb::DropStatements() {
  idle_statements_.clear();
  // Clearing reaches only idle statements; the new number makes GiveBackStatement reject those
  // still held by queries.
  ++generation_;
}

// Leaves the connection disconnected and raises no connect or disconnect events;
// SetConnected(true) has to follow. If the commit throws, the exception reaches the caller with
// the old attachment still in place.
void TDBCConnectionFb::SetDatabase(fb::Attachment* database) {
  if (database == database_) {
    return;
  }
  EndTransaction();
  DropStatements();
  transaction_.reset();
  own_.reset();
  connected_ = false;
  database_ = database;
}

void TDBCConnectionFb::EndTransaction() {
  if (transaction_ != nullptr && transaction_->IsActive()) {
    transaction_->Commit();
  }
}

// Reports failure through DoErrorMessage, so after switching on, GetConnected tells whether it
// worked.
void TDBCConnectionFb::SetConnected(bool on) {
  if (on == connected_) {
    return;
  }
  if (!on) {
    if (OnBeforeDisconnect) {
      // The transaction is still there at this point, so a handler can run last queries.
      OnBeforeDisconnect();
    }
    try {
      EndTransaction();
    } catch (const std::exception& error) {
      // A failed commit is reported but does not stop the disconnect; dropping the transaction
      // below ends it.
      DoErrorMessage(error.what());
    }
    DropStatements();
    transaction_.reset();
    own_.reset();  // the caller's attachment stays as it is
    connected_ = false;
    if (OnAfterDisconnect) {
      OnAfterDisconnect();
    }
    return;
  }
  if (OnBeforeConnect) {
    // Runs before the options are read, so a handler can still fill in the database name or login.
    OnBeforeConnect();
  }
  Connect();
}

void TDBCConnectionFb::Connect() {
  // Attaches by name only when neither an own nor a caller's attachment exists; otherwise the
  // options are overwritten from the existing one below.
  if (Active() == nullptr && !ConnectionOptions.DatabaseName.empty()) {
    try {
      fb::ConnectionParams params;
      params.SetUserName(ConnectionOptions.UserName);
      if (!ConnectionOptions.Password.empty()) {
        params.SetPassword(ConnectionOptions.Password);
      }
      if (!ConnectionOptions.RoleName.empty()) {
        params.SetRole(ConnectionOptions.RoleName);
      }
      if (!EngineOptions.DBCharSet().empty()) {
        params.SetCharset(EngineOptions.DBCharSet());
      }
      own_ = std::make_unique<fb::Attachment>(fb::Attachment::Attach(ConnectionOptions.DatabaseName, params));
    } catch (const std::exception& error) {
      DoErrorMessage(error.what());
      return;
    }
  }
  if (Active() == nullptr) {
    DoErrorMessage(ClassName() + ": Database not assigned.");
    return;
  }
  try {
    fb::Attachment& attachment = *Active();
    const fb::ConnectionParams& params = attachment.params();
    ConnectionOptions.DatabaseName = attachment.database();
    ConnectionOptions.UserName = params.UserName();
    // The password stays in the attachment: options reach script texts and logs.
    ConnectionOptions.RoleName = params.Role();
    EngineOptions.SQLDialect = attachment.SqlDialect();
    // Provisional: ReadFacts replaces this with the database's default character set, while
    // TextCharset keeps that of the attachment.
    EngineOptions.SetDBCharSet(params.Charset());
    EngineOptions.TextCharset = params.Charset();
    if (!attachment.IsConnected()) {
      DoErrorMessage("Database " + attachment.database() + " is not attached.");
      return;
    }
    // Has to precede the assignment below, which destroys any former transaction and would leave
    // statements bound to it.
    DropStatements();
    transaction_ = std::make_unique<fb::Transaction>(attachment, OwnTransactionParams());
    transaction_->Start();
    ReadFacts();
  } catch (const std::exception& error) {
    // With no transaction CreateQuery returns nullptr, so a half-made connection hands out no
    // queries.
    transaction_.reset();
    DoErrorMessage(error.what());
    return;
  }
  connected_ = true;
  if (OnAfterConnect) {
    OnAfterConnect();
  }
}

// Needs the started transaction. An exception here passes to Connect, which then gives up the
// connect.
void TDBCConnectionFb::ReadFacts() {
  TIBDatabaseOptions& db = EngineOptions.DatabaseOptions;
  const fb::DatabaseInfo info = Active()->Info();
  db.ServerVersion = info.server_version;
  db.ODSMajorVersion = info.ods_major;
  db.ODSMinorVersion = info.ods_minor;
  db.PageSize = info.page_size;
  // A reported dialect of 0 is taken as dialect 1.
  db.DBSQLDialect = info.sql_dialect != 0 ? info.sql_dialect : 1;
  fb::Statement facts(*transaction_,
                      "SELECT MON$FORCED_WRITES, MON$SWEEP_INTERVAL, MON$READ_ONLY, MON$PAGE_BUFFERS "
                      "FROM MON$DATABASE");
  facts.Execute();
  if (facts.Fetch()) {
    // Columns are read by position, so the order has to match the select list above.
    db.ForcedWrites = facts.Get(0).AsInt64() != 0;
    db.SweepInterval = static_cast<int>(facts.Get(1).AsInt64());
    db.ReadOnly = facts.Get(2).AsInt64() != 0;
    db.CachePages = static_cast<int>(facts.Get(3).AsInt64());
    facts.Close();
  }
  fb::Statement charset(*transaction_, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE");
  charset.Execute();
  if (charset.Fetch()) {
    EngineOptions.SetDBCharSet(Text(charset.Get("RDB$CHARACTER_SET_NAME")));
    charset.Close();
  }
  // The caller's attachment keeps its dialect; the options follow the database's.
  EngineOptions.SQLDialect = db.DBSQLDialect;
}

// Tests only that a transaction object exists, not that it is active; after Commit or Rollback,
// StartTransaction comes first.
std::unique_ptr<TDBCQuery> TDBCConnectionFb::CreateQuery() {
  if (transaction_ == nullptr) {
    return nullptr;
  }
  return std::make_unique<TDBCFbQuery>(*this);
}

// Restarts the same transaction object and does nothing while it is active, so calls do not nest.
void TDBCConnectionFb::StartTransaction() {
  if (transaction_ != nullptr && !transaction_->IsActive()) {
    transaction_->Start();
  }
}

// Keeps the object and the generation, so pooled statements remain usable once the transaction is
// started again.
void TDBCConnectionFb::Commit() {
  if (transaction_ != nullptr && transaction_->IsActive()) {
    transaction_->Commit();
  }
}

void TDBCConnectionFb::Rollback() {
  if (transaction_ != nullptr && transaction_->IsActive()) {
    transaction_->Rollback();
  }
}

bool TDBCConnectionFb::InTransaction() const {
  return transaction_ != nullptr && transaction_->IsActive();
}

// On success the new attachment is in place but no transaction is, so SetConnected(true) must
// follow; Connect then finds it through Active.
bool TDBCConnectionFb::CreateDatabase() {
  fb::ConnectionParams params;
  if (!ConnectionOptions.UserName.empty()) {
    params.SetUserName(ConnectionOptions.UserName);
  }
  if (!ConnectionOptions.Password.empty()) {
    params.SetPassword(ConnectionOptions.Password);
  }
  // A page size of 0 leaves the choice to the server.
  if (EngineOptions.DatabaseOptions.PageSize != 0) {
    params.SetPageSize(EngineOptions.DatabaseOptions.PageSize);
  }
  if (!EngineOptions.DBCharSet().empty()) {
    // The first call sets the default character set of the new database, the second that of this
    // connection.
    params.Set("set_db_charset", EngineOptions.DBCharSet());
    params.SetCharset(EngineOptions.DBCharSet());
  }
  params.SetSqlDialect(EngineOptions.SQLDialect);
  try {
    // Lets go of the former connection, with its events, before the new attachment takes its
    // place.
    SetConnected(false);
    // A console process has no login prompt: a missing password is the server's to refuse.
    own_ = std::make_unique<fb::Attachment>(fb::Attachment::Create(ConnectionOptions.DatabaseName, params));
  } catch (const std::exception& error) {
    DoErrorMessage(error.what());
    return false;
  }
  return true;
}

// Copies the current attachment's parameters, login included, and changes only the character set;
// an empty one keeps the present setting. No events are raised and the facts are not read again.
void TDBCConnectionFb::ReconnectWithCharset(const std::string& charset) {
  const fb::Attachment* const current = Active();
  if (current == nullptr) {
    return;
  }
  fb::ConnectionParams params = current->params();
  if (!charset.empty()) {
    params.SetCharset(charset);
  }
  try {
    EndTransaction();
    DropStatements();
    transaction_.reset();
    auto attachment = std::make_unique<fb::Attachment>(fb::Attachment::Attach(current->database(), params));
    // Only now may the former own attachment go: current can point to it and was needed for the
    // database name. Do not use current after this line.
    own_ = std::move(attachment);
    transaction_ = std::make_unique<fb::Transaction>(*own_, OwnTransactionParams());
    transaction_->Start();
    connected_ = true;
  } catch (const std::exception& error) {
    connected_ = false;
    DoErrorMessage(error.what());
  }
}

}  // namespace dbc
