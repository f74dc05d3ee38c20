// The connection statements the engine carries out itself: CONNECT, CREATE DATABASE, DROP DATABASE,
// COMMIT, ROLLBACK and the dialect for CREATE DATABASE.
#include <cstdlib>
#include <regex>

#include "base/string_list.h"
#include "scriptrunner/engine/pfib_script.h"
#include "scriptrunner/toolbox/connect_string.h"
#include "scriptrunner/toolbox/sql_text.h"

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

// USER or ROLE with a literal in either quotes: a single-quoted one is dequoted, a double-quoted
// name keeps its quotes.
std::string QuotedClause(const std::string& text, const char* word) {
  const std::regex pattern(
      std::string(R"([\x01-\x20]+)") + word + R"([\x01-\x20]+("(?:[^"]|"")*"|'(?:[^']|'')*'))", kIcase);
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

}  // namespace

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
    statement.Extra = "User: " + user;
  } else {
    user = EnvironmentValue("ISC_USER");
  }
  std::string password = PasswordClause(rest);
  if (password.empty()) {
    password = EnvironmentValue("ISC_PASSWORD");
  }
  const std::string role = QuotedClause(rest, "ROLE");
  if (!role.empty()) {
    statement.Extra += (statement.Extra.empty() ? "" : ", ") + std::string("Role: ") + role;
  }

  statement.Text = text;
  if (events_.OnBeforeExecuteStatement) {
    events_.OnBeforeExecuteStatement(*this, statement);
  }
  statement.Text.clear();
  if (statement.Skip) {
    return;
  }
  CloseDatabase();
  database_->Params().clear();
  database_->SetClientLibrary(client_library_);
  if (name.empty()) {
    EScriptError error(&statement, {}, 0, text, "Database name not defined!");
    HandleError(error, false);
    AfterExecute(statement, text, false);
    return;
  }
  try {
    auto& params = database_->Params();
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
    database_->SetDatabaseName(name);
    database_->Open();
  } catch (const std::exception& failure) {
    ReportFailure(statement, text, failure);
    AfterExecute(statement, text, false);
    return;
  }
  AfterExecute(statement, text, true);
}

void TpFIBScript::DoCreateDatabase(TScriptStatement& statement) {
  if (use_current_connect_) {
    return;
  }
  const std::string text = GetStatementText(true);
  static const std::regex lead(R"([\x01-\x20]*CREATE[\x01-\x20]+(?:DATABASE|SCHEMA)[\x01-\x20]+)", kIcase);
  const std::size_t lead_length = LeadLength(text, lead);
  if (lead_length == 0) {
    EScriptError error(&statement, {}, 0, text, "Incorrect CREATE DATABASE/SHEMA statement!");
    HandleError(error, false);
    AfterExecute(statement, text, false);
    return;
  }
  std::size_t after = 0;
  const std::string name = ExtractQuotedString(text, lead_length, after);
  CloseDatabase();
  database_->Params().clear();
  database_->SetClientLibrary(client_library_);
  try {
    database_->Create(Trim(text), create_dialect_);
  } catch (const std::exception& failure) {
    ReportFailure(statement, text, failure);
    AfterExecute(statement, text, false);
    return;
  }
  AfterExecute(statement, text, true);

  const std::string rest = text.substr(after);
  std::string user = QuotedClause(rest, "USER");
  if (user.empty()) {
    user = EnvironmentValue("ISC_USER");
  }
  std::string password = PasswordClause(rest);
  if (password.empty()) {
    password = EnvironmentValue("ISC_PASSWORD");
  }
  const std::string charset = CharsetClause(rest);
  try {
    auto& params = database_->Params();
    if (!user.empty()) {
      params.push_back(MakeUserNameParam(user, false));
    }
    if (!password.empty()) {
      params.push_back(MakePasswordParam(password));
    }
    if (!charset.empty()) {
      params.push_back(MakeCharsetParam(charset));
    }
    database_->SetDatabaseName(name);
    database_->Open();
  } catch (const std::exception& failure) {
    ReportFailure(statement, text, failure);
  }
}

void TpFIBScript::DoDropDatabase(TScriptStatement& statement) {
  const std::string text = Trim(GetStatementText(true));
  if (!database_->Connected()) {
    AfterExecute(statement, text, true);
    return;
  }
  try {
    if (InTransaction()) {
      transaction_->Rollback();
    }
    transaction_.reset();
    statements_since_commit_ = 0;
    database_->Drop();
  } catch (const std::exception& failure) {
    ReportFailure(statement, text, failure);
    AfterExecute(statement, text, false);
    return;
  }
  AfterExecute(statement, text, true);
}

void TpFIBScript::DoCommit(TScriptStatement& statement) {
  static const std::regex syntax(R"([\x01-\x20]*COMMIT([\x01-\x20]+WORK)?[\x01-\x20]*)", kIcase);
  if (!std::regex_match(GetStatementText(true), syntax)) {
    EScriptError error(&statement, {}, 0, Trim(GetStatementText(true)), "Incorrect COMMIT (WORK) statement!");
    HandleError(error, false);
    if (error.Fatal) {
      return;
    }
  }
  try {
    CommitWork(statement);
  } catch (const std::exception& failure) {
    ReportFailure(statement, "COMMIT", failure);
    AfterExecute(statement, "COMMIT", false);
    return;
  }
  // Also without an active transaction: there was nothing to lose, and the line gets its ending.
  AfterExecute(statement, "COMMIT", true);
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
  try {
    if (InTransaction()) {
      transaction_->Rollback();
    }
    statements_since_commit_ = 0;
  } catch (const std::exception& failure) {
    ReportFailure(statement, "ROLLBACK", failure);
    AfterExecute(statement, "ROLLBACK", false);
    return;
  }
  AfterExecute(statement, "ROLLBACK", true);
}

void TpFIBScript::DoSetSqlDialect(TScriptStatement& statement) {
  static const std::regex syntax(R"(SET[\x01-\x20]+SQL[\x01-\x20]+(?:DIALECT[\x01-\x20]+)?([13]))", kIcase);
  std::smatch match;
  const std::string text = Trim(GetStatementText(true));
  if (std::regex_match(text, match, syntax)) {
    create_dialect_ = match[1].str() == "1" ? 1 : 3;
  }
  AfterExecute(statement, text, true);
}

}  // namespace qvs
