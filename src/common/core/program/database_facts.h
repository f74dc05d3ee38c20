#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fb {
class Transaction;
}

namespace common {

// The prefix of the internal barcodes: the first eight characters of the database UUID, last first.
std::string DatabaseUUID8(std::string_view database_uuid);

// The client address as the server reports it, without a "/port" part.
std::string CutClientAddress(std::string_view reported);

// Stock accounting method from the switches of S_SETTINGS: the first of PREFER_FIFO_PRICE=1 (1),
// PREFER_LIFO_PRICE=1 (2), PREFER_LAST_PRICE=1 (3), PREFER_LAST_PRICE=2 (4), PREFER_MILD_PRICE=1 (5)
// that is stored exactly once decides; 0 when none is.
int ReadAccountingMethod(fb::Transaction& transaction);

// The highest id of R_DOCTYPES (0 when there is none).
int ReadDoctypesCount(fb::Transaction& transaction);

// CLIENT_ADDRESS of the system context, cut before "/"; empty on the embedded engine.
std::string ReadClientAddress(fb::Transaction& transaction);

struct TDatabaseIdentity {
  std::string uuid;
  std::string name;
  std::string version;
  std::string build;
};
// The row of S_DBSETTINGS; raises fb::Error when it cannot be read.
TDatabaseIdentity ReadDatabaseIdentity(fb::Transaction& transaction);

// "База даних: <name>. Версія: <version>. Білд: <build>", or "" when the query fails.
std::string ReadDatabaseInfoText(fb::Transaction& transaction);

// Current value of GEN_S_MESSAGES_ID, without incrementing it.
std::int64_t ReadMessagesGenerator(fb::Transaction& transaction);

}  // namespace common
