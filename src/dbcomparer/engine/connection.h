#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbcomparer/options/compare_options.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace dbc {

// A statement of a connection: SQL text, named parameters, a forward cursor for a SELECT.
class TDBCQuery {
 public:
  virtual ~TDBCQuery() = default;

  std::string SQL;
  // Parameters by name (":NAME" in the text); unset ones are NULL.
  std::map<std::string, fb::Value> Params;

  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void ExecQuery() = 0;
  // The names of the text's parameters, as the server reads them.
  virtual std::vector<std::string> ParamNames() = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  // The current row's column by alias or name, any case; throws fb::Error for an unknown one.
  virtual fb::Value FieldByName(std::string_view name) const = 0;

  // A text is a SELECT when it starts so, after blanks, in any case.
  static bool IsSelect(std::string_view sql);
};

// What the extractors and the executor use of a database.
class TDBCCustomConnection {
 public:
  TDBCCustomConnection() = default;
  virtual ~TDBCCustomConnection() = default;
  TDBCCustomConnection(const TDBCCustomConnection&) = delete;
  TDBCCustomConnection& operator=(const TDBCCustomConnection&) = delete;

  TDatabaseType DatabaseType = TDatabaseType::dbAbstract;
  std::uint8_t ConnectionType = 0;  // 0: no subclass set it; extractors refuse such a connection
  TConnectionOptions ConnectionOptions;
  TIBEngineOptions EngineOptions;

  std::function<void()> OnBeforeConnect;
  std::function<void()> OnAfterConnect;
  std::function<void()> OnBeforeDisconnect;
  std::function<void()> OnAfterDisconnect;
  std::function<void(const std::string&)> OnErrorMessage;
  std::function<void(const std::string&)> OnLogNextLine;

  virtual bool GetConnected() const { return false; }
  virtual void SetConnected(bool /*on*/) {}
  virtual std::unique_ptr<TDBCQuery> CreateQuery() { return nullptr; }
  virtual void StartTransaction() {}
  virtual void Commit() {}
  virtual void Rollback() {}
  virtual bool InTransaction() const { return false; }
  virtual bool CreateDatabase();
  virtual void ReconnectWithCharset(const std::string& /*charset*/) {}
  virtual std::string ClassName() const { return "TDBCCustomConnection"; }

  void DoErrorMessage(const std::string& text);
  // The facts about the attached server and database, one per line; empty before a connect.
  std::string GetServerVersionText() const;
};

// A connection over a Firebird attachment that belongs to the caller. It runs its own transaction
// (concurrency, nowait) and never detaches the caller's attachment. Without one it attaches to the
// database its options name.
class TDBCConnectionFb : public TDBCCustomConnection {
 public:
  TDBCConnectionFb();
  ~TDBCConnectionFb() override;

  // The caller's attachment; nullptr to let go of it.
  void SetDatabase(fb::Attachment* database);
  fb::Attachment* Database() const { return database_; }

  bool GetConnected() const override { return connected_; }
  void SetConnected(bool on) override;
  std::unique_ptr<TDBCQuery> CreateQuery() override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  // Creates the database named in the connection options and attaches to it (the attachment is then
  // this connection's own).
  bool CreateDatabase() override;
  // Continues on an attachment of its own with that connection character set.
  void ReconnectWithCharset(const std::string& charset) override;
  std::string ClassName() const override { return "TDBCConnectionFb"; }

  // The attachment queries run on: the own one after a reconnect, else the caller's.
  fb::Attachment* Active() const { return own_ != nullptr ? own_.get() : database_; }
  fb::Transaction& Transaction() { return *transaction_; }

  // Catalog queries are run once per object with other parameters; preparing them anew each time
  // costs more than running them. A query takes a prepared statement for its text from here (or
  // prepares one) and gives it back when it is done with it.
  struct PreparedStatement {
    std::unique_ptr<fb::Statement> statement;
    std::uint64_t generation = 0;  // of the transaction it was prepared on
  };
  PreparedStatement TakeStatement(const std::string& sql);
  void GiveBackStatement(const std::string& sql, PreparedStatement prepared);

 private:
  void Connect();
  void ReadFacts();
  void EndTransaction();
  // Before the transaction the statements are bound to goes away.
  void DropStatements();

  fb::Attachment* database_ = nullptr;
  std::unique_ptr<fb::Attachment> own_;
  std::unique_ptr<fb::Transaction> transaction_;
  bool connected_ = false;
  // Declared after the transaction: the statements go first.
  std::multimap<std::string, std::unique_ptr<fb::Statement>> idle_statements_;
  std::uint64_t generation_ = 0;
};

}  // namespace dbc
