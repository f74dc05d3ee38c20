#pragma once

#include <string>
#include <vector>

#include "dbcomparer/model/column.h"
#include "dbcomparer/model/containers.h"

namespace qvs {

// The objects of one kind in the order the catalog gave them (by name).
template <class T>
std::vector<T*> ObjectsOf(dbc::TObjs& objects, dbc::ObjKind kind) {
  std::vector<T*> found;
  for (const auto& object : objects.Objects) {
    if (object->Kind == kind) {
      found.push_back(static_cast<T*>(object.get()));
    }
  }
  return found;
}

// The relation a dependency points at: the object itself, or the table or view of a column.
inline const dbc::TDbObj* RelationOf(const dbc::TDbObj* target) {
  if (target != nullptr && target->Kind == dbc::ObjKind::Field) {
    return static_cast<const dbc::TFldData*>(target)->ParentObject;
  }
  return target;
}

// The names of the relations of one kind that an object uses.
inline std::vector<std::string> UsedRelations(const dbc::TDbObj& object, dbc::ObjKind kind) {
  std::vector<std::string> names;
  for (const dbc::TDependObj& link : object.Dependencies) {
    const dbc::TDbObj* const relation = RelationOf(link.Target);
    if (relation != nullptr && relation->Kind == kind && relation != &object) {
      names.push_back(relation->Name);
    }
  }
  return names;
}

}  // namespace qvs
