#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/engine/messages.h"
#include "dbcomparer/options/compare_options.h"
#include "dbcomparer/script/update_statement.h"

namespace dbc {

// The statement terminator of every database type.
std::string GetStatementTerminator(TDatabaseType type);

// Holds an update script statement by statement and renders it as script text.
class TCustomSQLExec {
 public:
  explicit TCustomSQLExec(TDatabaseType type) : DatabaseType(type) {}
  virtual ~TCustomSQLExec() = default;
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

 private:
  std::unique_ptr<TStatement> CreateStatement();
};

// The Firebird executor.
class TIBSQLExec : public TCustomSQLExec {
 public:
  TIBSQLExec() : TCustomSQLExec(TDatabaseType::dbInterBase) {}
};

// The three lines of a caption block, framed to 80 columns.
std::string CaptionBlock(const std::string& caption);

}  // namespace dbc
