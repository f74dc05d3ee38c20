// The connection statements the engine carries out itself: CONNECT, CREATE DATABASE, DROP DATABASE,
// RECONNECT, COMMIT, ROLLBACK, EXIT, QUIT and the dialect for CREATE DATABASE.
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "base/string_list.h"
#include "fb/error.h"
#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/toolbox/connect_string.h"
#include "scriptrunner/toolbox/console_prompt.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

// Shared by the patterns below so that keywords match in upper, lower or mixed case.
constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;

// The first quoted literal at or after start, dequoted, and the position after it; empty when none.
std::string ExtractQuotedString(const std::string& text, std::size_t start, std::size_t& after) {
  // Whichever quote comes first opens the literal, and the same character is then passed on as the
  // one that closes it.
  const std::size_t quote_at = text.find_first_of("'\"", start);
  if (quote_at == std::string::npos) {
    // The end of the text, not npos, so that a caller's substr(after) yields an empty rest instead
    // of throwing.
    after = text.size();
    return {};
  }
  after = quote_at;
  return base::ExtractQuotedStr(text, after, text[quote_at]);
}

// Length of the leading words matched by pattern (e.g. "CONNECT" + blanks), or 0.
std::size_t LeadLength(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  // match_continuous ties the match to the first character, so a keyword further inside the text
  // does not count. With the CONNECT pattern, "CONNECT 'a.fdb'" gives 8: seven letters and one
  // blank.
  return std::regex_search(text, match, pattern, std::regex_constants::match_continuous)
             ? static_cast<std::size_t>(match.length(0))
             : 0;
}

int ErrorCodeOf(const std::exception& failure) {
  // Only a database error carries a code; for other exceptions the code is 0 and the message alone
  // tells what happened.
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? static_cast<int>(error->GdsCode()) : 0;
}

// An unset variable and an empty one look the same to the callers: no value was given.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// USER or ROLE with a literal in either quotes or a plain name, as isql takes them: a single-quoted
// one is dequoted, a double-quoted name keeps its quotes, a plain name stays as written.
std::string QuotedClause(const std::string& text, const char* word) {
  // The word needs a blank before it and after it, and a doubled quote inside a literal does not
  // end it. Callers pass only the text behind the database name, so a path that contains such a
  // word cannot match.
  const std::regex pattern(std::string(R"([\x01-\x20]+)") + word +
                               R"([\x01-\x20]+("(?:[^"]|"")*"|'(?:[^']|'')*'|[A-Za-z][A-Za-z0-9_$]*))",
                           kIcase);
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) {
    return {};
  }
  const std::string literal = match[1].str();
  // Each alternative of the pattern takes at least one character, so front() always has something
  // to read.
  return literal.front() == '\'' ? DequotedStr(literal, '\'') : literal;
}

// Takes a single-quoted literal only; with anything else the result is empty and the callers turn
// to ISC_PASSWORD.
std::string PasswordClause(const std::string& text) {
  static const std::regex pattern(R"([\x01-\x20]+PASSWORD[\x01-\x20]+('(?:[^']|'')*'))", kIcase);
  std::smatch match;
  return std::regex_search(text, match, pattern) ? DequotedStr(match[1].str(), '\'') : std::string();
}

std::string CharsetClause(const std::string& text) {
  static const std::regex pattern(
      R"(DEFAULT[\x01-\x20]+CHARACTER[\x01-\x20]+SET[\x01-\x20]+([A-Za-z0-9_$]+))", kIcase);
  std::smatch match;
  return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

// The part of CREATE DATABASE after "CREATE DATABASE" + blanks, or npos for another statement.
std::size_t CreateDatabaseLead(const std::string& text) {
  static const std::regex lead(R"([\x01-\x20]*CREATE[\x01-\x20]+(?:DATABASE|SCHEMA)[\x01-\x20]+)", kIcase);
  const std::size_t length = LeadLength(text, lead);
  // The pattern cannot match an empty stretch, so a length of 0 surely means that this is another
  // statement.
  return length == 0 ? std::string::npos : length;
}

constexpr const char* kCanceled = "Script execution canceled by user";

// A path, or a name without a server part ("host:path", "host/port:alias"), is a local file.
bool IsLocalDatabaseName(const std::string& name) {
  // The name must not be empty, as front() is read first. "/data/a:b.fdb" is local in spite of its
  // colon, "a.fdb" is local too, and "srv:/data/a.fdb" is not.
  return name.front() == '/' || name.find(':') == std::string::npos;
}

}  // namespace

