/*
 * Prepares the settings of a template's databases and opens the connection a report reads through.
 * AutoFillDatabases copies in the caller's settings, the two functions after it check what a
 * template sets for itself, and SetLogin replaces the login lines. ReportDatabase uses the result:
 * it attaches on the first call of Connect or Transaction, asking for a login if wanted, and
 * starts one transaction that later calls share. A check of the template's own settings belongs
 * before the auto-fill, because the filled-in names would count as its own.
 */
#include "report/database_component.h"

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "fb/transaction.h"
#include "report/report_value.h"

namespace report {
namespace {

// The parameter name of a name=value line as the client layer reads it: lower case, no prefix.
std::string ParamName(const std::string& line) {
  // For a line without '=' find gives npos, and substr then takes the whole line as the name. '
  // ISC_DPB_User_Name=ann' comes out as 'user_name'.
  std::string name = base::AsciiLower(base::Trim(line.substr(0, line.find('='))));
  if (name.starts_with("isc_dpb_")) {
    name.erase(0, 8);
  }
  return name;
}

void SetParamLine(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  // `name` must come in the form ParamName returns, lower case and without prefix, or the old line
  // is not found. Every line of that name goes, so one is left after the push.
  std::erase_if(lines, [&](const std::string& line) { return ParamName(line) == name; });
  lines.push_back(name + "=" + value);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

}  // namespace

void AutoFillDatabases(Template& report_template, const ConnectionSettings& settings) {
  for (DatabaseComponent& database : report_template.databases) {
    if (!database.auto_fill_params || database.connected) {
      continue;
    }
    database.database_name = settings.database_name;
    database.client_library = settings.client_library;
    database.sql_dialect = settings.sql_dialect > 0 ? settings.sql_dialect : 3;
    database.params = settings.params;
  }
}

std::vector<OwnConnectionAttribute> OwnConnectionAttributes(const Template& report_template) {
  std::vector<OwnConnectionAttribute> found;
  for (const DatabaseComponent& database : report_template.databases) {
    if (!base::Trim(database.client_library).empty()) {
      found.push_back({database.name, "client-library"});
    }
    if (!base::Trim(database.database_name).empty()) {
      found.push_back({database.name, "database-name"});
    }
    if (database.login_prompt) {
      found.push_back({database.name, "login-prompt"});
    }
  }
  return found;
}

void RefuseOwnConnections(const Template& report_template) {
  const std::vector<OwnConnectionAttribute> found = OwnConnectionAttributes(report_template);
  if (!found.empty()) {
    // The refusal names one attribute: the first found, in the order of the databases and, within
    // one, library, name, login.
    throw ReportError("database '" + found.front().database +
                      "': a template stored in the database may not set " + found.front().attribute);
  }
}

void SetLogin(DatabaseComponent& database, const std::string& user, const std::string& password) {
  // Only these two lines change: the character set and role of the other lines still hold.
  SetParamLine(database.params, "user_name", user);
  SetParamLine(database.params, "password", password);
}

ReportDatabase::ReportDatabase(const DatabaseComponent& settings, const LoginHandler& login)
    : settings_(settings), login_(login) {}

ReportDatabase::~ReportDatabase() {
  // The transaction was made from the attachment, so it goes before the attachment is closed.
  transaction_.reset();
  if (attachment_) {
    attachment_->Close();
  }
}

void ReportDatabase::Connect() {
  if (attachment_) {
    return;
  }
  const std::string where = "database '" + settings_.name + "'";
  if (base::Trim(settings_.database_name).empty()) {
    throw ReportError(where + " has no database-name");
  }
  // The login goes into a copy, so a password typed by the user does not reach the template's
  // settings.
  DatabaseComponent effective = settings_;
  if (settings_.login_prompt && login_) {
    const auto user_line =
        std::find_if(effective.params.begin(), effective.params.end(),
                     [](const std::string& line) { return ParamName(line) == "user_name"; });
    std::string user = user_line == effective.params.end()
                           ? std::string()
                           : base::Trim(user_line->substr(user_line->find('=') + 1));
    std::string password;
    if (!login_(settings_.database_name, user, password)) {
      throw ReportError("the login to " + where + " was cancelled");
    }
    SetLogin(effective, user, password);
  }
  fb::ConnectionParams params = fb::ConnectionParams::FromLines(JoinLines(effective.params));
  params.SetSqlDialect(settings_.sql_dialect);
  attachment_ = std::make_unique<fb::Attachment>(
      fb::Attachment::Attach(settings_.database_name, params, settings_.client_library));
  transaction_ =
      std::make_unique<fb::Transaction>(*attachment_, fb::TransactionParams{"read", "concurrency"});
}

fb::Transaction& ReportDatabase::Transaction() {
  Connect();
  return *transaction_;
}

}  // namespace report
