// The connection statements the engine carries out itself: CONNECT, CREATE DATABASE, DROP DATABASE,
// RECONNECT, COMMIT, ROLLBACK, EXIT and QUIT.
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/string_list.h"
#include "fb/error.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routines.h"
#include "scriptrunner/toolbox/connect_string.h"
#include "scriptrunner/toolbox/console_prompt.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;

// The first quoted literal at or after start, dequoted, and the position after it; empty when none.
std::string ExtractQuotedString(const std::string& text, std::size_t start, std::size_t& after) {
  const std::size_t quote_at = text.find_first_of("'\"", start);
  if (quote_at == std::string::npos) {
    after = text.size();
    return {};
  }
  after = quote_at;
  return base::ExtractQuotedStr(text, after, text[quote_at]);
}

// Length of the leading words matched by pattern (e.g. "CONNECT" + blanks), or 0.
std::size_t LeadLength(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  return std::regex_search(text, match, pattern, std::regex_constants::match_continuous)
             ? static_cast<std::size_t>(match.length(0))
             : 0;
}

int ErrorCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? static_cast<int>(error->GdsCode()) : 0;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// USER or ROLE with a literal in either quotes or a plain name, as isql takes them: a single-quoted
// one is dequoted, a double-quoted name keeps its quotes, a plain name stays as written.
std::string QuotedClause(const std::string& text, const char* word) {
  const std::regex pattern(std::string(R"([\x01-\x20]+)") + word +
                               R"([\x01-\x20]+("(?:[^"]|"")*"|'(?:[^']|'')*'|[A-Za-z][A-Za-z0-9_$]*))",
                           kIcase);
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) {
    return {};
  }
  const std::string literal = match[1].str();
  return literal.front() == '\'' ? DequotedStr(literal, '\'') : literal;
}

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
  return length == 0 ? std::string::npos : length;
}

constexpr const char* kCanceled = "Script execution canceled by user";

// A path, or a name without a server part ("host:path", "host/port:alias"), is a local file.
bool IsLocalDatabaseName(const std::string& name) {
  return name.front() == '/' || name.find(':') == std::string::npos;
}

// Announces a statement that reads its own text first. A change of connection rolls back the open
// work, and says so before the statement's line, as isql does. False when the host skips it.
bool Announce(TpFIBScript& engine, TScriptStatement& statement, const std::string& text,
              bool rolls_back_open_work) {
  if (rolls_back_open_work && engine.Keeper().InTransaction() && engine.Events().OnProgress) {
    engine.Events().OnProgress(engine, "Rolling back work.");
  }
  statement.Text = text;
  if (engine.Events().OnBeforeExecuteStatement) {
    engine.Events().OnBeforeExecuteStatement(engine, statement);
  }
  statement.Text.clear();
  return !statement.Skip;
}

// Defined below, next to the routines they serve.
bool AskLogin(TpFIBScript& engine, TScriptStatement& statement, const std::string& text,
              const std::string& database_name, std::string& user, std::string& password, std::string& role);
void OpenDatabase(TpFIBScript& engine);
void RemoveCreatedDatabase(const std::string& text);

// The connection flags of the SET directives as parameters of the next connection.
void UpdateDBParams(TpFIBScript& engine) {
  const SessionSettings& settings = engine.Settings();
  auto& params = engine.Database().Params();
  std::erase_if(params, [](const std::string& line) {
    return strncasecmp(line.c_str(), "lc_ctype=", 9) == 0 ||
           strncasecmp(line.c_str(), "isc_dpb_no_garbage_collect", 26) == 0 ||
           strncasecmp(line.c_str(), "isc_dpb_no_db_triggers", 22) == 0;
  });
  if (!settings.names_charset.empty()) {
    params.push_back(MakeCharsetParam(settings.names_charset));
  }
  if (settings.no_garbage_collect) {
    params.emplace_back("isc_dpb_no_garbage_collect");
  }
  if (settings.no_db_triggers) {
    params.emplace_back("isc_dpb_no_db_triggers");
  }
}

}  // namespace