// Reads the clauses, announces the statement, and only then replaces the connection: close, clear
// the parameters, ask for a missing login, open. When the engine works on the current connection,
// the statement does nothing at all.
void TpFIBScript::DoConnect(TScriptStatement& statement) {
  if (use_current_connect_) {
    return;
  }
  const std::string text = GetStatementText(true);
  // The clauses are read first so that the announcement can name the user and role.
  static const std::regex lead(R"([\x01-\x20]*CONNECT[\x01-\x20]+)", kIcase);
  std::size_t after = 0;
  const std::string name = ExtractQuotedString(text, LeadLength(text, lead), after);
  const std::string rest = text.substr(after);
  std::string user = QuotedClause(rest, "USER");
  if (!user.empty()) {
    // Only a user written in the statement is announced; one taken from ISC_USER is used for the
    // login but not shown here.
    statement.Extra = "User: " + user;
  } else {
    user = EnvironmentValue("ISC_USER");
  }
  std::string password = PasswordClause(rest);
  if (password.empty()) {
    password = EnvironmentValue("ISC_PASSWORD");
  }
  std::string role = QuotedClause(rest, "ROLE");
  if (!role.empty()) {
    statement.Extra += (statement.Extra.empty() ? "" : ", ") + std::string("Role: ") + role;
  }

  // The text is lent to the handler for the length of the call and cleared again right after it.
  statement.Text = text;
  if (events_.OnBeforeExecuteStatement) {
    events_.OnBeforeExecuteStatement(*this, statement);
  }
  statement.Text.clear();
  // Decided before CloseDatabase, so a skipped CONNECT leaves the existing connection as it was.
  if (statement.Skip) {
    return;
  }
  CloseDatabase();
  // Without this, the user, password or role of the previous connection would stay in the list
  // beside the new ones.
  Database().Params().clear();
  Database().SetClientLibrary(client_library_);
  if (name.empty()) {
    Fail(statement, text, "Database name not defined!");
    return;
  }
  if (!AskLogin(statement, text, name, user, password, role)) {
    return;
  }
  try {
    auto& params = Database().Params();
    if (!user.empty()) {
      params.push_back(MakeUserNameParam(user, false));
    }
    if (!password.empty()) {
      params.push_back(MakePasswordParam(password));
    }
    if (!role.empty()) {
      params.push_back(MakeRoleNameParam(role, false));
      // A double-quoted name is an identifier only in dialect 3; in dialect 1 double quotes
      // enclose a string.
      if (role.front() == '"') {
        params.push_back(MakeDBParam("SQL_DIALECT", "3"));
      }
    }
    UpdateDBParams();
    Database().SetDatabaseName(name);
    OpenDatabase();
  } catch (const std::exception& failure) {
    Fail(statement, text, failure);
    return;
  }
  CheckVersionHistory();
  AfterExecute(statement, text, true);
}

// Lets the user complete a login. The user, password and role are changed in place; false means
// that the refusal has been reported already, so the callers just return.
bool TpFIBScript::AskLogin(TScriptStatement& statement, const std::string& text,
                           const std::string& database_name, std::string& user, std::string& password,
                           std::string& role) {
  // Asks only when the prompt is enabled and the user or the password is missing; a missing role
  // alone is no reason to ask.
  if ((!user.empty() && !password.empty()) || !login_prompt_) {
    return true;
  }
  if (!login_dialog_ && !TerminalPrompt().IsTerminal()) {
    // Nobody to ask: the connection tries what was given (the embedded engine needs no password)
    // and a refusal comes as the engine's own error.
    return true;
  }
  const bool accepted = login_dialog_ ? login_dialog_(database_name, user, password, role)
                                      : ExecuteLoginDialog(database_name, user, password, role);
  if (accepted) {
    return true;
  }
  Fail(statement, text, kCanceled);
  return false;
}

// The version can be asked only over an open connection, hence the order. An exception passes
// through to the caller, which reports it with its own statement.
void TpFIBScript::OpenDatabase() {
  Database().Open();
  DetectServerVersion();
}

void TpFIBScript::DoCreateDatabase(TScriptStatement& statement) {
  if (use_current_connect_) {
    return;
  }
  const std::string text = GetStatementText(true);
  // Checked before anything is closed, so a malformed statement does not cost the script its
  // current connection.
  if (CreateDatabaseLead(text) == std::string::npos) {
    Fail(statement, text, "Incorrect CREATE DATABASE/SHEMA statement!");
    return;
  }
  CloseDatabase();
  Database().Params().clear();
  Database().SetClientLibrary(client_library_);
  try {
    // The whole statement goes to the server, so clauses that the patterns above do not read still
    // take effect. The dialect is the one last stored by DoSetSqlDialect.
    Database().Create(Trim(text), create_dialect_);
  } catch (const std::exception& failure) {
    Fail(statement, text, failure);
    return;
  }
  // The creation is reported as done before the connection is tried; a failure to connect is then
  // reported on its own by ReplayCreateDatabase.
  AfterExecute(statement, text, true);
  if (!ReplayCreateDatabase(statement)) {
    RemoveCreatedDatabase(text);
  }
}

