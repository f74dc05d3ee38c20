#pragma once

#include <string>
#include <string_view>

#include "fb/connection_params.h"

namespace common {

// The database role a program logs in through, by its code name ("app_vesk" -> "TORNEL_CASHDESK");
// empty for a name that is none of the four programs.
std::string ProgramRole(std::string_view app_code_name);

// How a workstation's program attaches: its login, its kind's role (a login granted another role
// gets none), the programs' character set, and over the network only wire encryption and the SRP
// logins (docs/shop-network.md).
fb::ConnectionParams WorkstationConnectionParams(const std::string& user, const std::string& password,
                                                 std::string_view app_code_name);

// What a workstation asks of the network connection, in firebird.conf's form.
inline constexpr const char* kWorkstationWireConfig = "WireCrypt = Required\nAuthClient = Srp256, Srp\n";

}  // namespace common
