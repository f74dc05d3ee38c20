/*
 * Runs SQL statements on a worker thread that has its own clone of the target connection. The
 * comparing thread calls Start, passes statements to Hand, collects outcomes with TakeReports and
 * ends the run with FinishWhenIdle or the destructor. Execute takes statements from the front of
 * the queue, runs them and commits in batches. The mutex guards the queue, the reports and the two
 * stop flags, while the counters are atomics that can be read without it. CommitAfter and
 * IgnoreSyncErrors are read by the thread without a lock, so set them before Start.
 */
#include "scriptrunner/datacompare/sync_worker.h"

#include <stdexcept>

#include "fb/error.h"
#include "fb/statement.h"

namespace qvs {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(500);
constexpr auto kIdleWait = std::chrono::milliseconds(200);
constexpr auto kLeastCommitTime = std::chrono::milliseconds(100);

// Strings and byte arrays count by their length in bytes; other values, null included, count as 0.
std::int64_t ValueSize(const fb::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value.storage())) {
    return static_cast<std::int64_t>(text->size());
  }
  if (const auto* bytes = std::get_if<fb::Bytes>(&value.storage())) {
    return static_cast<std::int64_t>(bytes->data.size());
  }
  return 0;
}

// A copy that shares nothing with the original, which stays behind in this thread.
std::shared_ptr<const std::exception> DetachedCopy(const std::exception& error) {
  // An fb::Error keeps its codes and SQL state in the copy. Any other exception is reduced to its
  // message, so the receiver can't tell its type.
  if (const auto* fb_error = dynamic_cast<const fb::Error*>(&error)) {
    return std::make_shared<fb::Error>(std::string(fb_error->what()), fb_error->GdsCodes(),
                                       fb_error->SqlCode(), fb_error->SqlState());
  }
  return std::make_shared<std::runtime_error>(std::string(error.what()));
}

}  // namespace

TThreadedStatement::TThreadedStatement(std::string text, SyncStatementKind kind, int statement_count,
                                       std::vector<TThreadedStatementParam> params)
    : Text(std::move(text)), Params(std::move(params)), Kind(kind), StatementCount(statement_count) {
  // A text of 40 bytes with one string parameter of 10 bytes gives a Size of 50.
  Size = static_cast<std::int64_t>(Text.size());
  for (const TThreadedStatementParam& param : Params) {
    Size += ValueSize(param.Value);
  }
}

// Size is added here and subtracted on taking, so it must not change while the statement is queued
// or the sum drifts.
void TStatementsQueue::Add(std::unique_ptr<TThreadedStatement> statement, bool at_front) {
  data_size_ += statement->Size;
  if (at_front) {
    items_.push_front(std::move(statement));
  } else {
    items_.push_back(std::move(statement));
  }
}

// The queue must not be empty: front() and pop_front() are undefined on an empty deque. Execute
// tests Empty() under the same lock.
std::unique_ptr<TThreadedStatement> TStatementsQueue::TakeFirst() {
  std::unique_ptr<TThreadedStatement> statement = std::move(items_.front());
  items_.pop_front();
  data_size_ -= statement->Size;
  return statement;
}

std::unique_ptr<TThreadedStatement> TStatementsQueue::TakeLast() {
  std::unique_ptr<TThreadedStatement> statement = std::move(items_.back());
  items_.pop_back();
  data_size_ -= statement->Size;
  return statement;
}

// The transaction is built on the clone, so database_ must stay declared before transaction_ in
// the class.
TThreadedDBConnection::TThreadedDBConnection(const fb::Attachment& target, fb::TransactionParams params)
    : database_(target.Clone()), transaction_(database_, std::move(params)) {}

TThreadedDBConnection::~TThreadedDBConnection() {
  {
    // The flag is set under the lock so that the thread can't miss it between its test and its
    // wait. The join must come before the connection is touched below, because until then the
    // thread uses it.
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  work_arrived_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
  try {
    // Covers a transaction the thread left active. An exception must not leave a destructor, so a
    // failure here ends in Close instead.
    if (database_.IsConnected() && transaction_.IsActive()) {
      transaction_.Commit();
    }
    database_.Detach();
  } catch (const std::exception&) {
    database_.Close();
  }
}

void TThreadedDBConnection::Start() {
  // Set before the thread exists: a thread that ended quickly would otherwise have its false
  // overwritten by this true.
  running_ = true;
  last_report_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] { Execute(); });
}

void TThreadedDBConnection::Hand(std::unique_ptr<TThreadedStatement> statement) {
  // Read before the move below, after which the pointer is empty.
  handed_bytes_ += statement->Size;
  {
    std::lock_guard lock(mutex_);
    queue_.Add(std::move(statement));
    pending_ = static_cast<std::int64_t>(queue_.Count());
    queue_data_size_ = queue_.DataSize();
  }
  work_arrived_.notify_all();
}

