/*
 * Feeds statements from the comparing thread to a worker with its own connection. QueueStatement()
 * waits for room, queues and starts the worker; Pump() passes the worker's reports to the events
 * and hands over what may go; Finish() drains everything and waits for the end. The events run on
 * the thread that calls these methods.
 */
#include "scriptrunner/datacompare/online_sync.h"

#include <stdexcept>

namespace qvs {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

OnlineSync::OnlineSync(const fb::Attachment& target, int commit_after, bool ignore_sync_errors,
                       int queue_limit, bool separate_deletes, Events events)
    : worker_(std::make_unique<TThreadedDBConnection>(target, fb::TransactionParams{})),
      queue_limit_(queue_limit),
      separate_deletes_(separate_deletes),
      events_(std::move(events)) {
  worker_->CommitAfter = commit_after;
  worker_->IgnoreSyncErrors = ignore_sync_errors;
}

std::int64_t OnlineSync::QueueCount() const {
  return static_cast<std::int64_t>(main_queue_.Count() + deletes_queue_.Count()) + worker_->Pending();
}

std::int64_t OnlineSync::QueueDataSize() const {
  return main_queue_.DataSize() + deletes_queue_.DataSize() + worker_->QueueDataSize();
}

bool OnlineSync::QueueIsFull(std::int64_t size) const {
  if (queue_limit_ > 0) {
    return QueueCount() >= queue_limit_;
  }
  if (queue_limit_ < 0) {
    return QueueCount() > 0 &&
           (size + QueueDataSize()) / 1024 / 1024 >= -static_cast<std::int64_t>(queue_limit_);
  }
  return false;
}

void OnlineSync::QueueStatement(std::string text, SyncStatementKind kind, int statement_count,
                                std::vector<TThreadedStatementParam> params) {
  auto statement =
      std::make_unique<TThreadedStatement>(std::move(text), kind, statement_count, std::move(params));
  // A worker that has ended takes nothing any more: waiting for room would never end.
  while (QueueIsFull(statement->Size) && !WorkerEnded()) {
    Pump();
    worker_->WaitForProgress(kPollInterval);
  }
  // The last reports are still taken, so the error that ended the worker reaches on_error; the
  // statement itself is dropped.
  if (WorkerEnded()) {
    Pump();
    return;
  }
  const bool deletes = kind == SyncStatementKind::kDelete || kind == SyncStatementKind::kDeletesBlock;
  (separate_deletes_ && deletes ? deletes_queue_ : main_queue_).Add(std::move(statement));
  if (!worker_->Started()) {
    worker_->Start();
  }
  Pump();
}

void OnlineSync::Pump() {
  for (TThreadedDBConnection::Report& report : worker_->TakeReports()) {
    if (report.error) {
      if (events_.on_error) {
        events_.on_error(*report.error, report.statement_text);
      }
    } else if (events_.on_state) {
      events_.on_state(report.action);
    }
  }
  if (WorkerEnded()) {
    return;
  }
  while (!main_queue_.Empty()) {
    worker_->Hand(main_queue_.TakeFirst());
  }
  // Until this flag is set deletes stay queued, even when the worker is idle.
  if (all_pairs_done_) {
    while (!deletes_queue_.Empty()) {
      worker_->Hand(deletes_queue_.TakeLast());
    }
  }
}

void OnlineSync::Finish() {
  if (!all_pairs_done_) {
    // A run that stopped half-way has not compared the tables that reference these rows: deleting
    // them could fail on their references or, worse, cascade into rows the master still has.
    deletes_queue_ = TStatementsQueue();
  }
  Pump();
  if (!worker_->Started()) {
    return;
  }
  worker_->FinishWhenIdle();
  while (worker_->Running()) {
    worker_->WaitForProgress(kPollInterval);
    Pump();
  }
  // The worker may report between the last Pump() and its end, so its reports are taken once more.
  Pump();
}

}  // namespace qvs
