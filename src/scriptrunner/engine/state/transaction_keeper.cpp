// The engine's own transaction: started lazily, committed by COMMIT, EXIT, AutoDDL and the
// parameter switches, rolled back by ROLLBACK, failed DDL and aborts.
#include "scriptrunner/engine/state/transaction_keeper.h"

#include <algorithm>
#include <stdexcept>

#include "scriptrunner/engine/state/set_transaction.h"

namespace qvs {
namespace {

fb::TransactionParams ParamsOf(const std::string& pending) {
  return pending.empty() ? DefaultTransactionParams() : ParseTransactionParamList(pending);
}

}  // namespace

const fb::TransactionParams& DefaultTransactionParams() {
  static const fb::TransactionParams params{"read_committed", "rec_version", "nowait"};
  return params;
}

// The state owner is handed down, so a keeper nested at any depth points straight at the outermost
// one. That is a raw pointer: the outermost keeper must outlive this one.
void TransactionKeeper::ShareWith(TransactionKeeper& parent) {
  database_ = parent.database_;
  session_ = parent.session_;
  state_keeper_ = parent.state_keeper_ ? parent.state_keeper_ : &parent;
}

bool TransactionKeeper::SetDatabase(std::shared_ptr<ScriptDatabase> database) {
  if (database == database_ || !database) {
    return false;
  }
  // The rollback and the release of the prepared inserts and the transaction happen while
  // database_ still holds the old database; the history check needs the new one.
  RollbackWork();
  session_->inserts.Clear();
  session_->transaction.reset();
  database_ = std::move(database);
  CheckVersionHistory();
  return true;
}

void TransactionKeeper::CloseDatabase() noexcept {
  session_->inserts.Clear();
  session_->transaction.reset();  // rolls back what is still active
  statements_since_commit_ = 0;
  DropUncommittedHistory();
  // The connection is closed last, after the statements and the transaction that use it are gone.
  database_->Close();
}

fb::Transaction& TransactionKeeper::OwnTransaction() {
  fb::Attachment& attachment = database_->Attachment();
  // A transaction made under another generation belongs to an earlier connection and is replaced.
  // The new object gets the pending parameters at once, hence the cleared flag, but it is not
  // started here.
  if (!session_->transaction || session_->generation != database_->Generation()) {
    session_->transaction.reset();
    // Parameters set for the session outlive a reconnect.
    session_->transaction.emplace(attachment, ParamsOf(session_->pending_params));
    session_->params_pending = false;
    session_->generation = database_->Generation();
  }
  return *session_->transaction;
}

fb::Transaction& TransactionKeeper::Active() {
  StartTransactionIfNeeded();
  return *session_->transaction;
}

bool TransactionKeeper::InTransaction() const {
  return session_->transaction && session_->generation == database_->Generation() && database_->Connected() &&
         session_->transaction->IsActive();
}

void TransactionKeeper::SetTransactionParams(const std::string& text) {
  std::string params = text;
  std::replace(params.begin(), params.end(), ';', ',');
  ParseTransactionParamList(params);  // unknown words are refused here, not at the next start
  // Reached only when the parsing succeeded, so a bad text leaves the earlier parameters in force.
  // An empty text brings back the defaults through ParamsOf.
  session_->pending_params = std::move(params);
  session_->params_pending = true;
}

void TransactionKeeper::ApplyPendingTrParams() {
  if (!session_->params_pending || !database_->Connected()) {
    return;
  }
  fb::Transaction& transaction = OwnTransaction();
  // The flag is tested again because OwnTransaction may just have built the transaction with these
  // parameters and cleared it.
  if (session_->params_pending) {
    transaction.SetParams(ParamsOf(session_->pending_params));
    session_->params_pending = false;
  }
}

void TransactionKeeper::StartTransactionIfNeeded() {
  fb::Transaction& transaction = OwnTransaction();
  // An active transaction keeps the parameters it was started with; new ones wait here for the
  // next start.
  if (!transaction.IsActive()) {
    ApplyPendingTrParams();
    transaction.Start();
  }
}

void TransactionKeeper::CommitWork(const TScriptStatement& statement, CommitNotice notice) {
  // An EndPos of 149 makes a resumed run go on at 150, with no data lines to skip.
  Commit(notice, PointAt(statement.EndPos + 1, 0));
}

void TransactionKeeper::CommitInside(const TScriptStatement& statement, std::int64_t data_lines_done,
                                     std::string data_digest) {
  Commit(CommitNotice::kAnnounce, PointAt(statement.StartPos, data_lines_done, std::move(data_digest)));
}

void TransactionKeeper::EnterInput(const TScriptStatement& input, const std::string& path) {
  // Both lists grow and shrink together, one entry per open INPUT, so each LeaveInput needs an
  // EnterInput before it. The start position is kept because a resumed run enters the INPUT
  // statement again.
  session_->input_positions.push_back(input.StartPos);
  session_->input_files.emplace_back().SetFile(path);
}

void TransactionKeeper::LeaveInput() {
  session_->input_positions.pop_back();
  session_->input_files.pop_back();
}

// The commit and the state file write cannot be one step: the state file marks the commit as pending
// before it and as done after it, so that a run killed in between is known to be uncertain.
void TransactionKeeper::CommitInsideBlock(const TScriptStatement& block, const OutputMark& output_at_start) {
  // Two ways to go on are recorded: at_start repeats the block, after takes it as done. Commit
  // confirms the first and leaves the second pending, since neither fits a block committed in
  // part.
  const ResumePoint after = PointAt(block.EndPos + 1, 0);
  ResumePoint at_start = PointAt(block.StartPos, 0);
  at_start.output = output_at_start;
  Commit(CommitNotice::kSilent, at_start, after);
}

void TransactionKeeper::BlockCommitted(const TScriptStatement& block) {
  // With a transaction still open, some of the block's work is uncommitted, so the pending mark
  // stays until a later commit settles it.
  if (!InTransaction()) {
    WriteState(PointAt(block.EndPos + 1, 0), std::nullopt);
  }
}

void TransactionKeeper::Commit(CommitNotice notice, const ResumePoint& next,
                               const std::optional<ResumePoint>& still_pending) {
  if (!InTransaction()) {
    return;
  }
  const bool in_block = still_pending.has_value();
  const TransactionKeeper& owner = state_keeper_ ? *state_keeper_ : *this;
  const TScriptStateData& state = owner.state_file_.Data();
  // The last confirmed point, copied so that the state writes below cannot change it. The empty
  // first digest stands for the script itself and keeps positions and digests in step when those
  // of the INPUT scripts are appended.
  ResumePoint before{{state.FirstUncommitedPos}, state.DataLinesDone, {std::string()},
                     state.DataDigest,           state.Output,        state.Frames};
  before.positions.insert(before.positions.end(), state.InputPositions.begin(), state.InputPositions.end());
  before.digests.insert(before.digests.end(), state.InputDigests.begin(), state.InputDigests.end());
  // A commit whose outcome a resumed run can look up needs no -rbefore or -rafter.
  const std::string check = in_block ? std::string() : WriteCommitCheck();
  // For a plain commit that moves from position 100 to 150, the state holds 100 confirmed and 150
  // pending here, then 150 with nothing pending after the commit. An exception here leaves the
  // transaction uncommitted.
  WriteState(before, in_block ? still_pending : next, in_block, check);
  session_->transaction->Commit();
  database_->RenewGarbageHold();
  statements_since_commit_ = 0;
  for (auto& item : session_->history) {
    item.Committed = true;
  }
  ++session_->commits;
  if (owner.between_commit_and_state_) {
    owner.between_commit_and_state_(session_->commits);
  }
  try {
    WriteState(next, still_pending, in_block);
  } catch (const std::exception& failure) {
    // The wording keeps a caller from taking this for a failed commit. The history flush and the
    // announcement below are not reached then.
    throw std::runtime_error(std::string("The commit succeeded, but the state file was not updated: ") +
                             failure.what());
  }
  FlushVersionHistory();
  if (notice == CommitNotice::kAnnounce && engine_hooks_.after_commit) {
    engine_hooks_.after_commit();
  }
}

void TransactionKeeper::RollbackWork() {
  if (InTransaction()) {
    session_->transaction->Rollback();
  }
  // The count and the queued history are cleared even when no transaction was active.
  statements_since_commit_ = 0;
  DropUncommittedHistory();
}

}  // namespace qvs
