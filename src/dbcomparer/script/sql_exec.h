#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/engine/messages.h"
#include "dbcomparer/options/compare_options.h"
#include "dbcomparer/parser/update_statement.h"
#include "fb/value.h"

namespace dbc {

class TDBCCustomConnection;
class TDBCQuery;

// The statement terminator of every database type.
std::string GetStatementTerminator(TDatabaseType type);

// Holds an update script statement by statement and renders it as script text.
class TCustomSQLExec {
 public:
  explicit TCustomSQLExec(TDatabaseType type);
  virtual ~TCustomSQLExec();
  TCustomSQLExec(const TCustomSQLExec&) = delete;
  TCustomSQLExec& operator=(const TCustomSQLExec&) = delete;

  std::vector<std::unique_ptr<TStatement>> Statements;
  std::string ScriptFileName;
  int ErrorCount = 0;
  TDatabaseType DatabaseType;
  bool ShowFullLog = false;
  TMsgManager MsgManager;
  TConnectionOptions ConnectionOptions;
  TIBSQLExecOptions IBServerOptions;

  std::function<void(const std::string&)> OnLogNextLine;
  std::function<void(int value, int max_value)> OnProgressUpdate;
  std::function<void(const std::string&)> OnErrorMessage;
  std::function<std::unique_ptr<TStatement>()> OnStatementCreate;
  // Returns false to refuse the statement.
  std::function<bool(TStatement&)> OnStatementAdd;

  void DoLogNextLine(const std::string& text);
  void DoErrorMessage(const std::string& text);

  // Appends a statement; nullptr when the text is empty (except for comments) or it was refused.
  TStatement* AddStatement(const std::string& text, TStatementKind kind, const std::string& obj_name = {},
                           std::uint8_t obj_type = 0, std::uint8_t action = 0,
                           const std::string& parent_name = {}, const std::string& terminator = {});
  TStatement* AddComment(const std::string& text);
  TStatement* AddCommentOnce(const std::string& text, bool& done);
  TStatement* AddCaption(const std::string& caption);
  TStatement* AddCaptionOnce(const std::string& caption, bool& done);
  TStatement* AddCommit();
  TStatement* AddCommitIf(bool flag) { return flag ? AddCommit() : nullptr; }
  // RECONNECT, or a CONNECT statement when the options say so.
  void AddReconnect();
  virtual void Clear();
  void DeleteStatement(int index);

  // Appends the script to lines (never clears them); with record_positions every statement learns
  // the index of its first line.
  void GetScript(std::vector<std::string>& lines, bool record_positions);

  // ---- running the statements against a database ----
  TDBCCustomConnection* DBCConnection = nullptr;  // not owned
  bool BreakOnError = false;
  TStatement* Current = nullptr;
  std::function<void(int index)> OnBeforeStatementExecute;
  std::function<void(int index)> OnAfterStatementExecute;
  // The value of a parameter that is no reference into the blob file; NULL without a handler.
  std::function<fb::Value(const std::string& name)> OnGetParamValue;
  // Supplies a script's text instead of the file.
  std::function<void(const std::string& file_name, std::string& text)> OnLoadScript;

  // Runs every statement not yet executed, each DDL statement in a transaction of its own. False
  // when any statement failed or anything was reported; every failure counts in ErrorCount.
  bool Execute();
  // Runs one statement at once, on a connection opened for it when it was closed.
  virtual bool ExecuteStatement(TStatement* statement);

 protected:
  virtual bool ExecuteByKind(TStatement& statement);
  bool ExecSQL(TStatement& statement);
  bool ExecDML(TStatement& statement);
  bool ExecConnect(TStatement& statement);
  bool ExecReconnect();
  bool ExecCreateDatabase();
  bool ExecDescription(TStatement& statement);
  bool ExecBlobFile(TStatement& statement);
  virtual bool UpdateDescription(TStatement& statement) { return ExecSQL(statement); }
  virtual void ParseConnectStatement(const std::string& /*text*/) {}
  void CopyOptionsToConnection();
  // Opens the connection unless it is open (was_open says which); false, reported, without one.
  bool OpenConnection(bool& was_open);
  // Opens the connection, in the character set SET NAMES asked for.
  void OpenInNames();

  std::string names_charset_;  // of the last SET NAMES run
  void ReportStatementError(const TStatement& statement, const std::string& message);

  std::unique_ptr<TDBCQuery> query_;

 private:
  std::unique_ptr<TStatement> CreateStatement();
  // Binds the query's parameters: references into the blob file, else OnGetParamValue. False when
  // a referenced blob could not be read.
  bool LoadBlobParams(TDBCQuery& query, const TStatement& statement);
  bool RunInSavepoint(TStatement& statement);

  std::ifstream blob_file_;
};

// The Firebird executor.
class TIBSQLExec : public TCustomSQLExec {
 public:
  TIBSQLExec() : TCustomSQLExec(TDatabaseType::dbInterBase) {}

  bool ExecuteStatement(TStatement* statement) override;

  // Fills the statement list from a script: the file (or OnLoadScript's text), or the text itself.
  // Statements remember their lines; CONNECT, SET NAMES and SET SQL DIALECT set the options.
  void LoadScript(const std::string& file_name);
  void LoadScriptText(const std::string& text);

  // Opens and closes the connection with the executor's options.
  void Connect();
  void Disconnect();

  // Database, user, password and role of a CONNECT statement.
  void ParseConnectStatement(const std::string& text) override;

 protected:
  bool ExecuteByKind(TStatement& statement) override;
  bool UpdateDescription(TStatement& statement) override;

 private:
  static bool IsDescribe(const TStatement& statement);
  bool RunDescribe(TStatement& statement);
};

// The three lines of a caption block, framed to 80 columns.
std::string CaptionBlock(const std::string& caption);

}  // namespace dbc