void TThreadedDBConnection::FinishWhenIdle() {
  {
    std::lock_guard lock(mutex_);
    finish_when_idle_ = true;
  }
  work_arrived_.notify_all();
}

std::vector<TThreadedDBConnection::Report> TThreadedDBConnection::TakeReports() {
  std::lock_guard lock(mutex_);
  return std::exchange(reports_, {});
}

void TThreadedDBConnection::WaitForProgress(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // There is no condition to test, so the wait may end early, and a notification sent before it
  // began is not seen. Callers must look at the state again after each return.
  progressed_.wait_for(lock, timeout);
}

// Takes the mutex itself, so it must not be called with the mutex held; the same goes for
// CommitWork, which calls it.
void TThreadedDBConnection::Post(TThreadedConnectionAction action,
                                 std::shared_ptr<const std::exception> error, std::string text) {
  {
    std::lock_guard lock(mutex_);
    reports_.push_back(Report{action, std::move(error), std::move(text)});
  }
  progressed_.notify_all();
}

void TThreadedDBConnection::Execute() {
  Post(TThreadedConnectionAction::kStarted);
  while (true) {
    std::unique_ptr<TThreadedStatement> statement;
    {
      std::unique_lock lock(mutex_);
      // Termination wins over waiting work, so queued statements are dropped, while
      // finish_when_idle_ counts just when the queue is empty.
      if (queue_.Empty() && !terminated_) {
        if (finish_when_idle_) {
          break;
        }
        work_arrived_.wait_for(lock, kIdleWait);
        continue;
      }
      if (terminated_) {
        break;
      }
      statement = queue_.TakeFirst();
    }
    if (std::chrono::steady_clock::now() - last_report_ > kReportInterval) {
      last_report_ = std::chrono::steady_clock::now();
      Post(TThreadedConnectionAction::kWorking);
    }
    std::shared_ptr<const std::exception> failure;
    try {
      // Runs without the lock, so Hand and TakeReports don't wait for the server.
      ExecuteStatement(*statement);
    } catch (const std::exception& error) {
      failure = DetachedCopy(error);
    }
    // Failed statements count too.
    ++executed_;
    {
      std::lock_guard lock(mutex_);
      pending_ = static_cast<std::int64_t>(queue_.Count());
      queue_data_size_ = queue_.DataSize();
    }
    progressed_.notify_all();
    // CommitAfter is a divisor and must not be 0. With 2000, commits fall after statements 2000
    // and 4000; if number 2000 fails and errors are ignored, the next regular commit is at 4000.
    if (!failure && executed_ % CommitAfter == 0) {
      try {
        CommitWork();
      } catch (const std::exception& error) {
        failure = DetachedCopy(error);
      }
    }
    if (failure) {
      if (!IgnoreSyncErrors) {
        // What this connection did since its last commit goes with it.
        database_.Close();
      }
      Post(TThreadedConnectionAction::kWorking, failure, statement->Text);
      if (!IgnoreSyncErrors) {
        break;
      }
    }
  }
  // Each way out of the loop passes here. CommitWork returns at once when the connection is gone
  // or no transaction is active.
  try {
    CommitWork();
  } catch (const std::exception& error) {
    // The last batch did not reach the target: that is a failure of the run, not a detail.
    Post(TThreadedConnectionAction::kCommitting, DetachedCopy(error), "COMMIT");
  }
  // Posted before running_ turns false, so a caller that sees the thread ended can still take this
  // last report.
  Post(TThreadedConnectionAction::kFinished);
  running_ = false;
  progressed_.notify_all();
}

void TThreadedDBConnection::ExecuteStatement(const TThreadedStatement& statement) {
  transaction_.EnsureStarted();
  if (statement.Params.empty()) {
    transaction_.ExecuteImmediate(statement.Text);
    return;
  }
  fb::Statement query(transaction_, statement.Text);
  // Stops at the shorter of the two counts, so neither list is read past its end.
  for (std::size_t i = 0; i < query.ParamCount() && i < statement.Params.size(); ++i) {
    query.SetParam(i, statement.Params[i].Value);
  }
  query.Execute();
}

void TThreadedDBConnection::CommitWork() {
  if (!database_.IsConnected() || !transaction_.IsActive()) {
    return;
  }
  Post(TThreadedConnectionAction::kCommitting);
  const auto start = std::chrono::steady_clock::now();
  std::exception_ptr failure;
  try {
    transaction_.Commit();
  } catch (const std::exception&) {
    // Held until the pause below is over, then rethrown to Execute, which turns it into a report.
    failure = std::current_exception();
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  // A commit that took 30 ms is followed by a sleep of 70 ms; one of 100 ms or more by none.
  if (spent < kLeastCommitTime) {
    std::this_thread::sleep_for(kLeastCommitTime - spent);
  }
  Post(TThreadedConnectionAction::kCommitted);
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace qvs
