#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// An object that block code holds through a built-in's handle (an open file, for one).
class TBuiltinObject {
 public:
  virtual ~TBuiltinObject() = default;
};

// The built-ins' objects of one block. Handles come from script text, so they are ids of live
// entries, never addresses: a stale or foreign handle finds nothing. Ids start far above the
// block's own object ids so that a handle of one table never names an object of the other.
class TBuiltinHandles {
 public:
  TBuiltinHandles() = default;
  TBuiltinHandles(const TBuiltinHandles&) = delete;
  TBuiltinHandles& operator=(const TBuiltinHandles&) = delete;

  std::int32_t Register(std::unique_ptr<TBuiltinObject> object);
  // The live object of `handle` when it is a T, else null.
  template <typename T>
  T* Find(const Variant& handle) const {
    return dynamic_cast<T*>(FindObject(handle));
  }
  // Destroys the object; false for an unknown handle.
  bool Free(const Variant& handle);
  void FreeAll() { objects_.clear(); }
  std::size_t Count() const { return objects_.size(); }

 private:
  TBuiltinObject* FindObject(const Variant& handle) const;

  std::map<std::int32_t, std::unique_ptr<TBuiltinObject>> objects_;
  std::int32_t next_handle_ = 0x40000000;
};

}  // namespace qvs
