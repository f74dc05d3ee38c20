/*
 * Keeps the one connection a script works on, either an attachment of its own or a pointer to a
 * borrowed one, and Attachment() returns whichever is set. Open, Adopt and Borrow close the
 * previous connection first; a new one gets its own canceller, a cleared server version and a
 * higher generation. The canceller and the count of running statements are touched under
 * cancel_mutex_, because a cancel may come from another thread.
 */
#include "scriptrunner/engine/state/script_database.h"

#include <string>

#include "fb/connection_params.h"
#include "fb/database_admin.h"
#include "fb/error.h"

namespace qvs {

fb::ConnectionParams ScriptDatabase::OpenParams() const {
  fb::ConnectionParams params;
  for (const auto& line : params_) {
    params.AddLine(line);
  }
  if (sql_dialect_) {
    params.SetSqlDialect(*sql_dialect_);
  }
  return params;
}

void ScriptDatabase::Open() {
  Close();
  fb::ConnectionParams params = OpenParams();
  // A connect_timeout among the parameter lines wins; the error text below blames the ini setting
  // only when that setting was applied.
  const bool timed = connect_timeout_seconds_ > 0 && !params.Get("connect_timeout");
  if (timed) {
    params.Set("connect_timeout", std::to_string(connect_timeout_seconds_));
  }
  const auto started = std::chrono::steady_clock::now();
  try {
    Adopt(fb::Attachment::Attach(database_name_, params, client_library_));
  } catch (const fb::Error& failure) {
    // The library's words for it ("connection rejected by remote interface") do not say that the
    // server never answered.
    if (timed &&
        std::chrono::steady_clock::now() - started >= std::chrono::seconds(connect_timeout_seconds_)) {
      throw fb::Error(std::string(failure.what()) + " (no answer from the server within " +
                          std::to_string(connect_timeout_seconds_) + " s: the ini file's ConnectTimeout)",
                      failure.GdsCodes(), failure.SqlCode(), failure.SqlState());
    }
    throw;
  }
}

// Compares without the timeout that Open adds by itself, so that setting alone makes no difference
// here.
bool ScriptDatabase::OpensWith(const fb::ConnectionParams& params) const {
  return OpenParams().Lines() == params.Lines();
}

void ScriptDatabase::Adopt(fb::Attachment attachment) {
  Close();
  const int dialect = attachment.Info().sql_dialect;
  if (dialect >= 1 && dialect <= 3) {
    fb::SetStatementDialect(attachment, dialect);
  }
  attachment_.emplace(std::move(attachment));
  server_info_.reset();
  ++generation_;
  const std::lock_guard lock(cancel_mutex_);
  canceller_ = fb::OperationCanceller(*attachment_);
}

// Only the pointer is kept, so the attachment must outlive the borrowing, up to the next Close.
void ScriptDatabase::Borrow(fb::Attachment& attachment) {
  Close();
  {
    const std::lock_guard lock(cancel_mutex_);
    canceller_ = fb::OperationCanceller(attachment);
  }
  borrowed_ = &attachment;
  database_name_ = attachment.database();
  server_info_.reset();
  ++generation_;
}

// The new attachment is only returned: this object stays unconnected until it is given one.
fb::Attachment ScriptDatabase::Create(const std::string& statement, int dialect, const std::string& database,
                                      const fb::ConnectionParams& params) {
  Close();
  return fb::Attachment::CreateByStatement(statement, dialect, database, params, client_library_);
}

void ScriptDatabase::HoldGarbageCollection() {
  garbage_hold_.reset();
  garbage_hold_.emplace(Attachment(), fb::TransactionParams{"read", "concurrency"});
  garbage_hold_->Start();
  garbage_hold_since_ = std::chrono::steady_clock::now();
}

void ScriptDatabase::RenewGarbageHold() noexcept {
  if (!garbage_hold_ || std::chrono::steady_clock::now() - garbage_hold_since_ < std::chrono::minutes(1)) {
    return;
  }
  try {
    HoldGarbageCollection();
  } catch (const std::exception&) {
    garbage_hold_.reset();  // the collector simply works again
  }
}

void ScriptDatabase::Close() noexcept {
  // The snapshot ends before the attachment it runs on, and the canceller is emptied under the
  // lock before the detach, so that a cancel from another thread does not reach a closed
  // connection.
  garbage_hold_.reset();
  {
    const std::lock_guard lock(cancel_mutex_);
    canceller_ = {};
  }
  borrowed_ = nullptr;
  if (attachment_) {
    attachment_->Close();
    attachment_.reset();
  }
}

void ScriptDatabase::Drop() {
  if (borrowed_ != nullptr) {
    throw fb::Error("The database of the calling block cannot be dropped here");
  }
  Attachment().Drop();
  attachment_.reset();
}

fb::Attachment& ScriptDatabase::Attachment() {
  if (!Connected()) {
    throw fb::Error("Database is not connected");
  }
  return borrowed_ != nullptr ? *borrowed_ : *attachment_;
}

}  // namespace qvs

namespace qvs {

ScriptDatabase::RunningStatement::RunningStatement(ScriptDatabase& database) : database_(database) {
  const std::lock_guard lock(database_.cancel_mutex_);
  // A count and not a flag: a nested statement raises it to 2, and when that ends the outer one
  // still counts as running.
  ++database_.running_statements_;
}

ScriptDatabase::RunningStatement::~RunningStatement() {
  const std::lock_guard lock(database_.cancel_mutex_);
  --database_.running_statements_;
}

void ScriptDatabase::CancelRunningStatement() noexcept {
  // The lock spans both the test and the cancel, so the last statement cannot sign off in between.
  const std::lock_guard lock(cancel_mutex_);
  if (running_statements_ > 0) {
    canceller_.Cancel();
  }
}

}  // namespace qvs
