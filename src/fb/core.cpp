/*
 * Turns status vectors into errors, closes an attachment or cancels its running call, converts
 * text between UTF-8 and the database's character sets, and builds parameter blocks. Close drops
 * the children before it detaches, and handle_mutex keeps CancelOperation off a handle that is
 * being detached.
 */
#include "fb/core.h"

#include <algorithm>

#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "fb/charsets.h"

namespace fb {

Status::Status(const AttachmentCore& attachment) : Status(*attachment.client) {
  message_charset_ = attachment.iconv_name;
}

Error Status::ToError() {
  const Firebird::IStatus& status = wrapper_;
  std::vector<std::int64_t> codes;
  const intptr_t* v = wrapper_.getErrors();
  // Entries differ in length: isc_arg_cstring takes three slots (kind, length, pointer), the
  // others two. A wrong step would read a pointer or a length as a kind.
  while (v != nullptr && *v != isc_arg_end) {
    const intptr_t kind = v[0];
    if (kind == isc_arg_gds) {
      codes.push_back(static_cast<std::int64_t>(v[1]));
      v += 2;
    } else if (kind == isc_arg_cstring) {
      v += 3;
    } else {
      v += 2;
    }
  }
  char text[2048] = {};
  // One byte less than the buffer, so the last zero stays and the text is terminated.
  client_->util()->formatStatus(text, sizeof(text) - 1, &wrapper_);
  std::string message = text;
  // Text that is already valid UTF-8, plain ASCII included, must not be converted again.
  if (!message_charset_.empty() && !base::IsValidUtf8(message)) {
    try {
      message = base::ToUtf8(message, message_charset_);
    } catch (const base::CodePageError&) {
      // Keep the bytes; a message is better than none.
    }
  }
  return Error(message, std::move(codes), client_->SqlCode(status), client_->SqlState(status));
}

void Status::Throw() {
  throw ToError();
}

Firebird::IAttachment* AttachmentCore::Handle() const {
  if (handle == nullptr) {
    throw Error("database is not attached: " + database);
  }
  return handle;
}

void AttachmentCore::DropChildren() noexcept {
  // Children remove themselves from the list only when destroyed, so walk a copy.
  const std::vector<AttachmentChild*> copy = children;
  for (AttachmentChild* child : copy) {
    child->DropHandle();
  }
}

void AttachmentCore::Close() noexcept {
  if (handle == nullptr) {
    return;
  }
  // Children go first, while the attachment is still there, and before the lock is taken, so
  // CancelOperation is not held up meanwhile.
  DropChildren();
  Status status(*this);
  const std::lock_guard lock(handle_mutex);
  handle->detach(status.get());
  // A successful detach releases the interface itself; only after a failure is the release left to
  // this code.
  if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
    handle->release();
  }
  handle = nullptr;
}

// Holds the mutex through the call, so Close on another thread cannot detach the handle halfway;
// after Close it does nothing.
void AttachmentCore::CancelOperation() noexcept {
  const std::lock_guard lock(handle_mutex);
  if (handle == nullptr) {
    return;
  }
  Firebird::CheckStatusWrapper status(client->master()->getStatus());
  handle->cancelOperation(&status, fb_cancel_raise);  // "nothing to cancel" is no failure here
  status.dispose();
}

void AttachmentCore::RemoveChild(AttachmentChild* child) {
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

void AttachmentCore::BeforeCommit() const noexcept {
  for (CommitListener* listener : commit_listeners) {
    listener->BeforeCommit();
  }
}

std::shared_ptr<const BlobFilter> AttachmentCore::Filter(int sub_type) const {
  const auto it = filters.find(sub_type);
  return it == filters.end() ? nullptr : it->second;
}

namespace {

// NONE carries the connection's bytes; OCTETS and unknown ids are handled by the caller.
std::string_view IconvFor(const AttachmentCore& att, unsigned charset_id) {
  if (charset_id == kCharsetNone) {
    return att.iconv_name;
  }
  // OCTETS (1) is in the table with an empty iconv name, which makes the callers pass the bytes
  // through; an id outside the table, such as 7, throws.
  const CharsetInfo* info = FindCharset(static_cast<int>(charset_id));
  if (info == nullptr) {
    throw Error("unknown character set id " + std::to_string(charset_id));
  }
  return info->iconv_name;
}

}  // namespace

std::string AttachmentCore::EncodeText(std::string_view utf8, unsigned text_charset) const {
  const std::string_view target = IconvFor(*this, text_charset);
  // Neither converted nor checked: the bytes go out as they came.
  if (target.empty() || target == "UTF-8") {
    return std::string(utf8);
  }
  try {
    return base::FromUtf8(utf8, target);
  } catch (const base::CodePageError& e) {
    throw Error(e.what());
  }
}

std::string AttachmentCore::DecodeText(std::string_view bytes, unsigned text_charset) const {
  const std::string_view source = IconvFor(*this, text_charset);
  if (source.empty() || source == "UTF-8") {
    return std::string(bytes);
  }
  try {
    // single_byte serves only the connection's own character set. If that is CP1251, ids 0, 50 and
    // 52 take this path and other sets go through base::ToUtf8.
    if (single_byte && source == iconv_name) {
      return single_byte->ToUtf8(bytes);
    }
    return base::ToUtf8(bytes, source);
  } catch (const base::CodePageError& e) {
    throw Error(e.what());
  }
}

XpbBuilder::XpbBuilder(const Client& client, unsigned kind) : status_(client) {
  builder_ = client.util()->getXpbBuilder(status_.get(), kind, nullptr, 0);
  status_.Check();
}

XpbBuilder::~XpbBuilder() {
  builder_->dispose();
}

// The buffer belongs to the builder: use it while this object lives, and add no items between
// data() and length().
const unsigned char* XpbBuilder::data() {
  const unsigned char* buffer = builder_->getBuffer(status_.get());
  status_.Check();
  return buffer;
}

unsigned XpbBuilder::length() {
  const unsigned size = builder_->getBufferLength(status_.get());
  status_.Check();
  return size;
}

}  // namespace fb
