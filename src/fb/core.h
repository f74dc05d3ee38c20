#pragma once
// Shared state behind the public handles. Not part of the public interface.

#include <firebird/Interface.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/text/single_byte_codepage.h"
#include "fb/attachment.h"
#include "fb/blob_filter.h"
#include "fb/call_watch.h"
#include "fb/client.h"
#include "fb/commit_listener.h"
#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/transaction.h"

namespace fb {

// An IStatus of the client that throws fb::Error after a failed call.
struct AttachmentCore;

class Status {
 public:
  explicit Status(const Client& client) : client_(&client), wrapper_(client.master()->getStatus()) {}
  // Messages of this attachment's errors arrive in its character set; they are turned into UTF-8.
  explicit Status(const AttachmentCore& attachment);
  ~Status() { wrapper_.dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  operator Firebird::CheckStatusWrapper*() { return &wrapper_; }
  // Throws when the last call failed.
  void Check() {
    if (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) {
      Throw();
    }
  }
  [[noreturn]] void Throw();
  Error ToError();

 private:
  const Client* client_;
  Firebird::CheckStatusWrapper wrapper_;
  std::string message_charset_;
};

// Objects that hold Firebird handles of an attachment; they drop them when the attachment closes so
// that nothing touches a handle of a gone connection.
class AttachmentChild {
 public:
  virtual ~AttachmentChild() = default;
  virtual void DropHandle() noexcept = 0;
};

struct AttachmentCore {
  std::shared_ptr<Client> client;
  std::string database;
  ConnectionParams params;
  Firebird::IAttachment* handle = nullptr;
  std::string charset = "NONE";
  int charset_id = 0;
  std::string iconv_name;  // "" when text passes unchanged
  std::optional<base::SingleByteCodePage>
      single_byte;  // the connection's code page, where one byte a character
  int dialect = 3;
  std::map<int, std::shared_ptr<const BlobFilter>> filters;
  std::vector<AttachmentChild*> children;
  std::vector<CommitListener*> commit_listeners;
  std::shared_ptr<CallWatch> watch;  // not passed on to clones: they serve other threads
  // Held while the handle goes, so that a cancel from another thread never reaches a gone one.
  std::mutex handle_mutex;

  ~AttachmentCore() { Close(); }
  // The live handle; throws when detached.
  Firebird::IAttachment* Handle() const;
  void Close() noexcept;
  // From any thread.
  void CancelOperation() noexcept;
  void DropChildren() noexcept;
  void AddChild(AttachmentChild* child) { children.push_back(child); }
  void RemoveChild(AttachmentChild* child);
  void BeforeCommit() const noexcept;
  std::shared_ptr<const BlobFilter> Filter(int sub_type) const;
  // Text of the program (UTF-8) to the bytes of a Firebird character set and back.
  std::string EncodeText(std::string_view utf8, unsigned charset_id) const;
  std::string DecodeText(std::string_view bytes, unsigned charset_id) const;
};

struct TransactionCore : AttachmentChild {
  explicit TransactionCore(std::shared_ptr<AttachmentCore> att);
  ~TransactionCore() override;
  void DropHandle() noexcept override;
  Firebird::ITransaction* Active();  // starts when needed
  void BeforeExecute(std::string_view sql, std::span<const std::string> names, std::span<const Value> values,
                     bool typed_by_hand = false) const;

  std::shared_ptr<AttachmentCore> attachment;
  TransactionParams params;
  Firebird::ITransaction* handle = nullptr;
  BeforeExecuteHook hook;
};

// Builds a parameter block with the client's builder.
class XpbBuilder {
 public:
  XpbBuilder(const Client& client, unsigned kind);
  ~XpbBuilder();
  Firebird::IXpbBuilder* operator->() { return builder_; }
  Status& status() { return status_; }
  const unsigned char* data();
  unsigned length();

 private:
  Status status_;
  Firebird::IXpbBuilder* builder_;
};

}  // namespace fb
