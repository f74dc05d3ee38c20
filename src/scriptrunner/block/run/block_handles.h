#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {

// What the built-ins over handle objects (sessions, archives, reports) share: the running block,
// its objects by handle, and the texts and option words of their arguments.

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
// A bare word given as an item of its own, any case.
bool HasWord(const TMyStringList& options, std::string_view word);

}  // namespace qvs
