// The Firebird executor: loading a script into statements, CONNECT texts and descriptions.
#include <fstream>
#include <sstream>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/db_object.h"
#include "dbcomparer/options/reserved_words.h"
#include "dbcomparer/parser/body_parser.h"
#include "dbcomparer/script/sql_exec.h"

namespace dbc {
namespace {

// Reads an SQL string literal at `at` (an apostrophe); moves past it. Doubled apostrophes stand
// for one.
bool ReadLiteral(const std::string& text, std::size_t& at, std::string& value) {
  // Cleared first, so a failed read never leaves the value of an earlier one.
  value.clear();
  if (at >= text.size() || text[at] != '\'') {
    return false;
  }
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\'') {
      // For 'O''Neil' the second apostrophe is followed by a third, so one goes into the value and
      // both are passed, giving O'Neil.
      if (at + 1 < text.size() && text[at + 1] == '\'') {
        value += '\'';
        ++at;
        continue;
      }
      // Stepping behind the closing apostrophe matters to ParseConnectStatement: its next search
      // would otherwise take this one for the start of another literal.
      ++at;
      return true;
    }
    value += text[at];
  }
  return false;
}

// The COMMENT ON form of each object type of a description statement.
const char* CommentForm(std::uint8_t type) {
  switch (type) {
    case 1:
      return "TABLE";
    case 2:
      return "PROCEDURE";
    case 3:
      return "TRIGGER";
    case 4:
      return "EXTERNAL FUNCTION";
    case 5:
      return "EXCEPTION";
    case 6:
      return "INDEX";
    case 7:
      return "DOMAIN";
    case 8:
      return "VIEW";
    case 9:
      return "SEQUENCE";
    case 11:
      return "COLUMN";
    case 12:
      return "PARAMETER";
    case 13:
      return "DATABASE";
    case 21:
      return "ROLE";
    case 25:
      return "PACKAGE";
    case 28:
      return "FUNCTION";
    default:
      // No form for this type: UpdateDescription reports it and sends nothing.
      return nullptr;
  }
}

}  // namespace

// Takes the string literals behind CONNECT by position alone: the first is the database, then
// user, password and role. The keywords between them are not looked at, so CONNECT 'a.fdb' USER
// 'U' PASSWORD 'P' fills three fields and leaves the role empty.
void TIBSQLExec::ParseConnectStatement(const std::string& text) {
  ConnectionOptions.DatabaseName.clear();
  ConnectionOptions.UserName.clear();
  ConnectionOptions.Password.clear();
  ConnectionOptions.RoleName.clear();
  // The upper-case copy serves the search only; the values are read from the original text and
  // keep their case.
  const std::string upper = base::AsciiUpper(text);
  const std::size_t connect = upper.find("CONNECT");
  if (connect == std::string::npos) {
    return;
  }
  std::size_t at = text.find('\'', connect);
  std::string* const fields[] = {&ConnectionOptions.DatabaseName, &ConnectionOptions.UserName,
                                 &ConnectionOptions.Password, &ConnectionOptions.RoleName};
  for (std::string* field : fields) {
    // The first literal that is absent or not closed ends the reading; the fields after it stay
    // empty.
    if (at == std::string::npos || !ReadLiteral(text, at, *field)) {
      return;
    }
    at = text.find('\'', at);
  }
}

void TIBSQLExec::LoadScript(const std::string& file_name) {
  std::string text;
  if (OnLoadScript) {
    // Set before the text is loaded, because LoadScriptText hands the name to the parser and
    // ExecBlobFile later looks for a bare blob file name beside it.
    ScriptFileName = file_name;
    OnLoadScript(file_name, text);
    LoadScriptText(text);
    return;
  }
  // A file that cannot be opened leaves no script name behind, while the statements of an earlier
  // load stay in the list.
  ScriptFileName.clear();
  // Binary mode hands the parser the line breaks exactly as the file has them.
  std::ifstream file(file_name, std::ios::binary);
  if (!file) {
    DoErrorMessage("File not found: " + file_name);
    return;
  }
  std::ostringstream content;
  content << file.rdbuf();
  ScriptFileName = file_name;
  LoadScriptText(content.str());
}

