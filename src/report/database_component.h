#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/template.h"

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace report {

// The settings of the caller's own connection that databases with auto-fill-params take over.
struct ConnectionSettings {
  std::string database_name;
  std::string client_library;
  int sql_dialect = 3;              // 0 or less counts as 3
  std::vector<std::string> params;  // name=value lines; empty when the connection is not attached
};

// Gives every database of the template that fills its settings from the caller and does not connect
// by itself the caller's database, client library, dialect and connection parameters.
void AutoFillDatabases(Template& report_template, const ConnectionSettings& settings);

// What a template's database sets that would choose code or a connection of its own: the client
// library loaded for it, a database of its own, a login asked for.
struct OwnConnectionAttribute {
  std::string database;
  std::string attribute;  // "client-library", "database-name" or "login-prompt"
};
std::vector<OwnConnectionAttribute> OwnConnectionAttributes(const Template& report_template);

// Refuses, naming the attribute, a template read from the shop's database that sets any of them:
// whoever may store a template must not choose what the program that prints it loads, connects to or
// asks its user for.
void RefuseOwnConnections(const Template& report_template);

// Sets the user name and password lines of a database's parameters, keeping the other lines.
void SetLogin(DatabaseComponent& database, const std::string& user, const std::string& password);

// Asked for the user name and password of a database whose template wants a login; false when the
// user cancels. `user` comes preset from the parameters.
using LoginHandler =
    std::function<bool(const std::string& database, std::string& user, std::string& password)>;

// A template database while a report is prepared: attached on first use with one read-only snapshot
// transaction, so that both passes of a report see the same rows; detached when it goes.
class ReportDatabase {
 public:
  ReportDatabase(const DatabaseComponent& settings, const LoginHandler& login);
  ReportDatabase(const ReportDatabase&) = delete;
  ReportDatabase& operator=(const ReportDatabase&) = delete;
  ~ReportDatabase();

  const DatabaseComponent& settings() const { return settings_; }
  bool Connected() const { return attachment_ != nullptr; }
  void Connect();
  // Connects first when needed.
  fb::Transaction& Transaction();

 private:
  const DatabaseComponent& settings_;
  const LoginHandler& login_;
  std::unique_ptr<fb::Attachment> attachment_;
  std::unique_ptr<fb::Transaction> transaction_;
};

}  // namespace report
