#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fb/connection_params.h"
#include "fb/service.h"
#include "scriptrunner/block/vm/variant.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {

// An option text of a database service: items split at ";" and control characters, keys and
// words compared without regard to case, an empty value counting as not given.
class ServiceOptions {
 public:
  explicit ServiceOptions(std::string_view text);

  // The value of key=value; empty when absent or empty.
  std::string Value(std::string_view key) const;
  // The value of the first key that has one.
  std::string Value(std::initializer_list<std::string_view> keys) const;
  // A bare word, compared whole: "IGNORE " is not "IGNORE".
  bool Word(std::string_view word) const;
  bool AnyWord(std::initializer_list<std::string_view> words) const;
  bool HasKey(std::string_view key) const;
  // An integer value; 0 when absent, else a conversion error naming the key.
  int IntValue(std::initializer_list<std::string_view> keys) const;
  // The items as written, in order (file lists use them).
  std::vector<std::string> Items() const;

 private:
  TMyStringList list_;
};

// How a service reaches the server's service manager, and as whom.
struct ServiceLogin {
  std::string server;  // empty: the embedded engine of this process
  fb::ConnectionParams params;
  std::string client_library;
  fb::ServiceAttachOptions attach;

  fb::ServiceManager Attach() const;
};

// The server of a database connection string ("host[/port]:path", "inet://host:port/path", a local
// path); refuses the forms this system has no transport for (named pipes, wnet, xnet).
std::string ServiceServerOf(std::string_view connect_string);
// The database path of a connection string, on its server.
std::string ServiceDatabasePath(std::string_view connect_string);

// The login keys of the backup, restore, shutdown and online options: USER, PASSWORD (PAS), ROLE,
// ExpectedDatabase (ExpectedDB), WireCompression, ConnectionTimeout and CLIENTLIB.
ServiceLogin LoginFromOptions(const ServiceOptions& options, std::string server);
// The connection text of the user and log services: ServerName (Server), Protocol, USER, PASSWORD
// (PAS), ExpectedDatabase (ExpectedDB) and CLIENTLIB.
ServiceLogin LoginFromConnectParams(std::string_view text);

// The configuration lines that a connection text asks the attachment for: WireCompression and
// ConnectionTimeout, joined by a carriage return.
std::string ExtraConnectParams(const ServiceOptions& options);

// Runs a service routine: Null when it succeeds, else the message of what failed, so that the
// block goes on and decides.
template <typename Body>
Variant ServiceResult(Body&& body) {
  try {
    body();
    return Variant::Null();
  } catch (const std::exception& error) {
    return Variant(std::string(error.what()));
  }
}

}  // namespace qvs
