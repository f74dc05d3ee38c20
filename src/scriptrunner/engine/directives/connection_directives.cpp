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
#include "scriptrunner/engine/execution/statement_context.h"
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
bool Announce(StatementContext& context, const std::string& text, bool rolls_back_open_work) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  if (rolls_back_open_work && context.InTransaction()) {
    context.Progress("Rolling back work.");
  }
  statement.Text = text;
  if (engine.Events().OnBeforeExecuteStatement) {
    engine.Events().OnBeforeExecuteStatement(engine, statement);
  }
  statement.Text.clear();
  return !statement.Skip;
}

// Defined below, next to the routines they serve.
bool AskLogin(StatementContext& context, const std::string& text, const std::string& database_name,
              std::string& user, std::string& password, std::string& role);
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

void DoConnect(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  if (engine.Settings().use_current_connect) {
    return;
  }
  const std::string text = context.Text(true);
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

  if (!Announce(context, text, true)) {
    return;
  }
  context.Disconnect();
  context.Database().Params().clear();
  context.Database().SetClientLibrary(engine.Settings().client_library);
  if (name.empty()) {
    context.Fail(text, "Database name not defined!");
    return;
  }
  if (!AskLogin(context, text, name, user, password, role)) {
    return;
  }
  try {
    auto& params = context.Database().Params();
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
    context.Database().SetDatabaseName(name);
    OpenDatabase(engine);
  } catch (const std::exception& failure) {
    context.Fail(text, failure);
    return;
  }
  engine.Keeper().CheckVersionHistory();
  context.Succeeded(text);
}

