#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fb/attachment.h"
#include "fb/sql_type.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace qvs {

// What a statement is, for the worker and for the EXECUTE BLOCK weights.
enum class SyncStatementKind : std::uint8_t {
  kInsert = 0,  // INSERT, or UPDATE OR INSERT
  kUpdate = 1,
  kDelete = 2,
  kMainBlock = 3,
  kDeletesBlock = 4,
};

// The value of a parameter marker of a statement.
struct TThreadedStatementParam {
  fb::SqlType SQLType = fb::SqlType::kUnset;
  fb::Value Value;
};

struct TThreadedStatement {
  TThreadedStatement(std::string text, SyncStatementKind kind, int statement_count,
                     std::vector<TThreadedStatementParam> params);

  std::string Text;
  // Values of the markers in the text, in marker order.
  std::vector<TThreadedStatementParam> Params;
  // Text length plus the lengths of the parameter values.
  std::int64_t Size = 0;
  SyncStatementKind Kind = SyncStatementKind::kInsert;
  // A block carries several.
  int StatementCount = 1;
};

// Statements in order, with the sum of their sizes.
class TStatementsQueue {
 public:
  void Add(std::unique_ptr<TThreadedStatement> statement, bool at_front = false);
  std::unique_ptr<TThreadedStatement> TakeFirst();
  std::unique_ptr<TThreadedStatement> TakeLast();
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  std::int64_t DataSize() const { return data_size_; }

 private:
  std::deque<std::unique_ptr<TThreadedStatement>> items_;
  std::int64_t data_size_ = 0;
};

enum class TThreadedConnectionAction : std::uint8_t {
  kStarted = 0,
  kFinished = 1,
  kWorking = 2,
  kCommitting = 3,
  kCommitted = 4,
};

// A worker thread that applies statements to the target through an attachment of its own, in the
// order they are handed to it, and commits every CommitAfter statements (each commit taking at
// least 100 ms, so that the target's other users get their turn). It never calls back: its state
// changes and errors wait as reports until the comparing thread takes them.
class TThreadedDBConnection {
 public:
  struct Report {
    TThreadedConnectionAction action = TThreadedConnectionAction::kWorking;
    // Set for a failed statement, connection or commit: a copy made for the comparing thread.
    std::shared_ptr<const std::exception> error;
    std::string statement_text;
  };

  // Attaches a clone of `target`; the thread starts with Start.
  TThreadedDBConnection(const fb::Attachment& target, fb::TransactionParams params);
  TThreadedDBConnection(const TThreadedDBConnection&) = delete;
  TThreadedDBConnection& operator=(const TThreadedDBConnection&) = delete;
  // Ends the thread (a queue not yet executed is dropped), commits what it did and detaches.
  ~TThreadedDBConnection();

  int CommitAfter = 2000;
  bool IgnoreSyncErrors = false;

  void Start();
  bool Started() const { return thread_.joinable(); }
  // From Start until the thread has ended.
  bool Running() const { return running_; }

  // Appends to the thread's queue.
  void Hand(std::unique_ptr<TThreadedStatement> statement);
  // The thread ends once its queue is empty.
  void FinishWhenIdle();
  std::vector<Report> TakeReports();
  // Waits until a statement is done, a report arrives or the time is up.
  void WaitForProgress(std::chrono::milliseconds timeout);

  std::int64_t Executed() const { return executed_; }
  std::int64_t Pending() const { return pending_; }
  std::int64_t QueueDataSize() const { return queue_data_size_; }
  std::int64_t HandedBytes() const { return handed_bytes_; }

 private:
  void Execute();
  void ExecuteStatement(const TThreadedStatement& statement);
  void CommitWork();
  void Post(TThreadedConnectionAction action, std::shared_ptr<const std::exception> error = {},
            std::string text = {});

  fb::Attachment database_;
  fb::Transaction transaction_;

  mutable std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::condition_variable progressed_;
  TStatementsQueue queue_;
  std::vector<Report> reports_;
  bool finish_when_idle_ = false;
  bool terminated_ = false;

  std::atomic<bool> running_ = false;
  std::atomic<std::int64_t> executed_ = 0;
  std::atomic<std::int64_t> pending_ = 0;
  std::atomic<std::int64_t> queue_data_size_ = 0;
  std::atomic<std::int64_t> handed_bytes_ = 0;
  std::chrono::steady_clock::time_point last_report_;
  std::thread thread_;
};

}  // namespace qvs
