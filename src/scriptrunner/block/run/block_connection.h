#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/statement.h"
#include "fb/statement_cache.h"
#include "scriptrunner/block/run/block_objects.h"
#include "scriptrunner/block/run/event_alerter.h"
#include "scriptrunner/block/vm/variant.h"

namespace fb {
class Attachment;
class ConnectionParams;
class Transaction;
}  // namespace fb

namespace qvs {

namespace odbc {
class OdbcDatabase;
class OdbcStatement;
}  // namespace odbc

inline constexpr std::string_view kDefaultConnectionName = "DEFAULT";

// A database a block reaches by name or handle. DEFAULT borrows the script's attachment and
// transaction and never owns them; a connection the block opens owns both, and work not
// committed on it is rolled back when it closes.
class TQVSBlockConnection {
 public:
  TQVSBlockConnection(std::string name, std::int32_t handle);
  TQVSBlockConnection(const TQVSBlockConnection&) = delete;
  TQVSBlockConnection& operator=(const TQVSBlockConnection&) = delete;
  ~TQVSBlockConnection();

  const std::string& Name() const { return name_; }
  // The value block code holds for this connection.
  std::int32_t Handle() const { return handle_; }
  // What qvsc_SetUserProp stores on the connection's handle.
  TQVSBlockObject& UserProps() { return user_props_; }
  // `commit`, when given, commits the borrowed transaction in the lender's place, so that the lender
  // records how far its work is committed.
  void Bind(fb::Attachment* database, fb::Transaction* transaction, std::function<void()> commit = {});
  // Borrows the database and transaction of `other`.
  void BindTo(const TQVSBlockConnection& other) {
    Bind(other.database_, other.transaction_, other.lender_commit_);
  }
  // Works on `database`, which stays another's, in a transaction of its own.
  void BorrowDatabase(fb::Attachment& database);
  // Attaches to `database` with its own transaction.
  void Open(const std::string& database, const fb::ConnectionParams& params, std::string_view client_library);
  // Opens from a key=value connection text (dbname, user, password, names, role, NoDBTriggers,
  // sql_dialect, clientlib ...), creating the database first when asked.
  void OpenFromText(const std::string& text, bool create_database);
  // Connection type 0: a database through ODBC, from the items of a connection text (the driver
  // connection string less UNIDIRECTIONAL and CURSORTYPE, which only tune how rows are read).
  void OpenOdbc(const std::string& text);
  // Closes as Close does, but says when the database refused to let go (an ODBC driver): raises.
  void Disconnect();
  bool IsOdbc() const { return odbc_ != nullptr; }
  // A statement of an ODBC connection with `params` bound in order to its "?" markers.
  std::unique_ptr<odbc::OdbcStatement> PrepareOdbc(const std::string& sql, const std::vector<Variant>& params,
                                                   bool scrollable = false) const;
  // Rolls back and detaches what it owns; a borrowed database is only unbound.
  void Close();
  // Drops the database it owns and closes; false (and still attached) when the server refuses or
  // the database is borrowed.
  bool DropDatabase();
  bool Connected() const;
  // The character set id of the Firebird database it is bound to; -1 while unbound.
  int CharsetId() const { return charset_id_; }
  bool OwnsDatabase() const { return own_database_ != nullptr; }
  fb::Attachment& Database() const;
  // Started on demand.
  fb::Transaction& Transaction() const;
  // Starts the transaction when it is not running; an ODBC connection has none, its driver commits
  // by itself.
  void EnsureTransaction() const;
  // The transaction when it is running, else null.
  fb::Transaction* ActiveTransaction() const;
  // Commits the running transaction, a borrowed one through its lender.
  void Commit() const;

  // The event alerter of the database, made on first use.
  TpFIBEventer& CreateEventAlerter();

  int RowsAffected() const { return rows_affected_; }
  // Ignored while the GETROWCOUNT property is off.
  void SetRowsAffected(int rows) {
    if (get_row_count_) {
      rows_affected_ = rows;
    }
  }