void DoConnect(TpFIBScript& engine, TScriptStatement& statement) {
  if (engine.Settings().use_current_connect) {
    return;
  }
  const std::string text = engine.GetStatementText(true);
  // The clauses are read first so that the announcement can name the user and role.
  static const std::regex lead(R"([\x01-\x20]*CONNECT[\x01-\x20]+)", kIcase);
  std::size_t after = 0;
  const std::string name = ExtractQuotedString(text, LeadLength(text, lead), after);
  const std::string rest = text.substr(after);
  std::string user = QuotedClause(rest, "USER");
  if (!user.empty()) {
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

  if (!Announce(engine, statement, text, true)) {
    return;
  }
  engine.Keeper().CloseDatabase();
  engine.Database().Params().clear();
  engine.Database().SetClientLibrary(engine.Settings().client_library);
  if (name.empty()) {
    engine.Fail(statement, text, "Database name not defined!");
    return;
  }
  if (!AskLogin(engine, statement, text, name, user, password, role)) {
    return;
  }
  try {
    auto& params = engine.Database().Params();
    if (!user.empty()) {
      params.push_back(MakeUserNameParam(user, false));
    }
    if (!password.empty()) {
      params.push_back(MakePasswordParam(password));
    }
    if (!role.empty()) {
      params.push_back(MakeRoleNameParam(role, false));
      if (role.front() == '"') {
        params.push_back(MakeDBParam("SQL_DIALECT", "3"));
      }
    }
    UpdateDBParams(engine);
    engine.Database().SetDatabaseName(name);
    OpenDatabase(engine);
  } catch (const std::exception& failure) {
    engine.Fail(statement, text, failure);
    return;
  }
  engine.Keeper().CheckVersionHistory();
  engine.AfterExecute(statement, text, true);
}

namespace {

bool AskLogin(TpFIBScript& engine, TScriptStatement& statement, const std::string& text,
              const std::string& database_name, std::string& user, std::string& password, std::string& role) {
  if ((!user.empty() && !password.empty()) || !engine.Settings().login_prompt) {
    return true;
  }
  if (!engine.Hooks().login_dialog && !TerminalPrompt().IsTerminal()) {
    // Nobody to ask: the connection tries what was given (the embedded engine needs no password)
    // and a refusal comes as the engine's own error.
    return true;
  }
  const bool accepted = engine.Hooks().login_dialog
                            ? engine.Hooks().login_dialog(database_name, user, password, role)
                            : ExecuteLoginDialog(database_name, user, password, role);
  if (accepted) {
    return true;
  }
  engine.Fail(statement, text, kCanceled);
  return false;
}

void OpenDatabase(TpFIBScript& engine) {
  engine.Database().Open();
  engine.DetectServerVersion();
}

}  // namespace

namespace {

// The database a CREATE DATABASE statement names and whom it connects there as: its USER and
// PASSWORD clauses, else ISC_USER and ISC_PASSWORD, with its character set.
struct CreateDatabaseLogin {
  std::string name;
  std::string user;
  std::string password;
  std::string charset;
};

CreateDatabaseLogin ReadCreateDatabaseLogin(const std::string& text, std::size_t lead) {
  CreateDatabaseLogin login;
  std::size_t after = 0;
  login.name = ExtractQuotedString(text, lead, after);
  const std::string rest = text.substr(after);
  login.user = QuotedClause(rest, "USER");
  if (login.user.empty()) {
    login.user = EnvironmentValue("ISC_USER");
  }
  login.password = PasswordClause(rest);
  if (login.password.empty()) {
    login.password = EnvironmentValue("ISC_PASSWORD");
  }
  login.charset = CharsetClause(rest);
  return login;
}

std::vector<std::string> ParamLines(const CreateDatabaseLogin& login) {
  std::vector<std::string> lines;
  if (!login.user.empty()) {
    lines.push_back(MakeUserNameParam(login.user, false));
  }
  if (!login.password.empty()) {
    lines.push_back(MakePasswordParam(login.password));
  }
  if (!login.charset.empty()) {
    lines.push_back(MakeCharsetParam(login.charset));
  }
  return lines;
}

fb::ConnectionParams ConnectionParamsOf(const std::vector<std::string>& lines) {
  fb::ConnectionParams params;
  for (const auto& line : lines) {
    params.AddLine(line);
  }
  return params;
}

bool ConnectAfterCreate(TpFIBScript& engine, TScriptStatement& statement,
                        std::optional<fb::Attachment> created);

}  // namespace

void DoCreateDatabase(TpFIBScript& engine, TScriptStatement& statement) {
  const std::string text = engine.GetStatementText(true);
  if (!Announce(engine, statement, text, !engine.Settings().use_current_connect) ||
      engine.Settings().use_current_connect) {
    return;
  }
  const std::size_t lead = CreateDatabaseLead(text);
  if (lead == std::string::npos) {
    engine.Fail(statement, text, "Incorrect CREATE DATABASE/SHEMA statement!");
    return;
  }
  engine.Keeper().CloseDatabase();
  engine.Database().Params().clear();
  engine.Database().SetClientLibrary(engine.Settings().client_library);
  std::optional<fb::Attachment> created;
  try {
    const CreateDatabaseLogin login = ReadCreateDatabaseLogin(text, lead);
    CreateDatabaseLogin without_charset = login;
    without_charset.charset.clear();
    created.emplace(engine.Database().Create(base::Trim(text), engine.Settings().create_dialect, login.name,
                                             ConnectionParamsOf(ParamLines(without_charset))));
  } catch (const std::exception& failure) {
    engine.Fail(statement, text, failure);
    return;
  }
  engine.AfterExecute(statement, text, true);
  if (!ConnectAfterCreate(engine, statement, std::move(created))) {
    RemoveCreatedDatabase(text);
    return;
  }
  try {
    engine.Database().HoldGarbageCollection();
  } catch (const std::exception&) {
    // only a matter of speed: the run goes on with the collector working behind it
  }
}

namespace {

// A database this statement created but could not connect to is not left behind; only a local file
// can be removed here, a server keeps what it made.
void RemoveCreatedDatabase(const std::string& text) {
  std::size_t after = 0;
  const std::string name = ExtractQuotedString(text, CreateDatabaseLead(text), after);
  if (name.empty() || !IsLocalDatabaseName(name)) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

// Connects to the database a CREATE DATABASE statement names, with its user, password and character
// set. The attachment the statement made is kept when it is that connection (no character set, no
// other login given at the prompt): attaching again would have the engine close the new database
// and open it once more.
bool ConnectAfterCreate(TpFIBScript& engine, TScriptStatement& statement,
                        std::optional<fb::Attachment> created) {
  if (engine.Settings().use_current_connect) {
    return true;
  }
  const std::string text = engine.GetStatementText(true);
  const std::size_t lead = CreateDatabaseLead(text);
  if (lead == std::string::npos) {
    return true;
  }
  CreateDatabaseLogin login = ReadCreateDatabaseLogin(text, lead);
  const std::vector<std::string> stated = ParamLines(login);
  std::string role;
  if (!AskLogin(engine, statement, text, login.name, login.user, login.password, role)) {
    return false;
  }
  engine.Keeper().CloseDatabase();
  engine.Database().Params() = ParamLines(login);
  engine.Database().SetClientLibrary(engine.Settings().client_library);
  engine.Database().SetDatabaseName(login.name);
  try {
    if (created && login.charset.empty() && engine.Database().Params() == stated &&
        engine.Database().OpensWith(created->params())) {
      engine.Database().Adopt(*std::exchange(created, std::nullopt));
      engine.DetectServerVersion();
    } else {
      created.reset();
      OpenDatabase(engine);
    }
  } catch (const std::exception& failure) {
    engine.ReportFailure(statement, text, failure);
    return false;
  }
  return true;
}

}  // namespace

bool ReplayCreateDatabase(TpFIBScript& engine, TScriptStatement& statement) {
  return ConnectAfterCreate(engine, statement, std::nullopt);
}

void DoDropDatabase(TpFIBScript& engine, TScriptStatement& statement) {
  const std::string text = base::Trim(engine.GetStatementText(true));
  if (!engine.Database().Connected()) {
    engine.Fail(statement, text, "Database is not connected");  // nothing was dropped
    return;
  }
  try {
    engine.Keeper().RollbackWork();
    engine.Keeper().ForgetTransaction();
    engine.Database().Drop();
  } catch (const std::exception& failure) {
    engine.Fail(statement, text, failure);
    return;
  }
  engine.AfterExecute(statement, text, true);
}

void DoReconnect(TpFIBScript& engine, TScriptStatement& statement) {
  if (!engine.Database().Connected()) {
    return;
  }
  std::string user;
  for (const auto& line : engine.Database().Params()) {
    if (strncasecmp(line.c_str(), "user_name=", 10) == 0) {
      user = line.substr(10);
    }
  }
  statement.Extra = "User: " + user;
  // On the attachment a block lends, a second attachment would find what the block's one has
  // loaded (a procedure a view reads, say) in use and could not alter it: RECONNECT commits there.
  const bool borrowed = engine.Database().IsBorrowed();
  if (!Announce(engine, statement, engine.GetStatementText(true), !borrowed)) {
    return;
  }
  if (borrowed) {
    try {
      engine.Keeper().CommitWork(statement);
    } catch (const std::exception& failure) {
      engine.Fail(statement, "RECONNECT", failure);
      return;
    }
    engine.AfterExecute(statement, "RECONNECT", true);
    return;
  }
  try {
    if (engine.Settings().use_current_connect && engine.Settings().names_charset.empty()) {
      engine.Settings().names_charset = engine.Database().Attachment().Charset();
    }
    engine.Keeper().CloseDatabase();
    UpdateDBParams(engine);
    OpenDatabase(engine);
  } catch (const std::exception& failure) {
    EScriptError error(&statement, {}, ErrorCodeOf(failure), "RECONNECT", failure.what());
    engine.HandleError(error, false);
    engine.AfterExecute(statement, "RECONNECT", false);
    return;
  }
  engine.AfterExecute(statement, "RECONNECT", true);
  if (engine.Events().AfterReconnect) {
    engine.Events().AfterReconnect(engine);
  }
}

bool CommitReported(TpFIBScript& engine, TScriptStatement& statement, const std::string& text) {
  try {
    engine.Keeper().CommitWork(statement);
  } catch (const std::exception& failure) {
    EScriptError error(&statement, {}, ErrorCodeOf(failure), text, failure.what());
    engine.HandleError(error, false);
    engine.AfterExecute(statement, text, false);
    return !error.Fatal;
  }
  return true;
}

void DoCommit(TpFIBScript& engine, TScriptStatement& statement) {
  static const std::regex syntax(R"([\x01-\x20]*COMMIT([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(engine.GetStatementText(true), syntax)) {
    EScriptError error(&statement, {}, 0, base::Trim(engine.GetStatementText(true)),
                       "Incorrect COMMIT (WORK) statement!");
    engine.HandleError(error, false);
    if (error.Fatal) {
      return;
    }
  }
  // A commit without an active transaction succeeds too: its log line gets a result like any other.
  try {
    engine.Keeper().CommitWork(statement);
  } catch (const std::exception& failure) {
    engine.Fail(statement, "COMMIT", failure);
    return;
  }
  engine.AfterExecute(statement, "COMMIT", true);
}

void DoRollback(TpFIBScript& engine, TScriptStatement& statement) {
  static const std::regex syntax(R"([\x01-\x20]*ROLLBACK([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(engine.GetStatementText(true), syntax)) {
    EScriptError error(&statement, {}, 0, base::Trim(engine.GetStatementText(true)),
                       "Incorrect ROLLBACK (WORK) statement!");
    engine.HandleError(error, false);
    if (error.Fatal) {
      return;
    }
  }
  try {
    engine.Keeper().RollbackWork();
  } catch (const std::exception& failure) {
    engine.Fail(statement, "ROLLBACK", failure);
    return;
  }
  engine.AfterExecute(statement, "ROLLBACK", true);
}

void DoExit(TpFIBScript& engine, TScriptStatement& statement) {
  if (!CommitReported(engine, statement, "EXIT")) {
    return;
  }
  engine.AfterExecute(statement, "EXIT", true);
  engine.Stop();
  if (!engine.Settings().use_current_connect && !(engine.Parent() != nullptr)) {
    engine.Keeper().CloseDatabase();
  }
}

void DoQuit(TpFIBScript& engine, TScriptStatement& statement) {
  try {
    if (engine.Keeper().InTransaction()) {
      engine.Keeper().RollbackWork();
      engine.Keeper().StartTransactionIfNeeded();
    }
  } catch (const std::exception& failure) {
    engine.ReportFailure(statement, "QUIT", failure);
  }
  engine.Keeper().ResetStatementCount();
  engine.Stop();
  if (!engine.Settings().use_current_connect && !(engine.Parent() != nullptr)) {
    engine.Keeper().CloseDatabase();
  }
  engine.AfterExecute(statement, "QUIT", true);
}

}  // namespace qvs
