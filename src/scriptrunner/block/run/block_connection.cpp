/*
 * Gives block code one way to run SQL over either a Firebird link or an ODBC one. On the Firebird
 * side database_ and transaction_ are what the statements use, whether borrowed through Bind or
 * owned through own_database_ and own_transaction_; when odbc_ is set, the calls take the ODBC
 * path or refuse. Whatever is remembered about a database, such as prepared expressions and
 * declared functions, is dropped when the binding changes to another one. The list class owns the
 * connections and finds them by name or handle.
 */
#include "scriptrunner/block/run/block_connection.h"

#include <algorithm>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/database_admin.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/odbc/odbc_database.h"

namespace qvs {
namespace {

// Text and null are not numbers here, so FindByHandle does not take a string such as "1" for a
// handle.
bool IsNumber(const Variant& value) {
  const VarType type = value.Type();
  return type == VarType::kSmallInt || type == VarType::kInteger || type == VarType::kInt64 ||
         type == VarType::kDouble || type == VarType::kSingle || type == VarType::kDecimal;
}

}  // namespace

TQVSBlockConnection::TQVSBlockConnection(std::string name, std::int32_t handle)
    : name_(std::move(name)), handle_(handle) {}

TQVSBlockConnection::~TQVSBlockConnection() {
  Close();
}

// Only swaps pointers; it frees nothing the connection owns, which is why the callers that replace
// an owned link run Close first.
void TQVSBlockConnection::Bind(fb::Attachment* database, fb::Transaction* transaction,
                               std::function<void()> commit) {
  // Alerter, cached statements and function answers belong to one database. Binding the same
  // database with another transaction keeps them.
  if (database != database_) {
    event_alerter_.reset();
    expressions_.Clear();
    declared_functions_.clear();
  }
  database_ = database;
  transaction_ = transaction;
  charset_id_ = database != nullptr ? database->CharsetId() : -1;
  // Replaced on each call, so a Bind without a commit function also forgets the former lender's.
  lender_commit_ = std::move(commit);
}

void TQVSBlockConnection::BorrowDatabase(fb::Attachment& database) {
  Close();
  own_transaction_ = std::make_unique<fb::Transaction>(database);
  // No commit function is passed: the transaction is this connection's own and Commit ends it
  // directly.
  Bind(&database, own_transaction_.get());
}

void TQVSBlockConnection::Open(const std::string& database, const fb::ConnectionParams& params,
                               std::string_view client_library) {
  // The old link goes first, so a failed attach leaves the connection closed and not on its former
  // database.
  Close();
  auto attachment =
      std::make_unique<fb::Attachment>(fb::Attachment::Attach(database, params, client_library));
  // Without a dialect of its own a connection speaks the database's: DDL in dialect 3 is refused
  // on a dialect 1 database.
  if (!params.Get("sql_dialect")) {
    // A dialect outside 1 to 3 is not taken over, and the attachment keeps the one it has.
    if (const int dialect = attachment->Info().sql_dialect; dialect >= 1 && dialect <= 3) {
      fb::SetStatementDialect(*attachment, dialect);
    }
  }
  // The attachment moves into own_database_ only after the transaction is made; if that throws,
  // the local pointer still frees the attachment.
  own_transaction_ = std::make_unique<fb::Transaction>(*attachment);
  own_database_ = std::move(attachment);
  Bind(own_database_.get(), own_transaction_.get());
}

void TQVSBlockConnection::Disconnect() {
  if (odbc_ != nullptr) {
    // When the driver refuses, this raises before Close is reached, so odbc_ stays in place and
    // the caller can try again.
    odbc_->Disconnect();
  }
  Close();
}

// The order matters: alerter and prepared statements go before the transaction, and the
// transaction before the attachment it runs on. Closing twice does no harm, since each step copes
// with what is already gone; the destructor relies on that.
void TQVSBlockConnection::Close() {
  event_alerter_.reset();
  expressions_.Clear();
  declared_functions_.clear();
  odbc_.reset();
  if (own_transaction_ != nullptr && own_transaction_->IsActive()) {
    try {
      own_transaction_->Rollback();
    } catch (const std::exception&) {
      // the link is gone; closing below frees what is left
    }
  }
  own_transaction_.reset();
  if (own_database_ != nullptr) {
    own_database_->Close();
    own_database_.reset();
  }
  // Clears the borrowed pointers, the character set id and the lender's commit, so Connected() is
  // false from here on.
  Bind(nullptr, nullptr);
}

fb::Attachment& TQVSBlockConnection::Database() const {
  if (IsOdbc()) {
    throw std::runtime_error("This needs a Firebird connection; the connection is an ODBC one");
  }
  if (!Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  return *database_;
}

TpFIBEventer& TQVSBlockConnection::CreateEventAlerter() {
  if (event_alerter_ == nullptr) {
    event_alerter_ = std::make_unique<TpFIBEventer>();
    // Database() raises for an ODBC or closed connection, but by then event_alerter_ is already
    // set.
    event_alerter_->SetDatabase(&Database());
  }
  return *event_alerter_;
}

void TQVSBlockConnection::EnsureTransaction() const {
  if (!IsOdbc()) {
    // Called for its effect alone: it starts the transaction, or raises when there is no
    // connection.
    Transaction();
  }
}

// Unlike Transaction() this neither starts anything nor raises, so it can be used to ask whether
// there is work to commit.
fb::Transaction* TQVSBlockConnection::ActiveTransaction() const {
  if (IsOdbc()) {
    return nullptr;
  }
  return Connected() && transaction_->IsActive() ? transaction_ : nullptr;
}

void TQVSBlockConnection::Commit() const {
  fb::Transaction* active = ActiveTransaction();
  if (active == nullptr) {
    return;
  }
  // The lender commits only what was borrowed. A connection with a transaction of its own commits
  // it itself.
  if (lender_commit_ && own_transaction_ == nullptr) {
    lender_commit_();
  } else {
    active->Commit();
  }
}

// Call it only when IsOdbc() is true, as odbc_ is dereferenced. Values beyond the number of
// markers are ignored.
std::unique_ptr<odbc::OdbcStatement> TQVSBlockConnection::PrepareOdbc(const std::string& sql,
                                                                      const std::vector<Variant>& params,
                                                                      bool scrollable) const {
  if (!Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  auto statement = std::make_unique<odbc::OdbcStatement>(*odbc_, sql, scrollable);
  const std::size_t count = std::min(params.size(), statement->ParamCount());
  for (std::size_t i = 0; i < count; ++i) {
    statement->SetParam(i, ToParameter(params[i]));
  }
  return statement;
}

fb::Statement TQVSBlockConnection::Prepare(const std::string& sql, const std::vector<Variant>& params,
                                           bool parse_params) const {
  fb::Statement statement(Transaction(), sql, fb::StatementOptions{.named_params = false});
  // Without parameter handling the statement comes back with nothing bound, whatever `params`
  // holds.
  if (!parse_params) {
    return statement;
  }
  const std::size_t count = std::min(params.size(), statement.ParamCount());
  for (std::size_t i = 0; i < count; ++i) {
    statement.SetParam(i, ToParameter(params[i]));
  }
  return statement;
}

// For Firebird both pointers must be set and the attachment alive; an unbound DEFAULT therefore
// counts as not connected.
bool TQVSBlockConnection::Connected() const {
  if (IsOdbc()) {
    return odbc_->Connected();
  }
  return database_ != nullptr && transaction_ != nullptr && database_->IsConnected();
}

// Raises rather than return something unusable, so callers such as Prepare need no check of their
// own.
fb::Transaction& TQVSBlockConnection::Transaction() const {
  if (IsOdbc()) {
    throw std::runtime_error("This needs a Firebird connection; the connection is an ODBC one");
  }
  if (!Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  transaction_->EnsureStarted();
  return *transaction_;
}

std::optional<Variant> TQVSBlockConnection::QueryValue(const std::string& sql,
                                                       const std::vector<Variant>& params) const {
  if (IsOdbc()) {
    const std::unique_ptr<odbc::OdbcStatement> statement = PrepareOdbc(sql, params);
    statement->Execute();
    if (!statement->Fetch()) {
      return std::nullopt;
    }
    return FromColumn(statement->Get(0));
  }
  fb::Statement statement = Prepare(sql, params);
  statement.Execute();
  // A statement without a cursor has nothing to fetch; its columns, if it has any, are read
  // directly after Execute.
  if (statement.HasCursor() && !statement.Fetch()) {
    return std::nullopt;
  }
  if (statement.ColumnCount() == 0) {
    return std::nullopt;
  }
  Variant value = FromColumn(statement.Get(std::size_t{0}));
  statement.Close();
  return value;
}

std::optional<Variant> TQVSBlockConnection::QueryExpression(const std::string& sql,
                                                            const std::vector<Variant>& params) {
  if (IsOdbc()) {
    return QueryValue(sql, params);
  }
  fb::Transaction& transaction = Transaction();
  // The cache hands back the statement prepared for the same text, so a loop's condition is
  // prepared on its first pass and afterwards only gets new values. The current transaction is
  // passed again to Execute, since it may differ from the one used for preparing.
  fb::Statement& statement = expressions_.Get(transaction, sql);
  const std::size_t count = std::min(params.size(), statement.ParamCount());
  for (std::size_t i = 0; i < count; ++i) {
    statement.SetParam(i, ToParameter(params[i]));
  }
  statement.Execute(transaction);
  if (!statement.Fetch()) {
    return std::nullopt;
  }
  Variant value = FromColumn(statement.Get(std::size_t{0}));
  // Ends the cursor only; the statement belongs to expressions_ and is run again on the next pass.
  statement.Close();
  return value;
}

bool TQVSBlockConnection::DeclaresFunction(std::string_view name) {
  // The names asked are the function table's own, asked again on every call: their place first.
  for (const DeclaredName& known : declared_functions_) {
    // The address test spares a text comparison on repeated calls. The same name from another
    // place, or in another case, still matches by its text.
    if (known.asked == name.data() || base::AsciiSameText(known.upper, name)) {
      return known.declared;
    }
  }
  const std::string upper = base::AsciiUpper(name);
  // In the connection's transaction: the server looks the name up in it too.
  const bool declared =
      QueryValue("SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = ?", {Variant(upper)}).has_value();
  // A negative answer is kept too. Example: the first question about "MyFunc" queries for MYFUNC
  // and stores the result, and a later "myfunc" is answered from the list. If the query raises,
  // nothing is stored and the next call asks again.
  declared_functions_.push_back({upper, name.data(), declared});
  return declared;
}

int TQVSBlockConnection::ExecuteStatement(const std::string& sql, const std::vector<Variant>& params) const {
  if (IsOdbc()) {
    const std::unique_ptr<odbc::OdbcStatement> statement = PrepareOdbc(sql, params);
    statement->Execute();
    return static_cast<int>(statement->RowsAffected());
  }
  fb::Statement statement = Prepare(sql, params);
  statement.Execute();
  return static_cast<int>(statement.RowsAffected());
}

TQVSBlockConnection& TQVSBlockConnections::AddDefault() {
  // At the front because Default() looks at the first item only. The connections are held by
  // pointer, so their addresses survive the insertion.
  items_.insert(items_.begin(),
                std::make_unique<TQVSBlockConnection>(std::string(kDefaultConnectionName), next_handle_++));
  active_ = items_.front().get();
  return *active_;
}

// The returned reference stays good when more connections are added, until this one is removed or
// the list cleared.
TQVSBlockConnection& TQVSBlockConnections::Add(std::string name) {
  items_.push_back(std::make_unique<TQVSBlockConnection>(std::move(name), next_handle_++));
  return *items_.back();
}

TQVSBlockConnection* TQVSBlockConnections::FindByHandle(const Variant& handle) const {
  if (!IsNumber(handle)) {
    return nullptr;
  }
  // Handles come from a counter that Remove and Clear do not reset. If 2 is removed, the next one
  // added here is not 2 again, so a variable still holding 2 finds nothing instead of a stranger.
  const std::int64_t id = handle.ToInt64();
  for (const auto& connection : items_) {
    if (connection->Handle() == id) {
      return connection.get();
    }
  }
  return nullptr;
}

void TQVSBlockConnections::Remove(TQVSBlockConnection& connection) {
  if (active_ == &connection) {
    active_ = Default();
  }
  // Erasing destroys the connection, whose destructor closes it and rolls back its own open work;
  // `connection` must not be used afterwards.
  std::erase_if(items_, [&](const auto& item) { return item.get() == &connection; });
}

// Names need not be unique, and Add accepts an empty one; the first match in list order is
// returned.
TQVSBlockConnection* TQVSBlockConnections::Find(std::string_view name) const {
  for (const auto& connection : items_) {
    if (base::AsciiSameText(connection->Name(), name)) {
      return connection.get();
    }
  }
  return nullptr;
}

TQVSBlockConnection* TQVSBlockConnections::Default() const {
  if (!items_.empty() && items_.front()->Name() == kDefaultConnectionName) {
    return items_.front().get();
  }
  return nullptr;
}

void TQVSBlockConnections::Clear() {
  // active_ owns nothing, so it is reset before the connection it points at is destroyed.
  active_ = nullptr;
  items_.clear();
}

}  // namespace qvs
