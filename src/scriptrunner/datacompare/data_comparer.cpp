/*
 * Runs a comparison of table pairs and steers where the resulting statements go. Execute opens a
 * side for each database, checks the tables, orders the pairs by foreign key, prepares keys and
 * selects, opens the outputs, merges pair after pair and closes everything. The state of a run
 * lives in run_, which exists only inside Execute, while jobs_ and statistics_ stay readable
 * afterwards. Trouble takes two roads: LeaveOut drops a single pair and goes on, HandleError stops
 * the run after the current one. Both mark the run as failed, which makes Finish put the script
 * aside.
 */
#include "scriptrunner/datacompare/data_comparer.h"

#include <algorithm>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "fb/client.h"
#include "fb/error.h"
#include "scriptrunner/datacompare/comparison_run.h"
#include "scriptrunner/datacompare/job_order.h"
#include "scriptrunner/datacompare/pair_comparison.h"
#include "scriptrunner/datacompare/select_text.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/server_version_info.h"
#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

using enum TxQVSDataComparerEventType;

// Codes of a link that broke: the attachments are closed at once rather than left half-alive.
bool IsBrokenLink(const std::exception& error) {
  // An error of another type gives null here and does not count as a broken link.
  const auto* fb_error = dynamic_cast<const fb::Error*>(&error);
  return fb_error != nullptr && (fb_error->HasGdsCode(335544528) || fb_error->HasGdsCode(335544721) ||
                                 fb_error->HasGdsCode(335544726) || fb_error->HasGdsCode(335544727));
}

// The text must contain %s: without it find gives npos and replace throws std::out_of_range. Only
// the first %s is filled in.
std::string Replaced(std::string text, std::string_view name) {
  return text.replace(text.find("%s"), 2, name);
}

}  // namespace

TxQVSDataComparer::TxQVSDataComparer() = default;
TxQVSDataComparer::~TxQVSDataComparer() = default;

// Only the pointer is kept, so the attachment must stay alive until Execute has returned.
void TxQVSDataComparer::SetMasterDatabase(fb::Attachment* database, fb::TransactionParams params) {
  master_database_ = database;
  master_params_ = std::move(params);
}

void TxQVSDataComparer::SetTargetDatabase(fb::Attachment* database, fb::TransactionParams params) {
  target_database_ = database;
  target_params_ = std::move(params);
}

void TxQVSDataComparer::SetFileName(std::string_view file_name) {
  file_name_ = base::Trim(file_name);
}

// A blank clause clears the filter, ID > 5 becomes WHERE ID > 5, and where ID > 5 stays as given
// because the test ignores case.
void TxQVSDataComparer::SetWhereClause(std::string_view where_clause) {
  const std::string trimmed = base::Trim(where_clause);
  if (trimmed.empty()) {
    where_clause_.clear();
  } else if (base::AsciiUpper(trimmed).starts_with("WHERE ")) {
    where_clause_ = std::string(where_clause);
  } else {
    where_clause_ = "WHERE " + std::string(where_clause);
  }
}

// The names are not looked up here; CheckTables does that in each Execute.
void TxQVSDataComparer::AddJob(std::string master_table, std::string target_table, bool no_online_sync,
                               std::string where_clause) {
  TxQVSDataComparerJob job;
  job.MasterTable = std::move(master_table);
  job.TargetTable = std::move(target_table);
  job.NoOnlineSync = no_online_sync;
  job.WhereClause = std::move(where_clause);
  jobs_.push_back(std::move(job));
}

std::int64_t TxQVSDataComparer::DiffCount() const {
  std::int64_t count = 0;
  for (const TxQVSDataComparerJob& job : jobs_) {
    count += job.Differences();
  }
  return count;
}

// The worker exists only during a run with SyncOnline; at other times the count is 0.
std::int64_t TxQVSDataComparer::GetQueueCount() const {
  return run_ && run_->online ? run_->online->QueueCount() : 0;
}

std::int64_t TxQVSDataComparer::GetQueueDataSize() const {
  return run_ && run_->online ? run_->online->QueueDataSize() : 0;
}

void TxQVSDataComparer::DoProgress(TxQVSDataComparerEventType event) {
  if (OnProgress) {
    OnProgress(*this, event);
  }
}

