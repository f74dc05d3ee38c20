#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qvs {

// Protocol codes of a connection string.
inline constexpr int kProtocolTcp = 0;
inline constexpr int kProtocolNamedPipe = 1;
inline constexpr int kProtocolLocal = 3;
inline constexpr int kProtocolUnknown = 4;
inline constexpr int kProtocolXnet = 5;
inline constexpr int kProtocolInet = 8;
inline constexpr int kProtocolWnet = 9;
inline constexpr int kProtocolInet4 = 10;
inline constexpr int kProtocolInet6 = 11;

struct ConnectString {
  std::string server;
  std::string port;
  int flags = 0;
  int protocol = kProtocolUnknown;
  std::string path;
};

// server[/port]:path, \\server\path, a local path (a drive letter or an absolute path), or
// inet|inet4|inet6|wnet|xnet://[server[:port]/]path.
ConnectString ParseConnectString(std::string_view text);
// The server with its port: "/" for TCP and named pipes, ":" for the URL forms.
std::string ConnectStrServerName(std::string_view text);
std::string ConnectStrDatabasePath(std::string_view text);
// The protocol code as the services API numbers it.
int ConnectStrProtocol(std::string_view text);

// Raised when a name or value would break the line structure of a parameter list.
class ParameterLineError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Database parameter lines "name=value".
std::string MakeDBParam(std::string_view name, std::string_view value);
std::string MakeUserNameParam(std::string_view name, bool quote);
std::string MakePasswordParam(std::string_view password);
std::string MakeRoleNameParam(std::string_view role, bool quote);
std::string MakeCharsetParam(std::string_view charset);

}  // namespace qvs
