#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fb/attachment.h"
#include "fb/transaction.h"
#include "scriptrunner/datacompare/comparer_job.h"
#include "scriptrunner/datacompare/comparer_options.h"
#include "scriptrunner/datacompare/sync_worker.h"

namespace qvs {

struct ComparisonRun;

enum class TxQVSDataComparerEventType : int {
  kOrderingStarted = 0,
  kOrderingFinished = 1,
  kJobStarted = 2,
  kJobFinished = 3,
  kStep = 4,  // after every row read from either side
  kExecuteStarted = 7,
  kFilesClosed = 8,
  kThreadStarted = 9,
  kThreadFinished = 10,
};

// Compares the rows of table pairs in two databases, the master (the rows as they should be) and
// the target, by a unique key of each table. A row only in the master gives an INSERT, a row only
// in the target a DELETE, a row whose other columns differ an UPDATE (or UPDATE OR INSERT). The
// statements go to a synchronisation script, to a worker that applies them to the target while the
// comparison runs, to both, or nowhere (then only the counters are kept).
//
// Both sides are read in key order, each by a thread with an attachment of its own, and merged;
// memory stays flat whatever the size of the tables. Applied to the target, the statements make
// it equal to the master: comparing again finds no difference.
class TxQVSDataComparer {
 public:
  using ProgressEvent = std::function<void(TxQVSDataComparer&, TxQVSDataComparerEventType)>;
  using ErrorEvent = std::function<void(TxQVSDataComparer&, const std::exception&)>;
  using WarningEvent = std::function<void(TxQVSDataComparer&, const std::string&)>;
  using ThreadCallbackEvent = std::function<void(TxQVSDataComparer&, TThreadedConnectionAction)>;

  TxQVSDataComparer();
  TxQVSDataComparer(const TxQVSDataComparer&) = delete;
  TxQVSDataComparer& operator=(const TxQVSDataComparer&) = delete;
  ~TxQVSDataComparer();

  TxQVSDataComparerOptions Options;
  // Names that a generated statement puts in quotes.
  std::vector<std::string> KeyWords;

  // An error stops the run after the pair it happened in; a warning tells of a pair left out.
  ProgressEvent OnProgress;
  ErrorEvent OnError;
  WarningEvent OnWarning;
  // A statement the online worker could not apply, or its commit.
  ErrorEvent OnSyncError;
  ThreadCallbackEvent OnUpdateThreadCallback;

  // The databases stay the caller's: the comparer reads and writes through attachments of its own,
  // with the caller's transaction parameters (none: a read-only snapshot).
  void SetMasterDatabase(fb::Attachment* database, fb::TransactionParams params = {});
  void SetTargetDatabase(fb::Attachment* database, fb::TransactionParams params = {});

  // The script; empty for none. Its BLOB file takes the name with the extension .lob.
  void SetFileName(std::string_view file_name);
  const std::string& FileName() const { return file_name_; }
  // The row filter of new pairs: "WHERE " is put in front when missing.
  void SetWhereClause(std::string_view where_clause);
  const std::string& WhereClause() const { return where_clause_; }

  void AddJob(std::string master_table, std::string target_table, bool no_online_sync = false,
              std::string where_clause = {});
  const std::vector<TxQVSDataComparerJob>& Jobs() const { return jobs_; }
  // The pair being compared; null outside a comparison.
  const TxQVSDataComparerJob* CurrentJob() const { return current_job_; }
  const TxQVSDataComparerStatistics& Statistics() const { return statistics_; }
  std::int64_t DiffCount() const;
  // Statements waiting for the online worker, and their size.
  std::int64_t GetQueueCount() const;
  std::int64_t GetQueueDataSize() const;

  // Compares every pair. Errors of a pair go to OnError and stop the run after it; errors outside
  // the pairs (a script file that cannot be written) propagate after the files are closed.
  void Execute();

 private:
  void DoProgress(TxQVSDataComparerEventType event);
  void DoError(const std::exception& error);
  void DoWarning(const std::string& message);
  // A pair that cannot be compared: left out, with the message.
  void LeaveOut(TxQVSDataComparerJob& job, const std::string& message);
  bool CheckTables();
  void OrderJobs();
  void PrepareJobs();
  void PrepareJob(TxQVSDataComparerJob& job);
  std::string FormatName(std::string_view name, bool master) const;
  std::string ScriptHeader() const;
  void TestHashFunction();
  void StartOutput();
  void CompareJobs();
  void Finish();
  // False when the pair's rows could not be read.
  bool CompareJob(TxQVSDataComparerJob& job, std::size_t index);
  void HandleError(const std::exception& error);

  fb::Attachment* master_database_ = nullptr;
  fb::Attachment* target_database_ = nullptr;
  fb::TransactionParams master_params_;
  fb::TransactionParams target_params_;
  std::string file_name_;
  std::string where_clause_;
  std::vector<TxQVSDataComparerJob> jobs_;
  TxQVSDataComparerJob* current_job_ = nullptr;
  TxQVSDataComparerStatistics statistics_;
  std::unique_ptr<ComparisonRun> run_;
};

}  // namespace qvs