// Every error goes to OnError when it is set, but only the first reason is stored for SetAside. A
// message stored earlier by LeaveOut counts as that first reason too.
void TxQVSDataComparer::DoError(const std::exception& error) {
  if (run_) {
    run_->failed = true;
    if (run_->failure.empty()) {
      run_->failure = error.what();
    }
  }
  if (OnError) {
    OnError(*this, error);
  }
}

// The other pairs are still compared, but a script without this one would not make the target
// equal: the run counts as failed, and its script is put aside.
void TxQVSDataComparer::LeaveOut(TxQVSDataComparerJob& job, const std::string& message) {
  job.Skipped = true;
  run_->failed = true;
  if (run_->failure.empty()) {
    run_->failure = message;
  }
  DoWarning(message);
}

void TxQVSDataComparer::DoWarning(const std::string& message) {
  if (OnWarning) {
    OnWarning(*this, message);
  }
}

// Works only during a run, because Execute stores the dialects in run_. The two may differ, so a
// name has to be formatted for the side whose statement it goes into.
std::string TxQVSDataComparer::FormatName(std::string_view name, bool master) const {
  return FormatIdentifier(name, master ? run_->master_dialect : run_->target_dialect, KeyWords, false);
}

void TxQVSDataComparer::Execute() {
  if (master_database_ == nullptr || target_database_ == nullptr) {
    throw std::runtime_error("Invalid master or target database");
  }
  statistics_ = TxQVSDataComparerStatistics();
  run_ = std::make_unique<ComparisonRun>();
  // Clears the run on every way out, by early return or exception as well, so that CurrentJob
  // gives null again and the attachments, files and worker of the run are released.
  struct EndOfRun {
    TxQVSDataComparer& comparer;
    ~EndOfRun() {
      comparer.current_job_ = nullptr;
      comparer.run_.reset();
    }
  } end_of_run{*this};
  DoProgress(kExecuteStarted);
  run_->master = std::make_unique<ComparisonSide>(*master_database_, master_params_);
  run_->target = std::make_unique<ComparisonSide>(*target_database_, target_params_);
  run_->master_dialect = master_database_->SqlDialect();
  run_->target_dialect = target_database_->SqlDialect();
  const fb::DatabaseInfo target = run_->target->Database().Info();
  // True from on-disk structure 11.2 upwards: 11.1 gives false, 11.2 and 12.0 give true.
  run_->literals.hex_octets = target.ods_major > 11 || (target.ods_major == 11 && target.ods_minor >= 2);
  std::optional<ServerVersionInfo> version;
  run_->literals.blob_hex_limit =
      BlobLiteralLimit(GetServerVersionInfo(run_->target->Database(), version).code);
  run_->use_hash = Options.UseHashFunc;
  // Has to come before PrepareJobs, which builds the selects according to use_hash.
  if (run_->use_hash) {
    TestHashFunction();
  }
  if (!CheckTables()) {
    return;
  }
  OrderJobs();
  PrepareJobs();
  StartOutput();
  // From here on files may be open and the worker running, so an error must not bypass Finish.
  try {
    CompareJobs();
  } catch (...) {
    // Set ahead of Finish, which puts the script aside only when it sees this flag; the error then
    // goes on to the caller.
    run_->failed = true;
    Finish();
    throw;
  }
  Finish();
}

// Tries the template once on each side with 1 in place of the field; the default gives select
// hash(1) from rdb$database. One refusal turns hashing off for both sides, since a hash from one
// cannot be compared with content from the other.
void TxQVSDataComparer::TestHashFunction() {
  for (ComparisonSide* side : {run_->master.get(), run_->target.get()}) {
    try {
      side->Transaction().ExecuteImmediate("select " + Options.HashExpression("1") + " from rdb$database");
    } catch (const fb::Error&) {
      // A template the server cannot run: BLOBs are compared by their content instead.
      run_->use_hash = false;
      return;
    }
  }
}

