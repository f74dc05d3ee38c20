/*
 * Maps a program's code name to its database role and puts together the connection parameters that
 * a workstation attaches with. The role lookup feeds the parameters, and an unknown program still
 * gets a usable set, just without a role.
 */
#include "common/core/program/workstation_login.h"

namespace common {

std::string ProgramRole(std::string_view app_code_name) {
  // The comparison is exact and case-sensitive, so "APP_TARVO" would fall through to the empty
  // result.
  if (app_code_name == "app_tarvo") {
    return "TORNEL_BACKOFFICE";
  }
  if (app_code_name == "app_vesk") {
    return "TORNEL_CASHDESK";
  }
  if (app_code_name == "app_dravik") {
    return "TORNEL_BAR";
  }
  if (app_code_name == "app_service") {
    return "TORNEL_REPAIR";
  }
  return {};
}

fb::ConnectionParams WorkstationConnectionParams(const std::string& user, const std::string& password,
                                                 std::string_view app_code_name) {
  fb::ConnectionParams params;
  params.SetUserName(user);
  params.SetPassword(password);
  if (const std::string role = ProgramRole(app_code_name); !role.empty()) {
    params.SetRole(role);
  }
  params.SetCharset("WIN1251");
  params.SetSqlDialect(3);
  // Only the network's client reads these; the embedded engine asks no login and sends nothing.
  params.Set("config", kWorkstationWireConfig);
  return params;
}

}  // namespace common
