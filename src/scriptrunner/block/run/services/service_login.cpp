/*
 * Splits an option text into key=value items and bare words, and builds from them the login for a
 * server's service manager. There are two ways in: LoginFromOptions is given a server, which
 * callers get from a database connection string through ServiceServerOf, while
 * LoginFromConnectParams reads the server from the text itself. Both fill in user, password and
 * expected database through SetLogin, and Attach then opens the service with the collected values.
 * Protocols that cannot be used are reported by exception, before any attach.
 */
#include "scriptrunner/block/run/services/service_login.h"

#include <stdexcept>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/toolbox/connect_string.h"

namespace qvs {
namespace {

// Quotes are removed wherever they stand, not only at the ends.
std::string WithoutQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

// Either a value of true or false in any case, or the bare word, which means true. Another value,
// such as "WireCompression=1", adds no parameter, because Word compares the whole item.
std::string WireCompressionParam(const ServiceOptions& options) {
  const std::string value = base::AsciiUpper(options.Value("WireCompression"));
  if (value == "TRUE" || value == "FALSE") {
    return "WireCompression=" + base::AsciiLower(value);
  }
  return options.Word("WireCompression") ? "WireCompression=true" : std::string();
}

std::string ConnectionTimeoutParam(const ServiceOptions& options) {
  const std::string value = options.Value("ConnectionTimeout");
  return value.empty() ? std::string() : "ConnectionTimeout=" + value;
}

void SetLogin(ServiceLogin& login, const ServiceOptions& options) {
  // The user name is set even when it is empty, whereas an empty password is left out.
  login.params.SetUserName(options.Value("USER"));
  if (const std::string password = options.Value({"PASSWORD", "PAS"}); !password.empty()) {
    login.params.SetPassword(password);
  }
  login.attach.expected_db = WithoutQuotes(options.Value({"ExpectedDatabase", "ExpectedDB"}));
}

}  // namespace

ServiceOptions::ServiceOptions(std::string_view text) {
  list_.SetOptionsText(text);
}

std::string ServiceOptions::Value(std::string_view key) const {
  // A missing key and an empty value look the same to the caller; HasKey tells them apart.
  return list_.IndexOfName(key) >= 0 ? list_.Values(key) : std::string();
}

std::string ServiceOptions::Value(std::initializer_list<std::string_view> keys) const {
  for (const std::string_view key : keys) {
    // An empty value does not end the search: with "PASSWORD=" and "PAS=x" the result is "x".
    if (std::string value = Value(key); !value.empty()) {
      return value;
    }
  }
  return {};
}

bool ServiceOptions::Word(std::string_view word) const {
  for (int i = 0; i < list_.Count(); ++i) {
    if (base::AsciiSameText(list_[i], word)) {
      return true;
    }
  }
  return false;
}

bool ServiceOptions::AnyWord(std::initializer_list<std::string_view> words) const {
  for (const std::string_view word : words) {
    if (Word(word)) {
      return true;
    }
  }
  return false;
}

// True for "UserID=" with nothing after it too, in which case UserProps sets the id to 0.
bool ServiceOptions::HasKey(std::string_view key) const {
  return list_.IndexOfName(key) >= 0;
}

int ServiceOptions::IntValue(std::initializer_list<std::string_view> keys) const {
  for (const std::string_view key : keys) {
    const std::string value = Value(key);
    if (value.empty()) {
      continue;
    }
    if (const auto number = base::TryStrToInt(value)) {
      return *number;
    }
    // The first key with a value decides. If that value is not a number this throws and does not
    // try the next key; 0 is returned only when no key has a value.
    throw std::invalid_argument("'" + value + "' is not a valid integer value");
  }
  return 0;
}

std::vector<std::string> ServiceOptions::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < list_.Count(); ++i) {
    items.push_back(list_[i]);
  }
  return items;
}

fb::ServiceManager ServiceLogin::Attach() const {
  return fb::ServiceManager::Attach(server, params, client_library, attach);
}

std::string ServiceServerOf(std::string_view connect_string) {
  const ConnectString parsed = ParseConnectString(connect_string);
  switch (parsed.protocol) {
    case kProtocolTcp:
    case kProtocolInet:
    case kProtocolInet4:
    case kProtocolInet6:
      // The client takes "host/port" for every TCP form.
      return parsed.port.empty() ? parsed.server : parsed.server + "/" + parsed.port;
    case kProtocolNamedPipe:
    case kProtocolWnet:
    case kProtocolXnet:
      throw std::runtime_error("The connection string \"" + std::string(connect_string) +
                               "\" names a protocol that is not available on this system");
    default:
      // An empty server stands for the local engine.
      return {};
  }
}

std::string ServiceDatabasePath(std::string_view connect_string) {
  // The text is used whole only if the parser found neither a protocol nor a path.
  const ConnectString parsed = ParseConnectString(connect_string);
  // A relative name without a server is a local database.
  return parsed.protocol == kProtocolUnknown && parsed.path.empty() ? std::string(connect_string)
                                                                    : parsed.path;
}

ServiceLogin LoginFromOptions(const ServiceOptions& options, std::string server) {
  ServiceLogin login;
  login.server = std::move(server);
  SetLogin(login, options);
  // The role and the extra connection parameters are read only on this way in;
  // LoginFromConnectParams does not look at them.
  if (const std::string role = options.Value("ROLE"); !role.empty()) {
    login.params.SetRole(role);
  }
  login.attach.config = ExtraConnectParams(options);
  login.client_library = base::Trim(options.Value("CLIENTLIB"));
  return login;
}

ServiceLogin LoginFromConnectParams(std::string_view text) {
  const ServiceOptions options{base::Trim(text)};
  ServiceLogin login;
  const std::string server = options.Value({"ServerName", "Server"});
  // Without a server the protocol is not looked at, so even "Protocol=SPX" then gives a local
  // login and no error. With "Protocol=Local" a given server name is ignored.
  if (!server.empty()) {
    const std::string protocol = options.Value("Protocol");
    if (protocol.empty() || base::AsciiSameText(protocol, "TCP")) {
      login.server = server;
    } else if (base::AsciiSameText(protocol, "SPX") || base::AsciiSameText(protocol, "NamedPipe")) {
      throw std::runtime_error("The protocol " + protocol + " is not available on this system");
    }
    // "Local" and any other value: the local engine.
  }
  SetLogin(login, options);
  // A bare CLIENTLIB names no library: the default one is used.
  login.client_library = WithoutQuotes(options.Value("CLIENTLIB"));
  return login;
}

std::string ExtraConnectParams(const ServiceOptions& options) {
  std::string text = WireCompressionParam(options);
  if (const std::string timeout = ConnectionTimeoutParam(options); !timeout.empty()) {
    // The parts are joined by a carriage return, as in
    // "WireCompression=true\rConnectionTimeout=10". With neither given the text is empty, and
    // OpenFromText then sets no config.
    text += (text.empty() ? "" : "\r") + timeout;
  }
  return base::Trim(text);
}

}  // namespace qvs
