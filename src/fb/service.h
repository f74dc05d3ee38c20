#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fb/connection_params.h"

namespace Firebird {
class IService;
}  // namespace Firebird

namespace fb {

class Client;

// A database name cut into the server part and the path on that server: "host:path" and
// "host/port:path" name a server, a local path ("/data/x.fdb", or any name without ":") the embedded
// engine of this process (empty server).
struct DatabaseLocation {
  std::string server;
  std::string path;
};
DatabaseLocation SplitDatabaseName(std::string_view database_name);

// One service action with its parameters, in the order given (backup, restore, properties, users:
// the isc_action_svc_* and isc_spb_* codes of the client headers).
class ServiceRequest {
 public:
  explicit ServiceRequest(unsigned char action) : action_(action) {}

  ServiceRequest& AddString(unsigned char tag, std::string value);
  ServiceRequest& AddInt(unsigned char tag, std::uint32_t value);
  ServiceRequest& AddByte(unsigned char tag, std::uint8_t value);
  // A tag that stands alone.
  ServiceRequest& AddTag(unsigned char tag);

  struct Tag {};
  using ItemValue = std::variant<Tag, std::string, std::uint32_t, std::uint8_t>;
  struct Item {
    unsigned char tag;
    ItemValue value;
  };
  unsigned char action() const { return action_; }
  const std::vector<Item>& items() const { return items_; }

 private:
  unsigned char action_;
  std::vector<Item> items_;
};

// What a service attachment sends besides the login: the database the server should take its
// security database from, and a configuration text (firebird.conf lines) for this attachment.
struct ServiceAttachOptions {
  std::string expected_db;
  std::string config;
};

// The streams of an action that moves a backup through this process instead of a server file.
struct ServiceStreams {
  // Text output of the action (verbose lines), one line per call.
  std::function<void(const std::string& line)> on_line;
  // Backup to "stdout": the backup's bytes, in order.
  std::function<void(std::string_view bytes)> on_data;
  // Restore from "stdin": fills up to `size` bytes and returns how many; 0 at the end.
  std::function<std::size_t(char* buffer, std::size_t size)> read_input;
};

// A connection to the service manager of a server, or of the embedded engine when the server is
// empty. Only user_name, password, sql_role_name and the like of the parameters are used; the password
// goes to the server and nowhere else. Detaches on destruction. Movable.
class ServiceManager {
 public:
  static ServiceManager Attach(const std::string& server, const ConnectionParams& params,
                               std::string_view client_library = {},
                               const ServiceAttachOptions& options = {});

  ServiceManager(ServiceManager&&) noexcept;
  ServiceManager& operator=(ServiceManager&&) noexcept;
  ~ServiceManager();

  // Starts the action and waits until it has ended; returns its text output line by line (empty for
  // actions without output). Throws fb::Error with the service's message when it fails.
  std::vector<std::string> Run(const ServiceRequest& request);
  // The same with each line handed over as soon as the server sends it, and the backup stream, when
  // asked for, moved through `streams`.
  void Run(const ServiceRequest& request, const ServiceStreams& streams);
  // Runs an action whose answer is one structured item (isc_info_svc_get_users and the like) and
  // returns that item's bytes.
  std::vector<unsigned char> RunForItem(const ServiceRequest& request, unsigned char item);

  // Detaches; throws when the server refuses. Never throws when already detached.
  void Detach();

 private:
  struct Handle;
  explicit ServiceManager(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// How far a shutdown goes: who may still attach.
enum class ShutdownMode {
  kLegacy,  // no mode given: the server's own default for a shutdown without mode
  kMulti,   // owners and administrators
  kSingle,  // one attachment of an owner or administrator
  kFull,    // nobody; only the service manager
  kNormal,  // everybody: the target state when only the wait is wanted
};

// What happens to the work still running when the shutdown starts.
enum class ShutdownKind {
  kForce,             // whoever is still attached after the wait is disconnected
  kDenyAttachments,   // fails unless the attachments are gone within the wait
  kDenyTransactions,  // fails unless the transactions are gone within the wait
};

// Shuts a database down, disconnecting whoever is still attached after wait_seconds.
void ShutdownDatabase(ServiceManager& service, const std::string& database_path, ShutdownMode mode,
                      std::uint32_t wait_seconds, ShutdownKind kind = ShutdownKind::kForce);
// Brings a shut down database back online for everybody.
void BringDatabaseOnline(ServiceManager& service, const std::string& database_path);

}  // namespace fb