bool TxQVSDataComparer::CheckTables() {
  for (TxQVSDataComparerJob& job : jobs_) {
    // Jobs outlive a run, so a pair left out last time is tried again.
    job.Skipped = false;
    const std::optional<std::string> master = FindTable(run_->master->Transaction(), job.MasterTable);
    if (!master) {
      // Nothing can be compared against a table that is not there: the run ends before any file.
      DoError(std::runtime_error("Table " + job.MasterTable + " does not exist in the master database"));
      return false;
    }
    // The name that was found replaces the one given, and the later steps work with it.
    job.MasterTable = *master;
    const std::optional<std::string> target = FindTable(run_->target->Transaction(), job.TargetTable);
    if (!target) {
      LeaveOut(job,
               Replaced("Table %s does not exist in the target database. It was left out of the comparison.",
                        job.TargetTable));
      continue;
    }
    job.TargetTable = *target;
  }
  return true;
}

void TxQVSDataComparer::OrderJobs() {
  if (jobs_.size() < 2) {
    return;
  }
  DoProgress(kOrderingStarted);
  std::vector<std::string> tables;
  // Pairs left out are ordered as well, so that the order has an index for every job and none is
  // lost when jobs_ is replaced.
  for (const TxQVSDataComparerJob& job : jobs_) {
    tables.push_back(job.TargetTable);
  }
  const std::vector<std::size_t> order = ReferenceOrder(tables, ForeignKeyPairs(run_->target->Transaction()));
  std::vector<TxQVSDataComparerJob> ordered;
  ordered.reserve(jobs_.size());
  for (const std::size_t i : order) {
    // Each index stands in the order exactly once, so no job is moved from twice.
    ordered.push_back(std::move(jobs_[i]));
  }
  jobs_ = std::move(ordered);
  DoProgress(kOrderingFinished);
}

void TxQVSDataComparer::PrepareJobs() {
  for (TxQVSDataComparerJob& job : jobs_) {
    if (job.Skipped) {
      continue;
    }
    try {
      PrepareJob(job);
    } catch (const std::exception& error) {
      // A key read half-way would drive the comparison wrong: the pair is left out, loudly.
      job.Skipped = true;
      // This marks the run as failed but does not set error_stop, so the remaining pairs are still
      // prepared and compared.
      DoError(error);
    }
  }
}

namespace {

// The key columns of `key_names` taken out of `fields`, in key order.
std::vector<TableField> TakeKeys(std::vector<TableField>& fields, const std::vector<std::string>& key_names) {
  std::vector<TableField> keys;
  for (const std::string& name : key_names) {
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&](const TableField& f) { return f.name == name; });
    // A key column that is not among the fields still takes its place, by name alone, so the
    // positions in the result follow key_names.
    if (found == fields.end()) {
      TableField missing;
      missing.name = name;
      keys.push_back(std::move(missing));
      continue;
    }
    // With the fields ID, NAME, CODE and the key CODE, ID, the result is CODE, ID and only NAME is
    // left in fields.
    keys.push_back(*found);
    fields.erase(found);
  }
  return keys;
}

}  // namespace

void TxQVSDataComparer::PrepareJob(TxQVSDataComparerJob& job) {
  fb::Transaction& master = run_->master->Transaction();
  fb::Transaction& target = run_->target->Transaction();
  const std::vector<std::string> master_keys = KeyFieldNames(master, job.MasterTable, Options.UniqueKeyMode);
  // Rows are matched by key, so a pair without one is dropped before its fields are read.
  if (master_keys.empty()) {
    LeaveOut(job, Replaced("Table %s has no unique record key. It was left out of the comparison.",
                           job.MasterTable));
    return;
  }
  const std::vector<std::string> target_keys = KeyFieldNames(target, job.TargetTable, Options.UniqueKeyMode);
  job.MasterFields = StoredFields(master, job.MasterTable, Options.CompareBlobs);
  job.TargetFields = StoredFields(target, job.TargetTable, Options.CompareBlobs);
  // Splits the field lists: afterwards MasterFields and TargetFields hold only the columns outside
  // the key. PairSelect is given the job, so the split has to be done before it is called.
  job.MasterKeyFields = TakeKeys(job.MasterFields, master_keys);
  job.TargetKeyFields = TakeKeys(job.TargetFields, target_keys);
  // Null when the option is off or TestHashFunction turned hashing off; PairSelect then gets no
  // template.
  const TxQVSDataComparerOptions* hash = run_->use_hash ? &Options : nullptr;
  job.MasterSelect = PairSelect(
      job, true, [this](std::string_view name) { return FormatName(name, true); }, hash);
  job.TargetSelect = PairSelect(
      job, false, [this](std::string_view name) { return FormatName(name, false); }, hash);
}

