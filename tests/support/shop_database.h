#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fb/attachment.h"
#include "temp_database.h"

namespace testsupport {

// The demo shop's workstation login (db/demo): every program logs in with it through its own role.
inline constexpr const char* kDemoLogin = "TORNEL_DEMO";

// The code of a demo worker's staff card (its secret: 2024 and the id in 12 digits, db/demo).
inline std::string DemoStaffCard(std::string_view uuid8, int worker_id) {
  std::string id = std::to_string(worker_id);
  return std::string(uuid8) + "13" + id + "2024" + std::string(12 - id.size(), '0') + id;
}

// Creates a shop database (db/schema, then db/demo) at `target` with scripts/shopdb, with that many
// generated goods added; without forced writes, its commits do not wait for the disk.
void CreateShopDatabase(const std::filesystem::path& target, bool with_demo = true, int generated_goods = 0,
                        bool forced_writes = true);

// A fresh copy of the demo shop database in its own temporary folder. The copy comes from a template
// built once (by the "shopdb" CTest fixture, or by the first use in the process when the fixture's
// template is missing or older than db/), without forced writes as the fixture builds it.
class ShopDatabase {
 public:
  ShopDatabase();
  const std::string& path() const { return path_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  // An embedded attachment as SYSDBA in the programs' character set.
  fb::Attachment Attach(std::string_view charset = "WIN1251") const;

 private:
  TempDir dir_;
  std::string path_;
};

// A shop database (schema and demo rows) on the loopback server, in the server's data folder; dropped
// when it goes. Either scripts/shopdb builds it through the server, or it is a copy of the template the
// embedded engine built (the server runs as this user and opens the file as it is), which takes no time.
class ServerShopDatabase {
 public:
  enum class Making { kBuiltByServer, kCopiedFromTemplate };
  explicit ServerShopDatabase(const ServerInfo& server, Making making = Making::kBuiltByServer);
  // The demo shop with that many generated goods, made beside the server's databases by the embedded
  // engine before the server opens it, without forced writes.
  ServerShopDatabase(const ServerInfo& server, int generated_goods);
  ~ServerShopDatabase();
  ServerShopDatabase(const ServerShopDatabase&) = delete;
  ServerShopDatabase& operator=(const ServerShopDatabase&) = delete;

  // "127.0.0.1/port:path", the name the programs take as dbname.
  std::string address() const;
  // As SYSDBA over the network.
  fb::Attachment Attach(std::string_view charset = "WIN1251") const;

 private:
  ServerInfo server_;
  std::string path_;
};

}  // namespace testsupport