void TIBSQLExec::LoadScriptText(const std::string& text) {
  Statements.clear();
  MsgManager.Clear();
  // Otherwise the SET NAMES of the script before would still decide the character set in
  // OpenInNames.
  names_charset_.clear();
  TObjs objects;
  TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = IBServerOptions.SQLServerVersion;
  parser.OnErrorMessage = [this](const std::string& message) { DoErrorMessage(message); };
  parser.OnLogNextLine = OnLogNextLine;
  parser.ScriptName = ScriptFileName;
  parser.OnAddStatement = [this](const TParsedStatement& parsed) {
    // A null result means an empty text or a refusal by OnStatementAdd. That handler runs inside
    // AddStatement, so it sees the statement before its description and script line are filled in.
    if (TStatement* statement = AddStatement(parsed.Text, parsed.Kind, parsed.ObjName, parsed.ObjType,
                                             parsed.Action, parsed.ParentName, {})) {
      statement->Description = parsed.Description;
      statement->ScriptLine = parsed.Line;
    }
  };
  DoLogNextLine("Loading script...");
  parser.ParseScript(text, &objects);
  // Replaces the connection options as a whole with the parser's, which were not given the old
  // ones. Values a caller wants to impose have to be set after the load.
  ConnectionOptions = parser.ConnectionOptions;
  IBServerOptions.SQLDialect = parser.ServerOptions.SQLDialect;
  IBServerOptions.SetDBCharSet(parser.ServerOptions.DBCharSet());
  // Copied directly rather than through DoErrorMessage, which has no place for file, line and
  // column; this copying does not raise ErrorCount.
  for (const TMsgData& message : parser.Messages.Messages()) {
    MsgManager.AddFileMessage(message.Text, message.FileName, message.Column, message.Line, message.MsgType);
  }
  DoLogNextLine("Script loaded.");
}

bool TIBSQLExec::ExecuteByKind(TStatement& statement) {
  // SET NAMES sends nothing to the server. It only records the character set, which takes effect
  // when OpenInNames next opens the connection; one already open goes on as it is.
  if (statement.Kind == TStatementKind::SetNames) {
    Current = &statement;
    IBServerOptions.SetDBCharSet(statement.ObjName);
    names_charset_ = base::AsciiUpper(statement.ObjName);
    return true;
  }
  if (statement.Kind == TStatementKind::Statement && IsDescribe(statement)) {
    return RunDescribe(statement);
  }
  return TCustomSQLExec::ExecuteByKind(statement);
}

// The comparer writes DESCRIBE as a plain statement; the server knows no such statement, so it runs
// as the description it states.
bool TIBSQLExec::IsDescribe(const TStatement& statement) {
  // The blank belongs to the match, so a longer word that merely begins with DESCRIBE is not
  // taken.
  return base::AsciiUpper(base::Trim(statement.Text()).substr(0, 9)) == "DESCRIBE ";
}

// Parses the statement's text again with a parser of its own, copies the object and description it
// finds into the statement, and lets UpdateDescription build the COMMENT ON from them.
bool TIBSQLExec::RunDescribe(TStatement& statement) {
  Current = &statement;
  TIbParser parser;
  bool parsed = false;
  // The parser's own messages are dropped; a failure is reported once below, with the statement's
  // script line.
  parser.OnErrorMessage = [](const std::string&) {};
  parser.OnAddStatement = [&](const TParsedStatement& description) {
    if (description.Kind == TStatementKind::Description) {
      statement.ObjType = description.ObjType;
      statement.ObjName = description.ObjName;
      statement.ParentName = description.ParentName;
      statement.Description = description.Description;
      parsed = true;
    }
  };
  parser.ParseScript(statement.Text(), nullptr);
  if (!parsed || parser.Messages.HasErrors()) {
    ReportStatementError(statement, "Cannot read the description statement: " + base::Trim(statement.Text()));
    return false;
  }
  // The base ExecuteByKind is bypassed on this path, so the connection and the query are prepared
  // here in the same way.
  if (!DBCConnection->GetConnected()) {
    CopyOptionsToConnection();
    OpenInNames();
  }
  if (query_ == nullptr && DBCConnection->GetConnected()) {
    query_ = DBCConnection->CreateQuery();
  }
  return ExecDescription(statement);
}

