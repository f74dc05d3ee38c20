#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fb/blob_filter.h"
#include "fb/connection_params.h"

namespace fb {

class CallWatch;
class Client;
class Transaction;
struct AttachmentCore;

struct DatabaseInfo {
  std::string server_version;  // "LI-V3.0.11.33637 Firebird 3.0"
  int ods_major = 0;
  int ods_minor = 0;
  int page_size = 0;
  int sql_dialect = 0;  // of the database
};

// A connection to one database. A local path opens through the embedded engine; "host:path",
// "host/port:path" or "host:alias" go to a server. Movable; detaches on destruction.
//
// One attachment is used by one thread at a time; give other threads their own attachment.
class Attachment {
 public:
  // client_library: empty for the system client; see Client::Load.
  static Attachment Attach(const std::string& database, const ConnectionParams& params,
                           std::string_view client_library = {});
  // Creates the database file (page_size, set_db_charset and the rest come from params) and
  // attaches to it.
  static Attachment Create(const std::string& database, const ConnectionParams& params,
                           std::string_view client_library = {});
  // Runs a whole CREATE DATABASE (or CREATE SCHEMA) statement as the server reads it and stays
  // attached to the new database, as isql does. The statement's attachment has the character set
  // NONE; `database` and `params` (the statement's user and password) are what Clone() uses.
  // Throws fb::Error, also when the text is some other statement.
  static Attachment CreateByStatement(std::string_view statement, int dialect, const std::string& database,
                                      const ConnectionParams& params, std::string_view client_library = {});

  Attachment(Attachment&&) noexcept;
  Attachment& operator=(Attachment&&) noexcept;
  ~Attachment();

  const std::string& database() const;
  const ConnectionParams& params() const;
  const std::shared_ptr<Client>& client() const;
  // A new attachment to the same database with the same parameters and client library.
  Attachment Clone() const;

  bool IsConnected() const;
  // Rolls back what is still active, frees the statements and detaches; throws (and stays attached)
  // when the server refuses.
  void Detach();
  // Detaches whatever happens, for broken links and shutdown. Never throws.
  void Close() noexcept;
  // Drops the database; the attachment is closed afterwards.
  void Drop();

  DatabaseInfo Info() const;
  // Connection character set ("WIN1251", "UTF8", "NONE") and its Firebird id.
  const std::string& Charset() const;
  int CharsetId() const;
  // Dialect used to prepare statements (from the sql_dialect parameter, 3 by default).
  int SqlDialect() const;

  // Filters convert blob contents of one sub-type between the stored form and the form the program
  // sees (reading decodes, writing encodes). Registering again replaces; nullptr removes.
  void RegisterBlobFilter(int sub_type, std::shared_ptr<const BlobFilter> filter);
  // Hears of every call that may wait on the server (statements, fetches, commits); nullptr for none.
  // Clones go without it.
  void SetCallWatch(std::shared_ptr<CallWatch> watch);

  // Runs one statement without parameters or results (DDL, SET GENERATOR, EXECUTE BLOCK without
  // output) in the transaction, starting it when needed.
  void ExecuteImmediate(Transaction& transaction, std::string_view sql);

  const std::shared_ptr<AttachmentCore>& core() const { return core_; }

 private:
  explicit Attachment(std::shared_ptr<AttachmentCore> core);
  std::shared_ptr<AttachmentCore> core_;
};

// Cancels the operation running on an attachment, from another thread (a signal's watcher): the
// attachment's own thread gets "operation was cancelled". Does nothing once it is detached.
class OperationCanceller {
 public:
  OperationCanceller() = default;
  explicit OperationCanceller(const Attachment& attachment) : core_(attachment.core()) {}
  void Cancel() const noexcept;

 private:
  std::shared_ptr<AttachmentCore> core_;
};

}  // namespace fb
