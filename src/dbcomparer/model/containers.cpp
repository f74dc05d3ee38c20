/*
 * Holds the metadata objects of one database and answers lookups by kind and name. AddObject takes
 * ownership into Objects, indexes the object in keys_ and files triggers, indices and keys in the
 * lists of their relation. The typed finders go through FindObject and FindByKey, and the column
 * and parameter finders build on the typed ones. Only Objects owns; keys_ and the relations' lists
 * hold plain pointers, so removing and clearing must keep them in step. TDBStructure wraps one
 * container and tells its extractor when it goes away.
 */
#include "dbcomparer/model/containers.h"

#include <cstdlib>
#include <functional>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/role.h"
#include "dbcomparer/model/routine.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"

namespace dbc {
namespace {

// The configured default administrator password: the client library's own setting.
std::string DefaultAdminPassword() {
  const char* const value = std::getenv("ISC_PASSWORD");
  return value != nullptr ? value : "";
}

TFldData* FindIn(const std::vector<std::unique_ptr<TFldData>>& columns, const std::string& name) {
  for (const auto& column : columns) {
    if (column->Name == name) {
      return column.get();
    }
  }
  return nullptr;
}

}  // namespace

TObjs::TObjs() {
  Privileges.Owner = this;
  ConnectionOptions.UserName = "SYSDBA";
  ConnectionOptions.Password = DefaultAdminPassword();
}

TObjs::~TObjs() {
  ConnectionOptions.UserName.clear();
  ConnectionOptions.Password.clear();
}

void TObjs::FreeObjects() {
  // The index goes first, since its pointers refer to the objects freed on the next line. Pointers
  // obtained from the finders end here too.
  keys_.clear();
  Objects.clear();
}

void TObjs::Clear() {
  FreeObjects();
  Privileges.Clear();
  ServerOptions.DatabaseOptions.Reset();
  Terminator = ";";
}

// Kind and Name must be final before this call, because the key is computed once here and a later
// rename does not reach keys_. The object must not be null.
TDbObj* TObjs::AddObject(std::unique_ptr<TDbObj> object) {
  TDbObj* const added = object.get();
  Objects.push_back(std::move(object));
  // emplace leaves an existing entry alone: a second object with the same key is still owned by
  // Objects, but lookups go on returning the first.
  keys_.emplace(added->GetKey(), added);
  FileUnderRelation(added);
  return added;
}

void TObjs::RemoveObject(const TDbObj* object) {
  // Matched by pointer and not by key, since the key may belong to another object that was added
  // earlier.
  std::erase_if(keys_, [&](const auto& entry) { return entry.second == object; });
  for (const auto& owner : Objects) {
    if (owner->IsTable()) {
      auto& table = static_cast<TTblData&>(*owner);
      std::erase(table.Indices, object);
      std::erase(table.Constraints, object);
      std::erase(table.Triggers, object);
    } else if (owner->IsView()) {
      std::erase(static_cast<TViwData&>(*owner).Triggers, object);
    }
  }
  // Last, because this destroys the object; the loop above still visits it as one of the owners.
  std::erase_if(Objects, [&](const auto& owned) { return owned.get() == object; });
}

// Looks the relation up by name in keys_. When it is not found, the object stays owned and indexed
// but is in no relation's list.
void TObjs::FileUnderRelation(TDbObj* object) {
  if (object->IsTrigger()) {
    auto* const trigger = static_cast<TTrgData*>(object);
    if (trigger->RelationName.empty()) {
      return;
    }
    if (TTblData* const table = FindTable(trigger->RelationName)) {
      table->Triggers.push_back(trigger);
    } else if (TViwData* const view = FindView(trigger->RelationName)) {
      view->Triggers.push_back(trigger);
      trigger->OnView = true;
    }
  } else if (object->IsIndex()) {
    auto* const index = static_cast<TIdxData*>(object);
    if (TTblData* const table = FindTable(index->TableName)) {
      table->Indices.push_back(index);
    }
  } else if (object->IsPrimaryOrUnique() || object->IsForeignKey()) {
    auto* const constraint = static_cast<TCtrData*>(object);
    if (TTblData* const table = FindTable(constraint->TableName)) {
      table->Constraints.push_back(constraint);
    }
  }
}

TDbObj* TObjs::FindByKey(const std::string& key) const {
  const auto found = keys_.find(key);
  return found != keys_.end() ? found->second : nullptr;
}

TDbObj* TObjs::FindObject(const std::string& name, ObjKind kind) const {
  // Must build the same text as TDbObj::GetKey: the kind's number, a colon and the name. The kind
  // in front lets a table and an index share one name.
  return FindByKey(std::to_string(static_cast<int>(kind)) + ":" + name);
}

TDbObj* TObjs::FindObjectOfKinds(const std::string& name, ObjKind first, ObjKind second) const {
  TDbObj* const found = FindObject(name, first);
  return found != nullptr ? found : FindObject(name, second);
}

TDmnData* TObjs::FindDomain(const std::string& name) const {
  // The cast in this and the following finders is unchecked: it relies on each object's Kind
  // agreeing with its class.
  return static_cast<TDmnData*>(FindObject(name, ObjKind::Domain));
}
TTblData* TObjs::FindTable(const std::string& name) const {
  return static_cast<TTblData*>(FindObject(name, ObjKind::Table));
}
TViwData* TObjs::FindView(const std::string& name) const {
  return static_cast<TViwData*>(FindObject(name, ObjKind::View));
}
TPrcData* TObjs::FindProcedure(const std::string& name) const {
  return static_cast<TPrcData*>(FindObject(name, ObjKind::Procedure));
}
TPrcData* TObjs::FindFunction(const std::string& name) const {
  return static_cast<TPrcData*>(FindObject(name, ObjKind::StoredFunction));
}
TTrgData* TObjs::FindTrigger(const std::string& name) const {
  return static_cast<TTrgData*>(FindObject(name, ObjKind::Trigger));
}
TGnrData* TObjs::FindGenerator(const std::string& name) const {
  return static_cast<TGnrData*>(FindObject(name, ObjKind::Generator));
}
TExcData* TObjs::FindException(const std::string& name) const {
  return static_cast<TExcData*>(FindObject(name, ObjKind::Exception));
}
TIdxData* TObjs::FindIndex(const std::string& name) const {
  return static_cast<TIdxData*>(FindObject(name, ObjKind::Index));
}
TUdfData* TObjs::FindUDF(const std::string& name) const {
  return static_cast<TUdfData*>(FindObject(name, ObjKind::Udf));
}
TPkgData* TObjs::FindPackage(const std::string& name) const {
  return static_cast<TPkgData*>(FindObject(name, ObjKind::Package));
}
TRolData* TObjs::FindRole(const std::string& name) const {
  return static_cast<TRolData*>(FindObject(name, ObjKind::Role));
}

TFldData* TObjs::FindTableColumn(const std::string& owner, const std::string& column) const {
  const TTblData* const table = FindTable(owner);
  return table != nullptr ? FindIn(table->Fields, column) : nullptr;
}

TFldData* TObjs::FindViewColumn(const std::string& owner, const std::string& column) const {
  const TViwData* const view = FindView(owner);
  return view != nullptr ? FindIn(view->Columns, column) : nullptr;
}

TFldData* TObjs::FindProcedureParameter(const std::string& owner, const std::string& column) const {
  const TPrcData* const procedure = FindProcedure(owner);
  if (procedure == nullptr) {
    return nullptr;
  }
  // Input parameters win when an output parameter has the same name.
  TFldData* const input = FindIn(procedure->InputParams, column);
  return input != nullptr ? input : FindIn(procedure->OutputParams, column);
}

TFldData* TObjs::FindFunctionParameter(const std::string& owner, const std::string& column) const {
  const TPrcData* const function = FindFunction(owner);
  return function != nullptr ? FindIn(function->InputParams, column) : nullptr;
}

void TObjs::PutCollationBasesFirst() {
  // slots holds the positions of the collations in Objects. The sorted collations go back into
  // these same positions, so objects of other kinds do not move, and keys_ stays valid because the
  // objects keep their addresses.
  std::vector<std::size_t> slots;
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    if (Objects[i]->Kind == ObjKind::Collation) {
      slots.push_back(i);
    }
  }
  std::vector<std::unique_ptr<TDbObj>> ordered;
  std::vector<bool> placed(slots.size(), false);
  // Depth first over the bases; a cycle (which no server allows) keeps its order.
  std::function<void(std::size_t)> place = [&](std::size_t k) {
    if (placed[k]) {
      return;
    }
    // Marked before the recursion, so that a cycle or a collation based on itself ends instead of
    // recursing for ever.
    placed[k] = true;
    const std::string& base = static_cast<const TCollateData&>(*Objects[slots[k]]).BaseCollation;
    for (std::size_t j = 0; j < slots.size(); ++j) {
      // A collation already moved to ordered leaves a null here, which must not be dereferenced.
      if (Objects[slots[j]] != nullptr && Objects[slots[j]]->Name == base) {
        place(j);
      }
    }
    ordered.push_back(std::move(Objects[slots[k]]));
  };
  // Example: slots 2, 5, 7 hold C made from B, B made from A, and A. place(0) descends to B and
  // then A, ordered becomes A, B, C, and the slots end up with A at 2, B at 5 and C at 7.
  for (std::size_t k = 0; k < slots.size(); ++k) {
    place(k);
  }
  for (std::size_t k = 0; k < slots.size(); ++k) {
    Objects[slots[k]] = std::move(ordered[k]);
  }
}

int TObjs::GetTargetODSVersion() const {
  if (Side == 2) {
    return ServerOptions.DatabaseOptions.ODSMajorVersion;
  }
  if (OtherContainer != nullptr && OtherContainer->Side == 2) {
    return OtherContainer->ServerOptions.DatabaseOptions.ODSMajorVersion;
  }
  return 0;
}

TDBStructure::TDBStructure() : container_(std::make_unique<TObjs>()) {
  container_->Structure = this;
}

TDBStructure::~TDBStructure() {
  // Runs before the members are destroyed, so container_ still exists during the call, but the
  // parts of a derived structure are already gone.
  if (Extractor != nullptr) {
    Extractor->StructureGone(this);
  }
}

}  // namespace dbc