// Gives the lines from the dialect to CONNECT, which end up at the start of the script. With
// NoConnect it is empty, and whoever runs the script has to be connected already.
std::string TxQVSDataComparer::ScriptHeader() const {
  if (Options.NoConnect) {
    return {};
  }
  const fb::Attachment& target = *target_database_;
  const fb::ConnectionParams& params = target.params();
  std::string header;
  if (target.Info().sql_dialect == 3) {
    header += "SET SQL DIALECT 3;\r\n\r\n";
  }
  // Every text of the script is written in UTF-8, whatever the target connection's set: naming that
  // set instead would have the applier read the bytes as it and store other letters.
  header += "SET NAMES UTF8;\r\n\r\n";
  // The library is named only when the target uses another one than the client loaded by default.
  if (target.client()->library() != fb::Client::Load()->library()) {
    header += "SET CLIENTLIB " + QuoteSQLString(target.client()->library()) + ";\r\n\r\n";
  }
  header += "\r\nCONNECT " + QuoteSQLString(target.database());
  if (const std::string user = params.UserName(); !user.empty()) {
    header += " USER " + QuoteSQLString(user);
  }
  if (Options.IncludePassword) {
    header += " PASSWORD " + QuoteSQLString(params.Get("password").value_or(""));
  }
  // A role made of blanks counts as none.
  if (const std::string role = params.Role(); !base::Trim(role).empty()) {
    header += " ROLE " + QuoteSQLString(role);
  }
  return header + ";\r\n\r\n";
}

// The worker and the files are created first because the output and the writer take plain pointers
// to them. Without SyncOnline and without a file name both pointers are null, and the run only
// counts.
void TxQVSDataComparer::StartOutput() {
  ComparisonRun& run = *run_;
  if (Options.SyncOnline) {
    OnlineSync::Events events;
    events.on_state = [this](TThreadedConnectionAction action) {
      if (action == TThreadedConnectionAction::kStarted) {
        DoProgress(kThreadStarted);
      } else if (action == TThreadedConnectionAction::kFinished) {
        DoProgress(kThreadFinished);
      }
      if (OnUpdateThreadCallback) {
        OnUpdateThreadCallback(*this, action);
      }
      statistics_.QueueCount = run_->online->QueueCount();
      statistics_.QueueExecuted = run_->online->Executed();
    };
    // A statement the worker could not apply is told through OnSyncError and not DoError, so this
    // handler does not mark the run as failed.
    events.on_error = [this](const std::exception& error, const std::string&) {
      if (OnSyncError) {
        OnSyncError(*this, error);
      }
    };
    run.online =
        std::make_unique<OnlineSync>(*target_database_, Options.CommitAfter, Options.IgnoreSyncErrors,
                                     Options.QueueLimit, Options.SeparateDeletes, std::move(events));
  }
  if (!file_name_.empty()) {
    // The third argument is true only when the header does carry the password: with NoConnect
    // there is no CONNECT line to hold it.
    run.files = std::make_unique<SyncScriptFiles>(file_name_, Options.AppendMode,
                                                  Options.IncludePassword && !Options.NoConnect,
                                                  Options.CommitAfter, ScriptHeader());
    run.files->Open();
  }
  // These settings depend on which outputs exist, and they must be filled in before the writer is
  // built from them.
  run.literals.to_file = run.files != nullptr;
  run.literals.sync_online = run.online != nullptr;
  run.literals.blobs_as_hex = Options.BlobsAsHex;
  run.literals.include_old_values = Options.IncludeOldValues;
  run.literals.include_milliseconds = Options.IncludeMilliseconds;
  run.output = std::make_unique<SyncOutput>(Options, run.files.get(), run.online.get());
  run.writer = std::make_unique<SyncStatementWriter>(run.literals, run.files.get(), *run.master);
}

