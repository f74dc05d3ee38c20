/*
 * Runs SQL for a block on a named connection that borrows its attachment and transaction. Bind
 * supplies the two pointers, and QueryValue and ExecuteStatement both pass through Transaction(),
 * which checks the link and starts the transaction, and then Prepared(), which binds the values.
 * The list class owns the connections, keeps DEFAULT at the front and points at the active one.
 */
#include "scriptrunner/block/block_connection.h"

#include <algorithm>
#include <stdexcept>

#include "base/ascii_case.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/value_binding.h"

namespace qvs {
namespace {

fb::Statement Prepared(fb::Transaction& transaction, const std::string& sql,
                       const std::vector<Variant>& params) {
  fb::Statement statement(transaction, sql, fb::StatementOptions{.named_params = false});
  // The shorter list decides: with three values and two "?" markers the third value is ignored.
  const std::size_t count = std::min(params.size(), statement.ParamCount());
  for (std::size_t i = 0; i < count; ++i) {
    statement.SetParam(i, ToParameter(params[i]));
  }
  return statement;
}

}  // namespace

void TQVSBlockConnection::Bind(fb::Attachment* database, fb::Transaction* transaction) {
  database_ = database;
  transaction_ = transaction;
}

bool TQVSBlockConnection::Connected() const {
  return database_ != nullptr && transaction_ != nullptr && database_->IsConnected();
}

// Raises while unbound or disconnected; otherwise the caller gets a transaction that is already
// started, so statements can be prepared in it at once.
fb::Transaction& TQVSBlockConnection::Transaction() const {
  if (!Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  transaction_->EnsureStarted();
  return *transaction_;
}

std::optional<Variant> TQVSBlockConnection::QueryValue(const std::string& sql,
                                                       const std::vector<Variant>& params) const {
  fb::Statement statement = Prepared(Transaction(), sql, params);
  statement.Execute();
  // Only a statement with a cursor is fetched; one without goes on to the column check and its
  // value is read straight after Execute.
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

int TQVSBlockConnection::ExecuteStatement(const std::string& sql, const std::vector<Variant>& params) const {
  fb::Statement statement = Prepared(Transaction(), sql, params);
  statement.Execute();
  return static_cast<int>(statement.RowsAffected());
}

TQVSBlockConnection& TQVSBlockConnections::AddDefault() {
  // At the front because Default() looks at the first item only. The items are held by pointer, so
  // the insertion moves no connection and references to the others stay good.
  items_.insert(items_.begin(), std::make_unique<TQVSBlockConnection>(std::string(kDefaultConnectionName)));
  active_ = items_.front().get();
  return *active_;
}

// Case does not matter here, so "default" finds DEFAULT; of equal names the first in the list
// wins.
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
  // Reset along with the list, since active_ points into items_ and owns nothing.
  active_ = nullptr;
  items_.clear();
}

}  // namespace qvs
