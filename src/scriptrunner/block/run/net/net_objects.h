#pragma once

#include <string>

#include "net/ftp_session.h"
#include "net/http_session.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {

// The sessions block code holds by handle; each is a block object, so it carries user properties
// and is freed with the block unless its close built-in frees it first.
class THTTPSession : public TQVSBlockObject {
 public:
  explicit THTTPSession(net::HttpSettings settings) : session(std::move(settings)) {}
  net::HttpSession session;
};

class TFTPSession : public TQVSBlockObject {
 public:
  explicit TFTPSession(net::FtpSettings settings) : session(std::move(settings)) {}
  net::FtpSession session;
  std::string upload;  // the buffer uploads take when no local file is named
};

// The running block of a built-in call; null outside one.
inline TQVSBlock* RunningBlock(BlockHost* host) {
  return dynamic_cast<TQVSBlock*>(host);
}

// The live object of `handle` of class T in the running block, else null.
template <typename T>
T* FindBlockObject(BlockHost* host, const Variant& handle) {
  TQVSBlock* block = RunningBlock(host);
  return block != nullptr ? block->Objects().Find<T>(handle) : nullptr;
}

// Registers the object with the running block and gives its handle; null outside a block.
Variant RegisterBlockObject(BlockHost* host, std::unique_ptr<TQVSBlockObject> object);
// Unregisters and frees the object of `handle` when it is a T.
template <typename T>
void FreeBlockObject(BlockHost* host, const Variant& handle) {
  if (FindBlockObject<T>(host, handle) != nullptr) {
    RunningBlock(host)->Objects().Unregister(handle);
  }
}

// The text of an argument; null and unassigned give the empty text.
inline std::string TextOf(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// Option items of a session text: split at ";" and line breaks, double-quoted parts kept.
TMyStringList SessionOptions(const Variant& text);
// Certificate checks go off only when asked for, as curl's --insecure does: the bare word
// "Insecure", or Insecure=1 or TRUE.
bool InsecureOption(const TMyStringList& options);
// A bare word given as an item of its own, any case.
bool HasWord(const TMyStringList& options, std::string_view word);

void RegisterHttpBuiltins(TQVSBlockFunctions& functions);
void RegisterFtpBuiltins(TQVSBlockFunctions& functions);
void RegisterArchiveBuiltins(TQVSBlockFunctions& functions);
void RegisterMailBuiltins(TQVSBlockFunctions& functions);
void RegisterMailboxBuiltins(TQVSBlockFunctions& functions);

}  // namespace qvs