void TxQVSDataComparer::CompareJobs() {
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    TxQVSDataComparerJob& job = jobs_[i];
    if (job.Skipped) {
      continue;
    }
    // Noted before the comparison starts, so that a pair stopped by an error is still among those
    // handed to Finish.
    run_->compared.push_back(i);
    // False means that the pair never reached its merge, error_stop that an error ended the merge.
    // Either one ends the loop.
    if (!CompareJob(job, i) || run_->error_stop) {
      break;
    }
  }
  // Deletes wait for the tables that reference their rows; a run stopped by an error has not seen
  // them all, so its deletes never reach the target.
  if (run_->online && !run_->error_stop) {
    run_->online->SetAllPairsDone();
  }
}

// Reached on the normal way and after an exception from CompareJobs. The files are closed before
// the worker is finished, and kFilesClosed is sent even when the run has no files.
void TxQVSDataComparer::Finish() {
  ComparisonRun& run = *run_;
  current_job_ = nullptr;
  if (run.files) {
    // Pairs compared as 0, 1, 2 are handed over as 2, 1, 0. They were compared with referenced
    // tables first, so the reverse puts the referencing tables first, the order in which rows can
    // be deleted without breaking foreign keys.
    std::vector<std::size_t> last_first(run.compared.rbegin(), run.compared.rend());
    run.files->Finish(last_first);
    statistics_.ScriptFileSize = run.files->ScriptFileSize();
    statistics_.BlobFileSize = run.files->BlobFileSize();
    if (run.failed) {
      run.files->SetAside(run.failure);
      DoWarning(Replaced("The comparison failed: its script is kept as %s, unfinished.",
                         run.files->IncompleteName()));
    }
  }
  DoProgress(kFilesClosed);
  if (run.online) {
    run.online->Finish();
    // Read again after Finish, because the worker may have executed statements up to that point.
    statistics_.QueueCount = run.online->QueueCount();
    statistics_.QueueExecuted = run.online->Executed();
  }
}

void TxQVSDataComparer::HandleError(const std::exception& error) {
  run_->error_stop = true;
  // Both sides are closed whichever link broke, since the run starts no further pair.
  if (IsBrokenLink(error)) {
    run_->master->CloseByForce();
    run_->target->CloseByForce();
  }
  DoError(error);
}

// Only opening and merging the pair are guarded here. An error from the files, the output or the
// writer leaves through CompareJobs to Execute, which finishes the run and throws it on.
bool TxQVSDataComparer::CompareJob(TxQVSDataComparerJob& job, std::size_t index) {
  ComparisonRun& run = *run_;
  run.error_stop = false;
  current_job_ = &job;
  DoProgress(kJobStarted);
  std::unique_ptr<PairComparison> pair;
  try {
    // Built before any BeginPair call, so a pair that cannot be opened leaves nothing begun in the
    // files or the output.
    pair = std::make_unique<PairComparison>(
        Options, run, job, statistics_, [this] { DoProgress(kStep); },
        [this](std::string_view name) { return FormatName(name, false); });
  } catch (const std::exception& error) {
    HandleError(error);
    DoProgress(kJobFinished);
    return false;
  }
  if (run.files) {
    run.files->BeginPair(index);
  }
  // False for a pair with NoOnlineSync, which keeps the worker out of this pair alone.
  run.output->BeginPair(!job.NoOnlineSync);
  run.writer->BeginPair(pair->Columns(), FormatName(job.TargetTable, false));
  try {
    pair->Merge();
  } catch (const std::exception& error) {
    // There is no return here: what was produced before the error is flushed and the pair is
    // closed in the files, then error_stop ends the loop in CompareJobs.
    HandleError(error);
  }
  // Taken before the reset destroys the pair; EndPair needs to know whether there were any
  // statements.
  const std::int64_t produced = pair->Produced();
  pair.reset();
  run.output->FlushBlocks();
  if (run.files) {
    run.files->EndPair(produced > 0);
    statistics_.ScriptFileSize = run.files->ScriptFileSize();
    statistics_.BlobFileSize = run.files->BlobFileSize();
  }
  DoProgress(kJobFinished);
  return true;
}

}  // namespace qvs
