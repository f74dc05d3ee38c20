/*
 * Opens, creates, queries and ends Firebird connections through the client library's object
 * interface. The state of a connection lives in a shared AttachmentCore, which transactions, blobs
 * and cancellers can also hold, while Attachment is the movable owner that closes it. Opening
 * first fills a core from the parameters, then asks the provider for a handle, and yields an
 * Attachment only when the status shows no error. Ending a connection drops the dependent objects
 * before the handle itself.
 */
#include "fb/attachment.h"

#include <firebird/Interface.h>

#include "fb/charsets.h"
#include "fb/client.h"
#include "fb/core.h"
#include "fb/dpb_items.h"
#include "fb/embedded_engine.h"
#include "fb/service.h"
#include "fb/transaction.h"

namespace fb {
namespace {

// The kind found for each parameter name decides how its value is written. A flag ignores any
// value, an integer without a value counts as 1, and a string without one is sent empty.
std::vector<unsigned char> BuildDpb(const Client& client, const ConnectionParams& params) {
  XpbBuilder dpb(client, Firebird::IXpbBuilder::DPB);
  for (const auto& [name, value] : params.Items()) {
    const DpbItem& item = FindDpbItem(name);
    switch (item.kind) {
      case DpbKind::kFlag:
        dpb->insertTag(dpb.status().get(), item.tag);
        break;
      case DpbKind::kInt:
        dpb->insertInt(dpb.status().get(), item.tag, std::stoi(value.value_or("1")));
        break;
      case DpbKind::kString:
        dpb->insertString(dpb.status().get(), item.tag, value.value_or("").c_str());
        break;
    }
    dpb.status().Check();
  }
  const unsigned char* data = dpb.data();
  // The bytes are copied because the builder ends with this function.
  return std::vector<unsigned char>(data, data + dpb.length());
}

std::shared_ptr<AttachmentCore> NewCore(const std::string& database, const ConnectionParams& params,
                                        std::string_view client_library) {
  // No server part means that the embedded engine opens the file, so its requirement is checked
  // before the client library is loaded.
  if (SplitDatabaseName(database).server.empty()) {
    RequireEmbeddedFileSizeLimit();
  }
  auto core = std::make_shared<AttachmentCore>();
  core->client = Client::Load(client_library);
  core->database = database;
  core->params = params;
  core->charset = params.Charset();
  const CharsetInfo* info = FindCharset(core->charset);
  // An unknown character set stops here, before any contact with a server. The id and the iconv
  // name below come from the same table entry, so they agree.
  if (info == nullptr) {
    throw Error("unknown connection character set " + core->charset);
  }
  core->charset_id = info->id;
  core->iconv_name = std::string(info->iconv_name);
  core->dialect = params.SqlDialect();
  return core;
}

// Reads a number stored with its lowest byte first: the bytes 0x00 0x20 give 0x2000, or 8192. A
// length of 0 gives 0, and bytes after the eighth are ignored. Short values are not sign-extended,
// so two bytes of 0xFF give 65535.
int ReadInt(const unsigned char* p, unsigned length) {
  std::int64_t value = 0;
  for (unsigned i = 0; i < length && i < 8; ++i) {
    value |= static_cast<std::int64_t>(p[i]) << (8 * i);
  }
  return static_cast<int>(value);
}

}  // namespace

Attachment::Attachment(std::shared_ptr<AttachmentCore> core) : core_(std::move(core)) {}
Attachment::Attachment(Attachment&&) noexcept = default;
Attachment& Attachment::operator=(Attachment&& other) noexcept {
  // Without this test, assigning an object to itself would close its own connection. Otherwise the
  // old connection is closed before the new core is taken over.
  if (this != &other) {
    Close();
    core_ = std::move(other.core_);
  }
  return *this;
}
// The attachment object owns the connection; transactions and statements still around afterwards
// only report that the database is not attached.
Attachment::~Attachment() {
  Close();
}

Attachment Attachment::Attach(const std::string& database, const ConnectionParams& params,
                              std::string_view client_library) {
  auto core = NewCore(database, params, client_library);
  const std::vector<unsigned char> dpb = BuildDpb(*core->client, params);
  Status status(*core);
  core->handle = core->client->provider()->attachDatabase(status.get(), database.c_str(),
                                                          static_cast<unsigned>(dpb.size()), dpb.data());
  // A failed attach throws here, before an Attachment exists, and the core goes away with the
  // local pointer.
  status.Check();
  return Attachment(std::move(core));
}

Attachment Attachment::Create(const std::string& database, const ConnectionParams& params,
                              std::string_view client_library) {
  auto core = NewCore(database, params, client_library);
  const std::vector<unsigned char> dpb = BuildDpb(*core->client, params);
  Status status(*core);
  core->handle = core->client->provider()->createDatabase(status.get(), database.c_str(),
                                                          static_cast<unsigned>(dpb.size()), dpb.data());
  status.Check();
  return Attachment(std::move(core));
}

Attachment Attachment::CreateByStatement(std::string_view statement, int dialect, const std::string& database,
                                         const ConnectionParams& params, std::string_view client_library) {
  auto core = NewCore(database, params, client_library);
  // Checked before the statement runs, so that a mismatch does not leave a new database behind.
  // The core's character set has to match the connection the statement makes.
  if (core->charset != "NONE") {
    throw Error("the attachment of a CREATE DATABASE statement has the character set NONE, not " +
                core->charset);
  }
  const std::string text(statement);
  Status status(*core->client);
  FB_BOOLEAN is_create = false;
  // The statement alone describes the database to the client library; `database` and `params` are
  // not passed on and are only kept in the core.
  core->handle =
      core->client->util()->executeCreateDatabase(status.get(), static_cast<unsigned>(text.size()),
                                                  text.c_str(), static_cast<unsigned>(dialect), &is_create);
  status.Check();
  // A null handle without a reported error has two causes, and `is_create` tells them apart.
  if (core->handle == nullptr) {
    throw Error(is_create ? "the database was not created" : "not a CREATE DATABASE statement");
  }
  return Attachment(std::move(core));
}

const std::string& Attachment::database() const {
  return core_->database;
}
const ConnectionParams& Attachment::params() const {
  return core_->params;
}
const std::shared_ptr<Client>& Attachment::client() const {
  return core_->client;
}

// Goes through Attach and so gets a new core: blob filters registered on this attachment are not
// carried over.
Attachment Attachment::Clone() const {
  return Attach(core_->database, core_->params, core_->client->library());
}

bool Attachment::IsConnected() const {
  return core_ && core_->handle != nullptr;
}

void Attachment::Detach() {
  Firebird::IAttachment* handle = core_->Handle();
  // Children go first, while the connection they depend on still exists. If the server then
  // refuses to detach, the attachment stays open but its children are already gone.
  core_->DropChildren();
  Status status(*core_);
  {
    // The call and the clearing of the handle form one step under the mutex, so another thread
    // that takes it cannot find a handle that is detached but not yet cleared.
    const std::lock_guard lock(core_->handle_mutex);
    handle->detach(status.get());
    // A successful detach also releases the interface, so the pointer must not be used again.
    // After an error it is still valid and is kept.
    if (!(status.get()->getState() & Firebird::IStatus::STATE_ERRORS)) {
      core_->handle = nullptr;
    }
  }
  status.Check();
}

void Attachment::Close() noexcept {
  if (core_) {
    core_->Close();
  }
}

// Follows the same order as Detach; if the server refuses, the handle stays and the attachment
// remains connected, without its children.
void Attachment::Drop() {
  Firebird::IAttachment* handle = core_->Handle();
  core_->DropChildren();
  Status status(*core_);
  {
    const std::lock_guard lock(core_->handle_mutex);
    handle->dropDatabase(status.get());
    if (!(status.get()->getState() & Firebird::IStatus::STATE_ERRORS)) {
      core_->handle = nullptr;
    }
  }
  status.Check();
}

// The canceller shares the core, so it may outlive the Attachment. One made by default has no core
// and does nothing.
void OperationCanceller::Cancel() const noexcept {
  if (core_) {
    core_->CancelOperation();
  }
}

// The reply is a row of entries, each an item byte, a two-byte length and the data, closed by
// isc_info_end. A page size entry with length 4 and data 0x00 0x20 0x00 0x00 gives 8192 and moves
// `p` on by 7 bytes. Fields the server does not answer keep their zero or empty defaults.
DatabaseInfo Attachment::Info() const {
  const unsigned char items[] = {isc_info_firebird_version,  isc_info_ods_version,
                                 isc_info_ods_minor_version, isc_info_page_size,
                                 isc_info_db_sql_dialect,    isc_info_end};
  unsigned char buffer[1024] = {};
  Status status(*core_);
  core_->Handle()->getInfo(status.get(), sizeof(items), items, sizeof(buffer), buffer);
  status.Check();
  DatabaseInfo info;
  const unsigned char* p = buffer;
  const unsigned char* end = buffer + sizeof(buffer);
  while (p + 3 <= end && *p != isc_info_end) {
    const unsigned char item = p[0];
    const unsigned length = ReadInt(p + 1, 2);
    const unsigned char* data = p + 3;
    // The length comes from the reply, so it is checked against the buffer's end before the data
    // is read.
    if (item == isc_info_truncated || data + length > end) {
      throw Error("database information did not fit");
    }
    switch (item) {
      case isc_info_firebird_version:
        // Count of texts, then each text with its length; the first names the server.
        if (length >= 2 && data[0] > 0 && 2u + data[1] <= length) {
          info.server_version.assign(reinterpret_cast<const char*>(data + 2), data[1]);
        }
        break;
      case isc_info_ods_version:
        info.ods_major = ReadInt(data, length);
        break;
      case isc_info_ods_minor_version:
        info.ods_minor = ReadInt(data, length);
        break;
      case isc_info_page_size:
        info.page_size = ReadInt(data, length);
        break;
      case isc_info_db_sql_dialect:
        info.sql_dialect = ReadInt(data, length);
        break;
      default:
        break;
    }
    p = data + length;
  }
  return info;
}

const std::string& Attachment::Charset() const {
  return core_->charset;
}
int Attachment::CharsetId() const {
  return core_->charset_id;
}
int Attachment::SqlDialect() const {
  return core_->dialect;
}

void Attachment::SetCallWatch(std::shared_ptr<CallWatch> watch) {
  core_->watch = std::move(watch);
}

// A blob takes its transform when it is opened, so a change here affects blobs opened later and
// not those already open.
void Attachment::RegisterBlobFilter(int sub_type, std::shared_ptr<const BlobFilter> filter) {
  if (filter) {
    core_->filters[sub_type] = std::move(filter);
  } else {
    core_->filters.erase(sub_type);
  }
}

void Attachment::ExecuteImmediate(Transaction& transaction, std::string_view sql) {
  // Cores are compared by identity: a transaction of a clone is refused even though the database
  // is the same.
  if (transaction.core()->attachment != core_) {
    throw Error("the transaction belongs to another attachment");
  }
  transaction.ExecuteImmediate(sql);
}

}  // namespace fb