bool TIBSQLExec::ExecuteStatement(TStatement* statement) {
  using enum TStatementKind;
  // Kinds that do not work on database objects or rows, such as CONNECT, SET NAMES or a comment,
  // count as done without opening a connection. A null statement passes on to the base method,
  // which also returns true.
  if (statement != nullptr && statement->Kind != Statement && statement->Kind != Procedure &&
      statement->Kind != Trigger && statement->Kind != Package && statement->Kind != Description &&
      statement->Kind != Insert && statement->Kind != Update && statement->Kind != Delete) {
    return true;
  }
  return TCustomSQLExec::ExecuteStatement(statement);
}

// Descriptions as COMMENT ON, which every server since Firebird 2 takes; the system tables
// themselves only before Firebird 3.
bool TIBSQLExec::UpdateDescription(TStatement& statement) {
  // A COMMENT ON runs as written: rebuilt from its parts it would lose a routine's package and
  // whether a parameter is a function's.
  if (base::AsciiUpper(base::Trim(statement.Text()).substr(0, 8)) == "COMMENT ") {
    return ExecSQL(statement);
  }
  const char* form = CommentForm(statement.ObjType);
  if (form == nullptr) {
    ReportStatementError(statement, "No description statement for object type " +
                                        std::to_string(statement.ObjType) + " of " + statement.ObjName);
    return false;
  }
  const int dialect = DBCConnection->EngineOptions.SQLDialect;
  const TIBSQLServerVersionType version = TIBSQLServerVersionType::st_Firebird_30;
  const auto name = [&](const std::string& text) { return FormatIdentifier(text, dialect, version); };
  std::string sql = std::string("COMMENT ON ") + form;
  // Columns and parameters are named through their parent: type 11 with parent T and name F gives
  // COMMENT ON COLUMN T.F. Type 13, the database, takes no name at all.
  if (statement.ObjType == 11 || statement.ObjType == 12) {
    sql += " " + name(statement.ParentName) + "." + name(statement.ObjName);
  } else if (statement.ObjType != 13) {
    sql += " " + name(statement.ObjName);
  }
  sql += " IS " + (statement.Description.empty() ? std::string("NULL") : SqlLiteral(statement.Description));
  // ExecSQL runs a temporary statement, so the original keeps its own text. The script line goes
  // in for error messages, and the outcome must be copied back or Execute would run the
  // description again next time.
  TStatement comment(this);
  comment.Lines = {sql};
  comment.ScriptLine = statement.ScriptLine;
  const bool ok = ExecSQL(comment);
  statement.Executed = comment.Executed;
  statement.ErrorText = comment.ErrorText;
  return ok;
}

void TIBSQLExec::Connect() {
  if (DBCConnection == nullptr) {
    DoErrorMessage("TIBSQLExec: Connection property not assigned.");
    return;
  }
  try {
    // Closed first, so the options copied next apply to a fresh connection. Failures end as
    // messages; there is no result to check.
    DBCConnection->SetConnected(false);
    CopyOptionsToConnection();
    OpenInNames();
    DoLogNextLine("Connect: \"" + ConnectionOptions.DatabaseName + "\"");
  } catch (const std::exception& error) {
    DoErrorMessage(error.what());
  }
}

void TIBSQLExec::Disconnect() {
  if (DBCConnection == nullptr || !DBCConnection->GetConnected()) {
    return;
  }
  try {
    // Names the database from the connection's own options, since the executor's may have changed
    // after it was opened.
    DoLogNextLine("Disconnect: \"" + DBCConnection->ConnectionOptions.DatabaseName + "\"");
    DBCConnection->SetConnected(false);
  } catch (const std::exception& error) {
    DoErrorMessage(error.what());
  }
}

}  // namespace dbc
