#pragma once

#include <string>

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace common {

// Whether any worker can log in: one with a login and a password. A new shop's database has none.
bool AnyWorkerLogsIn(fb::Transaction& read);

// The database's first worker, an administrator (rights 4), stored and committed; his id. Raises
// fb::Error with the database's refusal once anybody can log in.
int CreateFirstAdministrator(fb::Attachment& db, const std::string& name, const std::string& login,
                             const std::string& password);

}  // namespace common
