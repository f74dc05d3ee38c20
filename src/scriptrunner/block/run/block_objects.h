#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// An object block code holds through a handle, with named values the code may attach to it.
class TQVSBlockObject {
 public:
  virtual ~TQVSBlockObject() = default;

  // A copy of the value stored under `name` (case-insensitive), or NULL.
  Variant GetUserProp(std::string_view name) const;
  void SetUserProp(std::string_view name, const Variant& value);
  void ClearProps() { props_.clear(); }

 private:
  std::map<std::string, Variant> props_;  // keyed upper-cased
};

// The objects a block owns, by handle. Handles come from script text, so they are ids of live
// entries rather than addresses: a stale or foreign handle finds nothing.
class TBlockObjects {
 public:
  // Takes the object and returns its handle.
  std::int32_t Register(std::unique_ptr<TQVSBlockObject> object);
  // The live object of `handle` when it is a T, else null.
  template <typename T>
  T* Find(const Variant& handle) const {
    return dynamic_cast<T*>(FindObject(handle));
  }
  // Gives up ownership without destroying; null for an unknown handle.
  std::unique_ptr<TQVSBlockObject> Unregister(const Variant& handle);
  // Destroys every object, the newest first.
  void FreeObjects();
  std::size_t Count() const { return objects_.size(); }

 private:
  TQVSBlockObject* FindObject(const Variant& handle) const;

  std::map<std::int32_t, std::unique_ptr<TQVSBlockObject>> objects_;
  std::int32_t next_handle_ = 1;
};

}  // namespace qvs
