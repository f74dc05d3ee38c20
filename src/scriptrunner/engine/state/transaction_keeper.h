#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fb/transaction.h"
#include "scriptrunner/engine/reading/script_statement.h"
#include "scriptrunner/engine/state/script_database.h"
#include "scriptrunner/engine/state/script_session.h"
#include "scriptrunner/engine/state/script_state.h"

namespace qvs {

// Parameters of the engine's transactions when the script set none.
const fb::TransactionParams& DefaultTransactionParams();

// Whether a commit is announced through the AfterCommit event. The script's own commits are;
// the commit that a change of transaction parameters forces is housekeeping and is not.
enum class CommitNotice { kAnnounce, kSilent };

// The engine's own transaction on the script's database and what every commit brings with it: the
// state file that lets a broken run resume, and the version history of object texts. Nested INPUT
// engines share the database and the session (and so the transaction) with their parent.
class TransactionKeeper {
 public:
  TransactionKeeper() = default;
  TransactionKeeper(const TransactionKeeper&) = delete;
  TransactionKeeper& operator=(const TransactionKeeper&) = delete;

  // Uses the database and session of another keeper (an INPUT script's engine); the state file is
  // the outermost keeper's.
  void ShareWith(TransactionKeeper& parent);
  ScriptDatabase& Database() const { return *database_; }
  // Rolls back on the old database and switches to another one; false when it is the same.
  bool SetDatabase(std::shared_ptr<ScriptDatabase> database);
  // Rolls back what is still active and detaches.
  void CloseDatabase() noexcept;
  // Ends the transaction object, e.g. before the database itself is dropped.
  void ForgetTransaction() { session_->transaction.reset(); }
  // The prepared INSERTs of the session's connection.
  InsertStatementCache& Inserts() { return session_->inserts; }

  // What the engine hands its keeper: the commits to announce and how far its output is written.
  struct EngineHooks {
    std::function<void()> after_commit;        // after every announced commit
    std::function<OutputMark()> output_probe;  // how far the open output is written, asked at each commit
  };
  void SetEngineHooks(EngineHooks hooks) { engine_hooks_ = std::move(hooks); }
  // Called after each commit of the run, with its number, before the state file records it: a test
  // stands in there for a run that ends in that window. The outermost keeper's is called.
  void SetBetweenCommitAndState(std::function<void(int commits)> hook) {
    between_commit_and_state_ = std::move(hook);
  }
  // An OUTPUT file opened, at the sizes it has; recorded until the next commit.
  void NoteOutputOpened(const OutputMark& mark);
  // The sizes a file had when the broken run opened it after its last commit, once; none when it
  // did not.
  std::optional<OutputMark> TakeOpenedBeforeBreak(const std::string& file);
  // How far the open output is written now, with the digest of what it holds when a state file is
  // kept; empty without an output.
  OutputMark CurrentOutput() const {
    return engine_hooks_.output_probe ? engine_hooks_.output_probe() : OutputMark{};
  }
  // Whether commits are written to a state file (the outermost engine's).
  bool KeepsState() const { return !Owner().state_file_.Name().empty(); }
  // The client library written to the state file when the database has none of its own.
  void SetClientLibrary(std::string name) { client_library_ = std::move(name); }

  // The transaction on the current attachment (created on first use), started or not.
  fb::Transaction& OwnTransaction();
  // The transaction, started when it was not.
  fb::Transaction& Active();
  bool InTransaction() const;
  void StartTransactionIfNeeded();
  // Transaction parameters for the next start; "," and ";" separate them. Unknown words throw.
  void SetTransactionParams(const std::string& text);
  const std::string& PendingTransactionParams() const { return session_->pending_params; }
  void ApplyPendingTrParams();

  // Commits an active transaction, writes the state file with the statement's position and the
  // version history, and announces it unless silent. Without an active transaction nothing happens.
  void CommitWork(const TScriptStatement& statement, CommitNotice notice = CommitNotice::kAnnounce);
  // A commit in the middle of a statement (INSERTEX every so many rows): a resumed run starts that
  // statement again and skips the data lines done.
  void CommitInside(const TScriptStatement& statement, std::int64_t data_lines_done, std::string data_digest);
  // A COMMIT that EXECUTE QVSBLOCK `block` runs on the script's transaction: all before the block is
  // committed, the block only in part, and until the next commit the state file says so.
  // `output_at_start` is how far the output was written when the block began: run again from its
  // start, the block writes from there.
  void CommitInsideBlock(const TScriptStatement& block, const OutputMark& output_at_start);
  // The block that committed inside itself has ended with nothing left open: it is done.
  void BlockCommitted(const TScriptStatement& block);

  // The INPUT statements open around the statements being run, outermost first; the state file
  // positions go through them.
  void EnterInput(const TScriptStatement& input, const std::string& path);
  void LeaveInput();
  // The {$IF...} decisions of the script that starts running, for the commits while it runs.
  void PushFrameDecisions(std::function<std::string()> decisions) {
    session_->frame_decisions.push_back(std::move(decisions));
  }
  void PopFrameDecisions() { session_->frame_decisions.pop_back(); }
  // Rolls back an active transaction; the history queued since the last commit goes with it.
  void RollbackWork();

  // Work done since the last commit, which a failure or an abort may lose.
  int StatementsSinceCommit() const { return statements_since_commit_; }
  void CountStatement() { ++statements_since_commit_; }
  void ResetStatementCount() { statements_since_commit_ = 0; }

  // The state file: written after every commit, read before a run to resume it (its name, the
  // script whose positions it holds, loading, the resume point and the pending commit).
  ScriptStateFile& StateFile() { return state_file_; }
  const ScriptStateFile& StateFile() const { return state_file_; }
  // Rethrows write failures.
  void WriteStateFile(const TScriptStatement* statement);
  // Whether the pending commit of a loaded state file went through, as the connected database
  // tells by its check row; none when it cannot tell.
  std::optional<bool> PendingCommitDone();

  // Version history of object texts in QVS$VERSION_HISTORY.
  void CheckVersionHistory();
  void QueueVersionHistory(const TScriptStatement& statement, const std::string& sql);
  void FlushVersionHistory();

 private:
  // After the commit the state file holds `next`, and `still_pending` when the commit leaves a
  // statement half done.
  void Commit(CommitNotice notice, const ResumePoint& next,
              const std::optional<ResumePoint>& still_pending = std::nullopt);
  // The resume point of a commit at position, through the open INPUT statements.
  ResumePoint PointAt(std::int64_t position, std::int64_t data_lines_done, std::string data_digest = {});
  void WriteState(const ResumePoint& confirmed, const std::optional<ResumePoint>& pending,
                  bool pending_in_block = false, const std::string& pending_check = {});
  const TransactionKeeper& Owner() const { return state_keeper_ ? *state_keeper_ : *this; }
  void AddVersionHistory(const TVersionHistoryItem& item);
  // Writes the check row of the commit about to be made into its own transaction; returns its name,
  // empty when the database has no history table or the row cannot be written.
  std::string WriteCommitCheck();
  void DropUncommittedHistory();

  std::shared_ptr<ScriptDatabase> database_ = std::make_shared<ScriptDatabase>();
  std::shared_ptr<ScriptSession> session_ = std::make_shared<ScriptSession>();
  std::function<void(int)> between_commit_and_state_;
  EngineHooks engine_hooks_;
  std::string client_library_;
  int statements_since_commit_ = 0;
  TransactionKeeper* state_keeper_ = nullptr;  // the outermost keeper of an INPUT chain; null: this one
  ScriptStateFile state_file_;
};

}  // namespace qvs
