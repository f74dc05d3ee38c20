#pragma once

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TQVSBlock;
class TVar;

// The database services of the administration built-ins, over a block's connections. The service
// routines answer Null on success and the failure's message otherwise; CreateDatabase gives a
// connection handle and DropDatabase 0 (dropped) or 1 (the drop failed). Files and options as the
// built-ins take them.
class BlockDatabaseServices {
 public:
  explicit BlockDatabaseServices(TQVSBlock& block) : block_(block) {}

  // backup_services.cpp
  Variant BackupDatabase(const Variant& database, const Variant& backup_files, const Variant& options,
                         const Variant& callback);
  Variant RestoreDatabase(const Variant& backup_file, const Variant& restore_to, const Variant& options,
                          const Variant& callback);
  // database_services.cpp
  Variant CreateDatabase(const Variant& database_type, const Variant& props);
  Variant DropDatabase(const Variant& props);
  Variant ShutdownDatabase(const Variant& database, const Variant& options);
  Variant OnlineDatabase(const Variant& database, const Variant& options);
  enum class UserAction { kCreate, kAlter, kDrop, kRecreate };
  Variant ManageUser(const Variant& connect_params, const Variant& user_data, UserAction action);
  // Fills the arrays with the server's users (full_data may be null) and nothing else.
  Variant GetUsers(const Variant& connect_params, TVar& user_names, TVar* full_data);
  // The log as text, or Null once it is written to the file.
  Variant GetServerLog(const Variant& connect_params, const Variant& file_name);
  // event_wait.cpp: the event's name once it is posted, Null after `timeout` ms (0: no limit).
  Variant WaitForEvent(const Variant& connection, const Variant& event_name, const Variant& timeout);

 private:
  TQVSBlock& block_;
};

}  // namespace qvs
