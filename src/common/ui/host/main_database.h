#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "fb/events.h"
#include "fb/transaction.h"

class QObject;

namespace common {

class TAppLog;

// The program's one connection to the shop database, which every window uses: the attachment, its
// read and write transactions, what the start-up reads about the database, and the listener of
// its events.
class TMainDatabase {
 public:
  fb::Attachment& fdbMain() { return *fdb_main_; }
  // Work on the main attachment from another thread holds this for as long as it runs: the database
  // is closed only once no such work is running, since detaching under a running statement brings
  // the client library down.
  std::shared_lock<std::shared_mutex> ShareDatabase() const { return std::shared_lock(database_sharers_); }
  fb::Transaction& ftrRead() { return *ftr_read_; }
  fb::Transaction& ftrWrite() { return *ftr_write_; }
  const std::string& DatabaseUUID() const { return database_uuid_; }
  const std::string& DatabaseUUID8() const { return database_uuid8_; }
  int AccountingMethod() const { return accounting_method_; }
  int DoctypesCount() const { return doctypes_count_; }
  bool EventsRegistered() const { return fea_main_ != nullptr; }
  bool DatabaseOpen() const { return fdb_main_ != nullptr; }

 protected:
  TMainDatabase() = default;
  ~TMainDatabase();
  TMainDatabase(const TMainDatabase&) = delete;
  TMainDatabase& operator=(const TMainDatabase&) = delete;

  // Attaches and makes the transactions; the write transaction's statements go to the log. Raises
  // what the client raises.
  void AttachDatabase(const std::string& name, const fb::ConnectionParams& params,
                      const std::string& client_library, TAppLog& statement_log);
  // The database's identity, stock accounting method and number of document types.
  void ReadDatabaseFacts();
  // Listens to the events from now on; they reach `alert` on the thread of `context`, in order.
  void ListenToEvents(std::vector<std::string> names, QObject& context,
                      std::function<void(const std::string& name, int count)> alert);
  // Stops the event listener, rolls back and detaches; nothing of it throws.
  void CloseDatabase() noexcept;

 private:
  std::unique_ptr<fb::Attachment> fdb_main_;
  mutable std::shared_mutex database_sharers_;
  std::unique_ptr<fb::Transaction> ftr_read_;
  std::unique_ptr<fb::Transaction> ftr_write_;
  // Declared after the attachment: the listener goes first, then its queue.
  std::unique_ptr<fb::EventQueue> event_queue_;
  std::unique_ptr<fb::EventListener> fea_main_;
  std::string database_uuid_;
  std::string database_uuid8_;
  int accounting_method_ = 0;
  int doctypes_count_ = 0;
};

}  // namespace common