  // The properties block code reads and writes by name (DBSQLDIALECT, ROWSAFFECTED, TRPARAMS ...);
  // an unknown name raises "Unknown connection property: " with the name (connection_props.cpp).
  Variant GetProp(std::string_view name) const;
  void SetProp(std::string_view name, const Variant& value);
  // One parameter per line; ";" and "," separate them in the given text. Takes effect at the next
  // start of the transaction.
  void SetTrParams(std::string_view text);
  const std::string& TrParams() const { return tr_params_; }
  // Attaches to the database of `source` with the same parameters and client library, with a
  // transaction of its own.
  void OpenClone(const TQVSBlockConnection& source);

  // The first column of the first row of `sql`, or none when there is no row. `params` bind the
  // statement's "?" markers in order; values are never spliced into the text.
  std::optional<Variant> QueryValue(const std::string& sql, const std::vector<Variant>& params) const;
  // QueryValue for the queries a block's expressions and conditions send on every pass: prepared
  // once while the connection stays on its database and run again with each pass's `params`.
  std::optional<Variant> QueryExpression(const std::string& sql, const std::vector<Variant>& params);
  // Whether the database declares a function of `name` (a UDF or a stored function), asked once
  // while the connection stays on its database. `name` must stay where it is for the program's
  // life (the SQL function table's names do): the answer is found again by its place first.
  bool DeclaresFunction(std::string_view name);
  // Runs a statement that returns no rows; returns the rows it affected.
  int ExecuteStatement(const std::string& sql, const std::vector<Variant>& params) const;
  // Prepared in the transaction with `params` bound by position to its "?" markers.
  fb::Statement Prepare(const std::string& sql, const std::vector<Variant>& params,
                        bool parse_params = true) const;

 private:
  TQVSBlockObject user_props_;
  std::string name_;
  std::int32_t handle_;
  std::unique_ptr<odbc::OdbcDatabase> odbc_;  // type 0; the driver commits by itself
  std::unique_ptr<fb::Attachment> own_database_;
  std::unique_ptr<fb::Transaction> own_transaction_;
  // Goes before the database it listens on.
  std::unique_ptr<TpFIBEventer> event_alerter_;
  fb::Attachment* database_ = nullptr;
  fb::Transaction* transaction_ = nullptr;
  fb::StatementCache expressions_;  // of database_
  int charset_id_ = -1;             // of database_
  // Of database_: the names asked about (upper case), where the text asked lay, and the answers.
  struct DeclaredName {
    std::string upper;
    const char* asked;
    bool declared;
  };
  std::vector<DeclaredName> declared_functions_;
  std::function<void()> lender_commit_;
  int rows_affected_ = 0;
  bool get_row_count_ = true;
  std::string tr_params_;
};

// The connections of a block, with the one USE made active.
class TQVSBlockConnections {
 public:
  // Adds the DEFAULT connection, unbound, and makes it active.
  TQVSBlockConnection& AddDefault();
  // A new connection opened from a connection text (0: ODBC, 1 and 2: Firebird), not active.
  TQVSBlockConnection& AddFromParams(int connection_type, const std::string& text, bool create_database);
  // A new connection to the database of `source`, not active.
  TQVSBlockConnection& AddClone(const TQVSBlockConnection& source);
  // Drops the connection's database and removes it; false when the drop fails (it stays).
  bool DropConnection(TQVSBlockConnection& connection);
  // A new connection, not connected and not active; `name` may be empty.
  TQVSBlockConnection& Add(std::string name);
  TQVSBlockConnection* Find(std::string_view name) const;
  // The live connection of a handle held in a variable, or null.
  TQVSBlockConnection* FindByHandle(const Variant& handle) const;
  // Closes and removes it; active then falls back to DEFAULT.
  void Remove(TQVSBlockConnection& connection);
  TQVSBlockConnection* Active() const { return active_; }
  void SetActive(TQVSBlockConnection* connection) { active_ = connection; }
  // DEFAULT when it is the first connection.
  TQVSBlockConnection* Default() const;
  void Clear();

 private:
  std::vector<std::unique_ptr<TQVSBlockConnection>> items_;
  TQVSBlockConnection* active_ = nullptr;
  std::int32_t next_handle_ = 1;
};

}  // namespace qvs
