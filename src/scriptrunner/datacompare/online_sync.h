#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scriptrunner/datacompare/sync_worker.h"

namespace qvs {

// The comparer's side of online synchronisation: statements wait in a main queue and a deletes
// queue until the comparing thread hands them to the worker. Inserts and updates go as they come;
// deletes only once every pair is compared, and then last first, so that rows of referencing
// tables go before the rows they reference.
class OnlineSync {
 public:
  struct Events {
    std::function<void(TThreadedConnectionAction)> on_state;
    // A statement, the connection or a commit of the worker failed.
    std::function<void(const std::exception&, const std::string& statement)> on_error;
  };

  OnlineSync(const fb::Attachment& target, int commit_after, bool ignore_sync_errors, int queue_limit,
             bool separate_deletes, Events events);

  // Waits (taking the worker's reports) while the queues are full, then queues the statement; the
  // first one starts the worker. Once the worker has ended on an error nothing is queued any more.
  void QueueStatement(std::string text, SyncStatementKind kind, int statement_count,
                      std::vector<TThreadedStatementParam> params);
  // Takes the worker's reports and hands it what it may have.
  void Pump();

  void SetAllPairsDone() { all_pairs_done_ = true; }
  // Hands over what is left, and waits until the worker has executed it and ended. Deletes of a run
  // whose pairs were not all compared are dropped.
  void Finish();

  std::int64_t QueueCount() const;
  std::int64_t QueueDataSize() const;
  std::int64_t Executed() const { return worker_->Executed(); }

 private:
  bool QueueIsFull(std::int64_t size) const;
  bool WorkerEnded() const { return worker_->Started() && !worker_->Running(); }

  std::unique_ptr<TThreadedDBConnection> worker_;
  int queue_limit_;
  bool separate_deletes_;
  Events events_;
  TStatementsQueue main_queue_;
  TStatementsQueue deletes_queue_;
  bool all_pairs_done_ = false;
};

}  // namespace qvs
