#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/reading/script_statement.h"
#include "scriptrunner/engine/state/script_output.h"
#include "scriptrunner/engine/state/session_settings.h"
#include "scriptrunner/engine/state/transaction_keeper.h"

namespace qvs {

class TpFIBScript;
class TQVSGlobalVars;

// The server's error code of a failure; 0 for one that did not come from the server.
int ErrorCodeOf(const std::exception& failure);
int SqlCodeOf(const std::exception& failure);

// What a statement routine works with: the statement and its text, the script's transaction, the
// statement's parameters, the OUTPUT target and the ends of the routine. SQL sent to the server
// needs nothing more; the directives that change the run itself (CONNECT, INPUT, SET, the {$IF}
// frames) reach the whole engine through Engine().
class StatementContext {
 public:
  StatementContext(TpFIBScript& engine, TScriptStatement& statement)
      : engine_(engine), statement_(statement) {}
  StatementContext(const StatementContext&) = delete;
  StatementContext& operator=(const StatementContext&) = delete;

  TScriptStatement& Statement() const { return statement_; }
  // The statement's text; clean drops the comments and adds one blank.
  std::string Text(bool clean) const;
  // The comment text of a COMMENT ON statement.
  std::string CommentText() const;
  const SessionSettings& Settings() const;
  // The head of the last INSERT (up to VALUES), which REINSERT goes on with.
  std::string& LastInsertHead();

  // The script's database (connected or not) and transaction, started when it was not.
  ScriptDatabase& Database() const;
  fb::Transaction& Transaction();
  void Begin();
  bool InTransaction() const;
  // The statement is work that a failure before the next commit undoes.
  void CountStatement();
  // Commits with the state file at this statement; without an active transaction nothing happens.
  void Commit(CommitNotice notice = CommitNotice::kAnnounce);
  // A commit in the middle of the statement: a resumed run starts it again and skips the data
  // lines done.
  void CommitInside(std::int64_t data_lines_done, std::string data_digest);
  void Rollback();
  // Rolls back what is still active and detaches: the connection is of no more use.
  void Disconnect();
  int StatementsSinceCommit() const;
  // The object text goes to the version history with the next commit.
  void QueueVersionHistory(const std::string& sql);
  // The commit of COMMIT, EXIT and AutoDDL with its error report; false when the error is fatal.
  bool CommitReported(const std::string& text);
  // The prepared INSERTs of the connection.
  InsertStatementCache& Inserts();

  // Whether the statement has :name parameters, and their values from SET PARAMFILE and SET
  // BLOBFILE (NULL for a name without one).
  bool HasParameters() const;
  void AssignParameters(fb::Statement& query);

  // The OUTPUT target, with the global variables its rows may name.
  OutputState& Output();
  TQVSGlobalVars* GlobalVars() const;

  // The ends of the routine: the outcome goes to OnAfterExecuteStatement; Fail reports the failure
  // through the error handling first, ReportFailure and Report without the event.
  void Finished(const std::string& text, bool succeeded);
  void Succeeded(const std::string& text) { Finished(text, true); }
  void Failed(const std::string& text) { Finished(text, false); }
  void Fail(const std::string& text, const std::exception& failure);
  void Fail(const std::string& text, const std::string& message);
  void ReportFailure(const std::string& text, const std::exception& failure);
  void Report(EScriptError& error, bool force = false);
  void Progress(const std::string& message);

  TpFIBScript& Engine() const { return engine_; }

 private:
  TpFIBScript& engine_;
  TScriptStatement& statement_;
};

}  // namespace qvs
