#pragma once

#include <cstdint>
#include <string>

namespace dbm {

// The base of every model class: an owner (never owned through this link) and a modified flag that
// a change carries up to the document.
class TOwnedObject {
 public:
  explicit TOwnedObject(TOwnedObject* owner) : owner_(owner) {}
  TOwnedObject(const TOwnedObject&) = delete;
  TOwnedObject& operator=(const TOwnedObject&) = delete;
  virtual ~TOwnedObject() = default;

  TOwnedObject* Owner() const { return owner_; }
  bool Modified() const { return modified_; }
  void SetModified(bool flag);
  virtual void Changed();
  virtual void ClearChanged() { modified_ = false; }
  // The class name shown in import error messages.
  virtual std::string GetTypeName() const { return "TOwnedObject"; }
  // The topmost owner.
  TOwnedObject* GetRoot();

 protected:
  void SetOwner(TOwnedObject* owner) { owner_ = owner; }

 private:
  TOwnedObject* owner_;
  bool modified_ = false;
};

}  // namespace dbm
