/*
 * Keeps a block's objects under integer handles and the named values attached to each object.
 * Register hands out the number through which the other calls find the entry again, and the
 * registry owns the object until it is unregistered or freed.
 */
#include "scriptrunner/block/run/block_objects.h"

#include <iterator>
#include <utility>

#include "base/text/ascii_case.h"

namespace qvs {

Variant TQVSBlockObject::GetUserProp(std::string_view name) const {
  const auto found = props_.find(base::AsciiUpper(name));
  return found == props_.end() ? Variant::Null() : found->second;
}

void TQVSBlockObject::SetUserProp(std::string_view name, const Variant& value) {
  props_[base::AsciiUpper(name)] = value;
}

std::int32_t TBlockObjects::Register(std::unique_ptr<TQVSBlockObject> object) {
  // Handles only count up, so a handle freed earlier does not come to name a newer object.
  const std::int32_t handle = next_handle_++;
  objects_.emplace(handle, std::move(object));
  return handle;
}

TQVSBlockObject* TBlockObjects::FindObject(const Variant& handle) const {
  if (!handle.IsIndexNumber() && handle.Type() != VarType::kInt64) {
    return nullptr;
  }
  const auto found = objects_.find(static_cast<std::int32_t>(handle.ToInt64()));
  return found == objects_.end() ? nullptr : found->second.get();
}

std::unique_ptr<TQVSBlockObject> TBlockObjects::Unregister(const Variant& handle) {
  TQVSBlockObject* object = FindObject(handle);
  if (object == nullptr) {
    return nullptr;
  }
  const auto found = objects_.find(static_cast<std::int32_t>(handle.ToInt64()));
  std::unique_ptr<TQVSBlockObject> owned = std::move(found->second);
  objects_.erase(found);
  // The caller now owns the object; dropping the result destroys it.
  return owned;
}

void TBlockObjects::FreeObjects() {
  while (!objects_.empty()) {
    // The map is sorted by handle, so its last entry is the newest: 3, then 2, then 1.
    objects_.erase(std::prev(objects_.end()));
  }
}

}  // namespace qvs