// A database this statement created but could not connect to is not left behind; only a local file
// can be removed here, a server keeps what it made.
void TpFIBScript::RemoveCreatedDatabase(const std::string& text) {
  // The lead cannot be npos here, as DoCreateDatabase has checked the same text.
  std::size_t after = 0;
  const std::string name = ExtractQuotedString(text, CreateDatabaseLead(text), after);
  if (name.empty() || !IsLocalDatabaseName(name)) {
    return;
  }
  // The error_code overload does not throw, so a file that cannot be removed does not hide the
  // connection failure reported before.
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

// Connects to the database a CREATE DATABASE statement names, with its user, password and character
// set: after creating it, and in a resumed run that skips the statement.
bool TpFIBScript::ReplayCreateDatabase(TScriptStatement& statement) {
  // True means that nothing failed, also when there was nothing to do; false would make
  // DoCreateDatabase remove the database file.
  if (use_current_connect_) {
    return true;
  }
  const std::string text = GetStatementText(true);
  const std::size_t lead = CreateDatabaseLead(text);
  if (lead == std::string::npos) {
    return true;
  }
  std::size_t after = 0;
  const std::string name = ExtractQuotedString(text, lead, after);
  const std::string rest = text.substr(after);
  std::string user = QuotedClause(rest, "USER");
  if (user.empty()) {
    user = EnvironmentValue("ISC_USER");
  }
  std::string password = PasswordClause(rest);
  if (password.empty()) {
    password = EnvironmentValue("ISC_PASSWORD");
  }
  std::string role;
  if (!AskLogin(statement, text, name, user, password, role)) {
    return false;
  }
  const std::string charset = CharsetClause(rest);
  // Starts from a clean parameter list, since the connection is built from this statement's
  // clauses and the login alone, not from what an earlier CONNECT left.
  CloseDatabase();
  Database().Params().clear();
  Database().SetClientLibrary(client_library_);
  try {
    auto& params = Database().Params();
    if (!user.empty()) {
      params.push_back(MakeUserNameParam(user, false));
    }
    if (!password.empty()) {
      params.push_back(MakePasswordParam(password));
    }
    if (!charset.empty()) {
      params.push_back(MakeCharsetParam(charset));
    }
    Database().SetDatabaseName(name);
    OpenDatabase();
  } catch (const std::exception& failure) {
    ReportFailure(statement, text, failure);
    return false;
  }
  return true;
}

void TpFIBScript::DoDropDatabase(TScriptStatement& statement) {
  const std::string text = Trim(GetStatementText(true));
  if (!Database().Connected()) {
    Fail(statement, text, "Database is not connected");  // nothing was dropped
    return;
  }
  try {
    // Rollback and drop share one try block: when the rollback throws, the database is not dropped
    // and the failure is reported.
    RollbackWork();
    keeper_.ForgetTransaction();
    Database().Drop();
  } catch (const std::exception& failure) {
    Fail(statement, text, failure);
    return;
  }
  AfterExecute(statement, text, true);
}

void TpFIBScript::DoReconnect(TScriptStatement& statement) {
  // Without a connection the statement ends here, with no announcement and no error.
  if (!Database().Connected()) {
    return;
  }
  std::string user;
  for (const auto& line : Database().Params()) {
    // The 10 is the length of "user_name=", both for the comparison and for cutting it off:
    // "user_name=bob" gives "bob". If several lines match, the last one counts.
    if (strncasecmp(line.c_str(), "user_name=", 10) == 0) {
      user = line.substr(10);
    }
  }
  statement.Extra = "User: " + user;
  statement.Text = GetStatementText(true);
  if (events_.OnBeforeExecuteStatement) {
    events_.OnBeforeExecuteStatement(*this, statement);
  }
  statement.Text.clear();
  if (statement.Skip) {
    return;
  }
  try {
    // The character set has to be asked before CloseDatabase, because the attachment that knows it
    // goes away there. One that is already stored is kept.
    if (use_current_connect_ && names_charset_.empty()) {
      names_charset_ = Database().Attachment().Charset();
    }
    CloseDatabase();
    UpdateDBParams();
    OpenDatabase();
  } catch (const std::exception& failure) {
    EScriptError error(&statement, {}, ErrorCodeOf(failure), "RECONNECT", failure.what());
    HandleError(error, false);
    AfterExecute(statement, "RECONNECT", false);
    return;
  }
  AfterExecute(statement, "RECONNECT", true);
  // Called only after a successful reconnect, when the new connection can be used.
  if (events_.AfterReconnect) {
    events_.AfterReconnect(*this);
  }
}

// Commits and reports a failure itself. False comes back only for a fatal error; after one that is
// not fatal the caller carries on.
bool TpFIBScript::CommitReported(TScriptStatement& statement, const std::string& text) {
  try {
    CommitWork(statement);
  } catch (const std::exception& failure) {
    EScriptError error(&statement, {}, ErrorCodeOf(failure), text, failure.what());
    HandleError(error, false);
    AfterExecute(statement, text, false);
    return !error.Fatal;
  }
  return true;
}

void TpFIBScript::DoCommit(TScriptStatement& statement) {
  static const std::regex syntax(R"([\x01-\x20]*COMMIT([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(GetStatementText(true), syntax)) {
    EScriptError error(&statement, {}, 0, Trim(GetStatementText(true)), "Incorrect COMMIT (WORK) statement!");
    HandleError(error, false);
    // Fatal is read after HandleError has seen the error. If it is not fatal, the commit below
    // still takes place in spite of the wrong syntax, e.g. for "COMMIT NOW".
    if (error.Fatal) {
      return;
    }
  }
  // Without an active transaction there is nothing to report; the log line ends with the next one.
  const bool active = InTransaction();
  try {
    CommitWork(statement);
  } catch (const std::exception& failure) {
    Fail(statement, "COMMIT", failure);
    return;
  }
  // Uses the state from before the commit, as the transaction is over by now.
  if (active) {
    AfterExecute(statement, "COMMIT", true);
  }
}

void TpFIBScript::DoRollback(TScriptStatement& statement) {
  static const std::regex syntax(R"([\x01-\x20]*ROLLBACK([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(GetStatementText(true), syntax)) {
    EScriptError error(&statement, {}, 0, Trim(GetStatementText(true)),
                       "Incorrect ROLLBACK (WORK) statement!");
    HandleError(error, false);
    if (error.Fatal) {
      return;
    }
  }
  // Must be read before RollbackWork ends the transaction; it decides below whether there was
  // anything to report.
  const bool active = InTransaction();
  try {
    RollbackWork();
  } catch (const std::exception& failure) {
    Fail(statement, "ROLLBACK", failure);
    return;
  }
  if (active) {
    AfterExecute(statement, "ROLLBACK", true);
  }
}

// Commits, whereas QUIT rolls back. A fatal commit error returns before Stop and leaves the
// connection open.
void TpFIBScript::DoExit(TScriptStatement& statement) {
  if (!CommitReported(statement, "EXIT")) {
    return;
  }
  AfterExecute(statement, "EXIT", true);
  Stop();
  // A nested engine, or one working on the current connection, leaves the database open.
  if (!use_current_connect_ && !nested_) {
    CloseDatabase();
  }
}

void TpFIBScript::DoQuit(TScriptStatement& statement) {
  try {
    if (InTransaction()) {
      RollbackWork();
      StartTransactionIfNeeded();
    }
  } catch (const std::exception& failure) {
    // A failed rollback is only reported: QUIT still stops the script and closes the database
    // below.
    ReportFailure(statement, "QUIT", failure);
  }
  keeper_.ResetStatementCount();
  Stop();
  if (!use_current_connect_ && !nested_) {
    CloseDatabase();
  }
  AfterExecute(statement, "QUIT", true);
}

// Stores the dialect for a later CREATE DATABASE; a connection already open is not touched here.
// The word DIALECT may be left out, so "SET SQL 3" works like "SET SQL DIALECT 3".
void TpFIBScript::DoSetSqlDialect(TScriptStatement& statement) {
  static const std::regex syntax(R"(SET[\x01-\x20]+SQL[\x01-\x20]+(?:DIALECT[\x01-\x20]+)?([13]))", kIcase);
  std::smatch match;
  const std::string text = Trim(GetStatementText(true));
  if (std::regex_match(text, match, syntax)) {
    // The pattern captures nothing but 1 or 3, so whatever is not "1" is 3.
    create_dialect_ = match[1].str() == "1" ? 1 : 3;
  }
  AfterExecute(statement, text, true);
}

}  // namespace qvs
