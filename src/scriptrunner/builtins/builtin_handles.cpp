/*
 * Keeps the objects behind script handles in a map that owns them, with lookup and release sharing
 * one check of the handle's type.
 */
#include "scriptrunner/builtins/builtin_handles.h"

#include <optional>

namespace qvs {
namespace {

std::optional<std::int32_t> HandleId(const Variant& handle) {
  // No conversion is tried: text or a double holding the right number is still no handle.
  if (handle.Type() != VarType::kInteger && handle.Type() != VarType::kSmallInt) {
    return std::nullopt;
  }
  return handle.ToInt32();
}

}  // namespace

std::int32_t TBuiltinHandles::Register(std::unique_ptr<TBuiltinObject> object) {
  // Ids only count up, so a freed one is not handed out again.
  const std::int32_t handle = next_handle_++;
  objects_.emplace(handle, std::move(object));
  return handle;
}

bool TBuiltinHandles::Free(const Variant& handle) {
  const std::optional<std::int32_t> id = HandleId(handle);
  return id && objects_.erase(*id) > 0;
}

TBuiltinObject* TBuiltinHandles::FindObject(const Variant& handle) const {
  const std::optional<std::int32_t> id = HandleId(handle);
  if (!id) {
    return nullptr;
  }
  const auto it = objects_.find(*id);
  return it == objects_.end() ? nullptr : it->second.get();
}

}  // namespace qvs
