/*
 * Splits a database connection string into server, port, protocol and path, and builds the
 * name=value lines of a parameter list. ParseConnectString tries the forms in a fixed order: URL,
 * double backslash, local path, then server:path; the first that fits decides. The ConnectStr
 * functions parse the text afresh on each call and return one part of it. The Make functions go
 * through MakeLine, which throws ParameterLineError rather than let a value spill into a second
 * line.
 */
#include "scriptrunner/toolbox/connect_string.h"

#include <cctype>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

struct UrlPrefix {
  std::string_view name;
  int protocol;
};
constexpr UrlPrefix kUrlPrefixes[] = {{"INET", kProtocolInet},
                                      {"INET4", kProtocolInet4},
                                      {"INET6", kProtocolInet6},
                                      {"WNET", kProtocolWnet},
                                      {"XNET", kProtocolXnet}};
constexpr int kUrlFlags = 15;

bool ParseUrl(std::string_view text, ConnectString& result) {
  const std::size_t marker = text.find("://");
  if (marker == std::string_view::npos || marker == 0) {
    return false;
  }
  for (const char c : text.substr(0, marker)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  const std::string prefix = base::Utf8UpperCase(text.substr(0, marker));
  const std::string_view rest = text.substr(marker + 3);
  for (const UrlPrefix& known : kUrlPrefixes) {
    if (prefix != known.name) {
      continue;
    }
    result.protocol = known.protocol;
    result.flags = kUrlFlags;
    const std::size_t slash = rest.find('/');
    // XNET takes no host, so its slashes belong to the path. Without a slash the rest is all path
    // and the server stays empty.
    if (known.protocol == kProtocolXnet || slash == std::string_view::npos) {
      result.path = std::string(rest);
      return true;
    }
    const std::string_view host = rest.substr(0, slash);
    const std::size_t colon = host.find(':');
    result.server = std::string(host.substr(0, colon));
    if (colon != std::string_view::npos) {
      result.port = std::string(host.substr(colon + 1));
    }
    result.path = std::string(rest.substr(slash + 1));
    return true;
  }
  return true;  // an unknown prefix keeps the unknown protocol
}

// The explicit length 3 keeps the NUL in the search set; a view built from the bare literal would
// end before it.
void CheckParameterText(std::string_view text) {
  // A line break would start a parameter of its own.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw ParameterLineError("a parameter value must not contain line breaks or NUL characters");
  }
}

std::string MakeLine(std::string_view name, std::string_view value) {
  CheckParameterText(name);
  CheckParameterText(value);
  return std::string(name) + "=" + std::string(value);
}

}  // namespace

ConnectString ParseConnectString(std::string_view text) {
  ConnectString result;
  if (text.empty()) {
    return result;
  }
  if (ParseUrl(text, result)) {
    return result;
  }
  // \\srv\share\emp.fdb gives server srv and path share\emp.fdb. Without a third backslash the
  // result keeps its defaults, the unknown protocol and empty fields.
  if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
    const std::size_t backslash = text.find('\\', 2);
    if (backslash != std::string_view::npos) {
      result.protocol = kProtocolNamedPipe;
      result.server = std::string(text.substr(2, backslash - 2));
      result.path = std::string(text.substr(backslash + 1));
    }
    return result;
  }
  const std::size_t colon = text.find(':');
  // A drive letter, or an absolute path on this platform, names a local database.
  if (colon == 1 || text[0] == '/') {
    result.protocol = kProtocolLocal;
    result.path = std::string(text);
    return result;
  }
  if (colon == std::string_view::npos || colon == 0) {
    return result;
  }
  // For srv/3051:emp the host is srv/3051, which splits into server srv and port 3051. Without a
  // slash, substr gets npos and takes the whole host.
  const std::string_view host = text.substr(0, colon);
  const std::size_t slash = host.find('/');
  result.protocol = kProtocolTcp;
  result.server = std::string(host.substr(0, slash));
  if (slash != std::string_view::npos) {
    result.port = std::string(host.substr(slash + 1));
  }
  result.path = std::string(text.substr(colon + 1));
  return result;
}

std::string ConnectStrServerName(std::string_view text) {
  const ConnectString parsed = ParseConnectString(text);
  if (parsed.port.empty()) {
    return parsed.server;
  }
  switch (parsed.protocol) {
    case kProtocolTcp:
    case kProtocolNamedPipe:
    case 6:
      return parsed.server + "/" + parsed.port;
    case kProtocolInet:
    case kProtocolWnet:
    case kProtocolInet4:
    case kProtocolInet6:
      return parsed.server + ":" + parsed.port;
    default:
      return parsed.server;
  }
}

std::string ConnectStrDatabasePath(std::string_view text) {
  return ParseConnectString(text).path;
}

// Codes up to 3 stay as they are, 5 becomes 4 and 8 to 11 become 7 to 10. The unknown protocol 4
// is reported as 3, the same as a local path.
int ConnectStrProtocol(std::string_view text) {
  switch (const int protocol = ParseConnectString(text).protocol) {
    case 0:
    case 1:
    case 2:
      return protocol;
    case 3:
    case 4:
      return 3;
    case 5:
      return 4;
    case 6:
      return 5;
    case 8:
    case 9:
    case 10:
    case 11:
      return protocol - 1;
    default:
      return 3;
  }
}

// Only the name is trimmed; blanks around the value are kept.
std::string MakeDBParam(std::string_view name, std::string_view value) {
  return MakeLine(base::Trim(name), value);
}

std::string MakeUserNameParam(std::string_view name, bool quote) {
  return MakeLine("user_name", quote ? QuoteIdentIfNeeded(name) : std::string(name));
}

std::string MakePasswordParam(std::string_view password) {
  return MakeLine("password", password);
}

std::string MakeRoleNameParam(std::string_view role, bool quote) {
  return MakeLine("SQL_ROLE_NAME", quote ? QuoteIdentIfNeeded(role) : std::string(role));
}

std::string MakeCharsetParam(std::string_view charset) {
  return MakeLine("lc_ctype", charset);
}

}  // namespace qvs
