/*
 * Marks an object as modified and passes the mark from owner to owner up to the root, through the
 * virtual Changed.
 */
#include "dbmodel/core/owned_object.h"

namespace dbm {

void TOwnedObject::SetModified(bool flag) {
  if (flag) {
    Changed();
  } else {
    ClearChanged();
  }
}

void TOwnedObject::Changed() {
  modified_ = true;
  if (owner_ != nullptr) {
    owner_->SetModified(true);
  }
}

TOwnedObject* TOwnedObject::GetRoot() {
  TOwnedObject* root = this;
  while (root->owner_ != nullptr) {
    root = root->owner_;
  }
  return root;
}

}  // namespace dbm
