#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "fb/transaction.h"
#include "scriptrunner/toolbox/server_version_info.h"

namespace qvs {

// The database a script runs on: its name, parameter lines ("user_name=...", "lc_ctype=...") and
// client library, and the attachment while it is open.
class ScriptDatabase {
 public:
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(std::string name) { database_name_ = std::move(name); }
  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  const std::string& ClientLibrary() const { return client_library_; }
  void SetClientLibrary(std::string library) { client_library_ = std::move(library); }
  // Client dialect of the next Open; empty leaves the client library's default.
  void SetSqlDialect(std::optional<int> dialect) { sql_dialect_ = dialect; }

  // How long Open waits for the server to answer when the parameter lines name no connect_timeout;
  // 0 leaves the client library's own.
  void SetConnectTimeout(int seconds) { connect_timeout_seconds_ = seconds; }
  // Attaches with the parameter lines; statements are then prepared in the database's own dialect.
  void Open();
  // Runs on an attachment someone else owns (a block's connection); Close only lets go of it.
  void Borrow(fb::Attachment& attachment);
  bool IsBorrowed() const { return borrowed_ != nullptr; }
  // Runs a CREATE DATABASE statement in the given dialect and returns the attachment it made, for
  // the user and password given (database and params are what a clone of it attaches with).
  fb::Attachment Create(const std::string& statement, int dialect, const std::string& database,
                        const fb::ConnectionParams& params);
  // Takes an attachment made with DatabaseName() and Params() as the open one: the same as Open()
  // without attaching again.
  void Adopt(fb::Attachment attachment);
  // Whether Open() would attach with no other parameters than `params`.
  bool OpensWith(const fb::ConnectionParams& params) const;
  // Detaches; what is still active is rolled back. Never throws.
  void Close() noexcept;
  // Drops the open database.
  void Drop();
  // Keeps a read-only snapshot open on the attachment until it closes, so that garbage collection
  // waits: on a database the run has just created, every DDL commit would otherwise have the
  // collector rewrite system table pages behind it (each a synchronous write) that the next
  // statements change again.
  void HoldGarbageCollection();
  // Called after each commit: a hold older than a minute starts again, so that a long run lets
  // the collector catch up with what it left.
  void RenewGarbageHold() noexcept;

  bool Connected() const {
    return borrowed_ != nullptr ? borrowed_->IsConnected() : attachment_ && attachment_->IsConnected();
  }
  // Throws when not connected.
  fb::Attachment& Attachment();
  // Changes with every Open, so that holders of transactions know theirs belong to a gone attachment.
  std::uint64_t Generation() const { return generation_; }
  // While one lives, a statement of the script runs on the database.
  class RunningStatement {
   public:
    explicit RunningStatement(ScriptDatabase& database);
    ~RunningStatement();
    RunningStatement(const RunningStatement&) = delete;
    RunningStatement& operator=(const RunningStatement&) = delete;

   private:
    ScriptDatabase& database_;
  };
  // Cancels the statement running on the database ("operation was cancelled"); from any thread
  // (a signal's watcher). Nothing happens while no statement runs.
  void CancelRunningStatement() noexcept;

  // Server version of the open connection, filled at the first detection.
  std::optional<ServerVersionInfo>& ServerInfo() { return server_info_; }

 private:
  fb::ConnectionParams OpenParams() const;

  std::string database_name_;
  std::vector<std::string> params_;
  std::string client_library_;
  std::optional<int> sql_dialect_;
  int connect_timeout_seconds_ = 0;
  std::optional<fb::Attachment> attachment_;
  std::optional<fb::Transaction> garbage_hold_;  // ends before the attachment
  std::chrono::steady_clock::time_point garbage_hold_since_;
  fb::Attachment* borrowed_ = nullptr;
  std::uint64_t generation_ = 0;
  std::optional<ServerVersionInfo> server_info_;
  // What another thread's cancel needs, kept apart from the attachment the script's thread uses.
  std::mutex cancel_mutex_;
  fb::OperationCanceller canceller_;
  int running_statements_ = 0;  // INPUT scripts run statements inside a statement
};

}  // namespace qvs