namespace {

bool AskLogin(StatementContext& context, const std::string& text, const std::string& database_name,
              std::string& user, std::string& password, std::string& role) {
  TpFIBScript& engine = context.Engine();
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
  context.Fail(text, kCanceled);
  return false;
}

void OpenDatabase(TpFIBScript& engine) {
  engine.Database().SetConnectTimeout(engine.Settings().connect_timeout_seconds);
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

bool ConnectAfterCreate(StatementContext& context, std::optional<fb::Attachment> created);

}  // namespace

void DoCreateDatabase(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  const std::string text = context.Text(true);
  if (!Announce(context, text, !engine.Settings().use_current_connect) ||
      engine.Settings().use_current_connect) {
    return;
  }
  const std::size_t lead = CreateDatabaseLead(text);
  if (lead == std::string::npos) {
    context.Fail(text, "Incorrect CREATE DATABASE/SHEMA statement!");
    return;
  }
  context.Disconnect();
  context.Database().Params().clear();
  context.Database().SetClientLibrary(engine.Settings().client_library);
  std::optional<fb::Attachment> created;
  try {
    const CreateDatabaseLogin login = ReadCreateDatabaseLogin(text, lead);
    CreateDatabaseLogin without_charset = login;
    without_charset.charset.clear();
    created.emplace(context.Database().Create(base::Trim(text), engine.Settings().create_dialect, login.name,
                                              ConnectionParamsOf(ParamLines(without_charset))));
  } catch (const std::exception& failure) {
    context.Fail(text, failure);
    return;
  }
  context.Succeeded(text);
  if (!ConnectAfterCreate(context, std::move(created))) {
    RemoveCreatedDatabase(text);
    return;
  }
  try {
    context.Database().HoldGarbageCollection();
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
bool ConnectAfterCreate(StatementContext& context, std::optional<fb::Attachment> created) {
  TpFIBScript& engine = context.Engine();
  if (engine.Settings().use_current_connect) {
    return true;
  }
  const std::string text = context.Text(true);
  const std::size_t lead = CreateDatabaseLead(text);
  if (lead == std::string::npos) {
    return true;
  }
  CreateDatabaseLogin login = ReadCreateDatabaseLogin(text, lead);
  const std::vector<std::string> stated = ParamLines(login);
  std::string role;
  if (!AskLogin(context, text, login.name, login.user, login.password, role)) {
    return false;
  }
  context.Disconnect();
  context.Database().Params() = ParamLines(login);
  context.Database().SetClientLibrary(engine.Settings().client_library);
  context.Database().SetDatabaseName(login.name);
  try {
    if (created && login.charset.empty() && context.Database().Params() == stated &&
        context.Database().OpensWith(created->params())) {
      context.Database().Adopt(*std::exchange(created, std::nullopt));
      engine.DetectServerVersion();
    } else {
      created.reset();
      OpenDatabase(engine);
    }
  } catch (const std::exception& failure) {
    context.ReportFailure(text, failure);
    return false;
  }
  return true;
}

}  // namespace

bool ReplayCreateDatabase(TpFIBScript& engine, TScriptStatement& statement) {
  StatementContext context(engine, statement);
  return ConnectAfterCreate(context, std::nullopt);
}

void DoDropDatabase(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  const std::string text = base::Trim(context.Text(true));
  if (!context.Database().Connected()) {
    context.Fail(text, "Database is not connected");  // nothing was dropped
    return;
  }
  try {
    context.Rollback();
    engine.Keeper().ForgetTransaction();
    context.Database().Drop();
  } catch (const std::exception& failure) {
    context.Fail(text, failure);
    return;
  }
  context.Succeeded(text);
}

void DoReconnect(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  if (!context.Database().Connected()) {
    return;
  }
  std::string user;
  for (const auto& line : context.Database().Params()) {
    if (strncasecmp(line.c_str(), "user_name=", 10) == 0) {
      user = line.substr(10);
    }
  }
  statement.Extra = "User: " + user;
  // On the attachment a block lends, a second attachment would find what the block's one has
  // loaded (a procedure a view reads, say) in use and could not alter it: RECONNECT commits there.
  const bool borrowed = context.Database().IsBorrowed();
  if (!Announce(context, context.Text(true), !borrowed)) {
    return;
  }
  if (borrowed) {
    try {
      context.Commit();
    } catch (const std::exception& failure) {
      context.Fail("RECONNECT", failure);
      return;
    }
    context.Succeeded("RECONNECT");
    return;
  }
  try {
    if (engine.Settings().use_current_connect && engine.Settings().names_charset.empty()) {
      engine.Settings().names_charset = context.Database().Attachment().Charset();
    }
    context.Disconnect();
    UpdateDBParams(engine);
    OpenDatabase(engine);
  } catch (const std::exception& failure) {
    EScriptError error(&statement, {}, ErrorCodeOf(failure), "RECONNECT", failure.what());
    context.Report(error);
    context.Failed("RECONNECT");
    return;
  }
  context.Succeeded("RECONNECT");
  if (engine.Events().AfterReconnect) {
    engine.Events().AfterReconnect(engine);
  }
}

void DoCommit(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  static const std::regex syntax(R"([\x01-\x20]*COMMIT([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(context.Text(true), syntax)) {
    EScriptError error(&statement, {}, 0, base::Trim(context.Text(true)),
                       "Incorrect COMMIT (WORK) statement!");
    context.Report(error);
    if (error.Fatal) {
      return;
    }
  }
  // A commit without an active transaction succeeds too: its log line gets a result like any other.
  try {
    context.Commit();
  } catch (const std::exception& failure) {
    context.Fail("COMMIT", failure);
    return;
  }
  context.Succeeded("COMMIT");
}

void DoRollback(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  static const std::regex syntax(R"([\x01-\x20]*ROLLBACK([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(context.Text(true), syntax)) {
    EScriptError error(&statement, {}, 0, base::Trim(context.Text(true)),
                       "Incorrect ROLLBACK (WORK) statement!");
    context.Report(error);
    if (error.Fatal) {
      return;
    }
  }
  try {
    context.Rollback();
  } catch (const std::exception& failure) {
    context.Fail("ROLLBACK", failure);
    return;
  }
  context.Succeeded("ROLLBACK");
}

void DoExit(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  if (!context.CommitReported("EXIT")) {
    return;
  }
  context.Succeeded("EXIT");
  engine.Stop();
  if (!engine.Settings().use_current_connect && !(engine.Parent() != nullptr)) {
    context.Disconnect();
  }
}

void DoQuit(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  try {
    if (context.InTransaction()) {
      context.Rollback();
      context.Begin();
    }
  } catch (const std::exception& failure) {
    context.ReportFailure("QUIT", failure);
  }
  engine.Keeper().ResetStatementCount();
  engine.Stop();
  if (!engine.Settings().use_current_connect && !(engine.Parent() != nullptr)) {
    context.Disconnect();
  }
  context.Succeeded("QUIT");
}

}  // namespace qvs
