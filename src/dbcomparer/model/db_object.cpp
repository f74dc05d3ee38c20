/*
 * Turns the comparison of a metadata object with its counterpart in the other database into state
 * bits that say what must be done to it. Objects are first paired by LinkCounterpart and linked by
 * AddDependency; CalculateDifferences then compares the pair, sets create, drop or alter, and lets
 * MarkDependents flag the objects that have to be re-created along with it. The setters keep the
 * states consistent, some of them by mirroring the change to the counterpart. Pairs, sides and
 * dependency links must therefore be in place before differences are calculated.
 */
#include "dbcomparer/model/db_object.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/column.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/description_sql.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/options/reserved_words.h"

namespace dbc {

bool SetDiffBit(TDiffSet& set, int bit, bool equal) {
  // True means a bit was really recorded; a number above 63 is ignored even when the values
  // differ.
  if (equal || bit > 63) {
    return false;
  }
  set |= DiffBit(bit);
  return true;
}

std::string SqlLiteral(std::string_view text) {
  std::string literal = "'";
  // Example: it's becomes 'it''s', and an empty text becomes ''.
  for (const char c : text) {
    literal += c;
    if (c == '\'') {
      literal += '\'';
    }
  }
  return literal + "'";
}

int StatementObjectType(ObjKind kind) {
  switch (kind) {
    case ObjKind::Domain:
      return 7;
    case ObjKind::Table:
      return 1;
    case ObjKind::Field:
      return 11;
    case ObjKind::View:
      return 8;
    case ObjKind::Index:
      return 6;
    case ObjKind::Procedure:
      return 2;
    case ObjKind::Trigger:
      return 3;
    case ObjKind::Generator:
      return 9;
    case ObjKind::Exception:
      return 5;
    case ObjKind::Udf:
      return 4;
    case ObjKind::Role:
      return 21;
    case ObjKind::Package:
      return 25;
    default:
      return 0;
  }
}

TDbObj::TDbObj(TObjs* owner) : Owner(owner), ddl_(std::make_unique<ObjectDdl>(*this)) {}

std::string TDbObj::GetCaption() const {
  if (!Name.empty()) {
    return Name;
  }
  if (!AltCaption.empty()) {
    return AltCaption;
  }
  return Ddl().GetCreateSQL();
}

bool TDbObj::IsSameObject(const TDbObj* other) const {
  return other != nullptr && other->Kind == Kind && other->Name == Name;
}

std::string TDbObj::GetKey() const {
  return std::to_string(static_cast<int>(Kind)) + ":" + Name;
}

void TDbObj::SetRecreate(bool on) {
  SetState(osRecreate, on, true);
}

void TDbObj::SetMasterSide(bool on) {
  // Not mirrored: the two objects of a pair are on opposite sides.
  SetState(osMasterSide, on, false);
}

bool TDbObj::IsConstraint() const {
  const int kind = static_cast<int>(Kind);
  return (kind >= 113 && kind <= 116) || Kind == ObjKind::Constraint;
}

bool TDbObj::IsRecreatable() const {
  return IsView() || Kind == ObjKind::Procedure || IsTrigger() || IsPackage() || IsStoredFunction();
}

// Without an owner the option getters return null, and the other getters below fall back to fixed
// defaults such as dialect 3.
const TIBServerOptions* TDbObj::GetServerOptions() const {
  return Owner != nullptr ? &Owner->ServerOptions : nullptr;
}

TIBSQLServerVersionType TDbObj::GetServerVersion() const {
  return Owner != nullptr ? Owner->GetServerVersion() : TIBSQLServerVersionType::st_FireBird_15;
}

TDatabaseType TDbObj::GetDatabaseType() const {
  return Owner != nullptr ? Owner->DatabaseType : TDatabaseType::dbAbstract;
}

TUpdateDescriptionType TDbObj::GetUpdateDescriptionMode() const {
  return Owner != nullptr ? Owner->ServerOptions.IBCompareOptions.UpdateDescriptionMode
                          : TUpdateDescriptionType::udSysTables;
}

int TDbObj::GetSQLDialect() const {
  return Owner != nullptr ? Owner->ServerOptions.SQLDialect : 3;
}

const TIBCompareOptions* TDbObj::GetCompareOptions() const {
  return Owner != nullptr ? &Owner->ServerOptions.IBCompareOptions : nullptr;
}

void TDbObj::SetCounterpart(TDbObj* other) {
  Counterpart = other;
  if (other != nullptr && other->Counterpart != this) {
    other->Counterpart = this;
  }
}

void TDbObj::LinkCounterpart(TObjs& other_container) {
  if (Counterpart != nullptr) {
    return;
  }
  TDbObj* const found = other_container.FindByKey(GetKey());
  if (found != nullptr && IsSameObject(found)) {
    SetCounterpart(found);
  }
}

void TDbObj::SetState(TDbObjStateBit bit, bool on, bool mirror) {
  if (on) {
    AddState(bit);
  } else {
    RemoveState(bit);
  }
  if (mirror && Counterpart != nullptr) {
    // mirror is false here, or the two counterparts would call each other without end.
    Counterpart->SetState(bit, on, false);
  }
}

// Create, drop and alter exclude one another. This and SetDrop change only this object, while
// SetAlter changes the pair.
void TDbObj::SetCreate(bool on) {
  if (on) {
    AddState(osCreate);
    RemoveState(osDrop);
    RemoveState(osAlter);
  } else {
    RemoveState(osCreate);
  }
}

void TDbObj::SetDrop(bool on) {
  if (on) {
    AddState(osDrop);
    RemoveState(osCreate);
    RemoveState(osAlter);
  } else {
    RemoveState(osDrop);
  }
}

void TDbObj::SetAlter(bool on) {
  if (on) {
    SetState(osAlter, true, true);
    SetState(osCreate, false, true);
    SetState(osDrop, false, true);
  } else {
    // The finer change bits go with osAlter, because setting one of them also sets osAlter.
    for (const auto bit : {osAlter, osHeaderChanged, osBodyChanged, osBodyPending}) {
      SetState(bit, false, true);
    }
  }
}

void TDbObj::SetDropped(bool on) {
  if (on) {
    SetState(osDropped, true, true);
    // osWasDropped outlives osDropped: after SetDropped(true) and then SetCreated(true) the object
    // is created, no longer dropped, and WasDropped() still answers true.
    SetState(osWasDropped, true, true);
    for (const auto bit : {osCreated, osDrop, osRecreate}) {
      SetState(bit, false, true);
    }
  } else {
    SetState(osDropped, false, true);
  }
}

void TDbObj::SetCreated(bool on) {
  SetState(osCreated, on, true);
  if (on) {
    SetState(osDropped, false, true);
  }
}

void TDbObj::SetDeactivated(bool on) {
  SetState(osDeactivated, on, true);
  if (on && !Ddl().GetDescriptionText(false).empty()) {
    SetState(osAllDescriptions, true, true);
  }
}

// Turning this on implies an alter; turning it off leaves osAlter set, since another change may
// still need it. SetBodyPending and SetBodyChanged work alike.
void TDbObj::SetHeaderChanged(bool on) {
  SetState(osHeaderChanged, on, true);
  if (on) {
    SetState(osAlter, true, true);
  }
}

void TDbObj::SetBodyPending(bool on) {
  SetState(osBodyPending, on, true);
  if (on) {
    SetState(osAlter, true, true);
  }
}

void TDbObj::SetBodyChanged(bool on) {
  SetState(osBodyChanged, on, true);
  if (on) {
    SetState(osAlter, true, true);
  }
}

void TDbObj::SetDropBody(bool on) {
  SetState(osDropBody, on, true);
  if (on) {
    SetState(osAlter, true, true);
    // A body about to be dropped must not also count as changed.
    SetState(osBodyChanged, false, true);
  }
}

bool TDbObj::CompareBase(const TDbObj* other, TDiffSet& set) {
  set = 0;
  RemoveState(osCompared);
  if (other == nullptr) {
    set |= DiffBit(diff::kNoObject);
    return false;
  }
  if (other->Kind != Kind) {
    set |= DiffBit(diff::kKind);
    return false;
  }
  // A different name still returns true, so a kind goes on comparing its properties; the
  // description is compared only under the same name.
  if (other->Name == Name) {
    AddState(osCompared);
    SetDiffBit(set, diff::kDescription, Description == other->Description);
  } else {
    set |= DiffBit(diff::kName);
  }
  return true;
}

TDiffSet TDbObj::CompareWith(const TDbObj* other) {
  TDiffSet set = 0;
  CompareBase(other, set);
  return set;
}

void TDbObj::CalculateDifferences() {
  Differences = CompareWithCounterpart();
  if (HasDiff(Differences, diff::kNoObject)) {
    // Without a counterpart, a master object is missing from the target and has to be created
    // there; a target object has no master and is dropped.
    if (IsMasterSide()) {
      AddState(osCreate);
      if (!Ddl().GetDescriptionText(false).empty()) {
        AddState(osDescription);
      }
    } else {
      AddState(osDrop);
    }
  } else if (!HasDiff(Differences, diff::kKind) && !HasDiff(Differences, diff::kName) && IsTargetSide()) {
    if (!Ddl().GetDescriptionText(true).empty()) {
      AddState(osDescription);
    }
    // Description differences are left to osDescription. Example: if only the description differs,
    // Differences becomes 0 here and the object is not altered.
    Differences = WithoutDiff(WithoutDiff(Differences, diff::kDescription), diff::kIndexDescription);
    if (Differences != 0) {
      SetAlter(true);
    }
  }
  InitialStates = States;
  MarkDependents();
}

void TDbObj::MarkDependents() {
  if (IsCreate()) {
    for (const TDependObj& link : Dependants) {
      // Here the bit is set on the dependant alone, while the drop case below uses SetRecreate,
      // which by default also marks its counterpart.
      if (link.Target != this && link.Target->IsRecreatable()) {
        link.Target->AddState(osRecreate);
      }
    }
  }
  if (!IsDrop()) {
    return;
  }
  // Example: when table STOCK is dropped, a trigger on ORDERS that uses STOCK is re-created, while
  // a trigger on STOCK itself is skipped.
  for (const TDependObj& link : Dependants) {
    TDbObj* const dependant = link.Target;
    if (dependant == this) {
      continue;
    }
    if (IsRelation() && dependant->IsTrigger() &&
        static_cast<const TTrgData*>(dependant)->RelationName == Name) {
      continue;  // it goes with the relation
    }
    if (dependant->IsDomain() || dependant->IsRecreatable()) {
      dependant->SetRecreate(true);
    } else if (dependant->IsForeignKey() && IsPrimaryOrUnique()) {
      dependant->SetRecreate(true);
    } else if (dependant->Kind == ObjKind::Field) {
      dependant->SetRecreate(true);
      auto* const column = static_cast<TFldData*>(dependant);
      if (column->ParentObject != nullptr && column->ParentObject->IsTable()) {
        column->ParentObject->AddState(osComputedDrop);
      }
    }
  }
}

void TDbObj::TurnAlterIntoRecreate() {
  RemoveState(osAlter);
  AddState(osDrop);
  if (Counterpart != nullptr) {
    // The master takes the target's states as a create; it stays on its own side.
    const bool master_side = Counterpart->IsMasterSide();
    // All states are copied, which would also carry over the target's side, so the master's own
    // side bit is saved before and restored after. Example: osDrop and osHeaderChanged on the
    // target become osCreate, osHeaderChanged and osMasterSide on the master.
    Counterpart->States = (States & ~StateBit(osDrop)) | StateBit(osCreate);
    Counterpart->SetState(osMasterSide, master_side, false);
  }
}

void TDbObj::LinkTo(TDbObj* used) {
  // Both ends are recorded together, since MarkDependents walks Dependants and DependsOn walks
  // Dependencies. Duplicates are not checked here; AddDependency does that first.
  Dependencies.push_back({used->Name, used});
  used->Dependants.push_back({Name, this});
}

namespace {

TFldData* FindRelationColumn(TDbObj* relation, const std::string& name) {
  if (relation->IsTable()) {
    return static_cast<TTblData*>(relation)->FindField(name);
  }
  if (relation->IsView()) {
    return static_cast<TViwData*>(relation)->FindColumn(name);
  }
  return nullptr;
}

}  // namespace

void TDbObj::AddDependency(TObjs* container, TDbObj* user, TDbObj* used, std::string column_name) {
  (void)container;
  if (user == nullptr || used == nullptr) {
    return;
  }
  if (!column_name.empty()) {
    // A known column replaces its relation as the target. Example: view V using column ID of table
    // T is linked to the field ID and not to T.
    if (used->IsRelation()) {
      if (TFldData* const column = FindRelationColumn(used, column_name)) {
        used = column;
        column_name.clear();
      }
    } else if (user->IsTable() && (used->IsConstraint() || used->IsDomain())) {
      // Both links are wanted: for table T whose column PRICE uses domain D, T is linked to D here
      // and PRICE is linked to D below.
      AddDependency(container, user, used, {});
      if (TFldData* const column = static_cast<TTblData*>(user)->FindField(column_name)) {
        user = column;
        column_name.clear();
      }
    } else if (used->Kind == ObjKind::Procedure) {
      column_name.clear();
    }
  }
  // Empty by now means that user and used are final; a name that matched no column stays set and
  // adds no link to the whole relation.
  if (column_name.empty()) {
    // Columns of different relations share names: a column link is told apart by its object.
    const bool linked = used->Kind == ObjKind::Field
                            ? std::any_of(user->Dependencies.begin(), user->Dependencies.end(),
                                          [&](const TDependObj& link) { return link.Target == used; })
                            : user->DependsOn(used->Name, used->Kind);
    if (!linked) {
      user->LinkTo(used);
    }
    return;
  }
  if (used->IsRelation()) {
    if (TFldData* const column = FindRelationColumn(used, column_name)) {
      const bool linked = std::any_of(user->Dependencies.begin(), user->Dependencies.end(),
                                      [&](const TDependObj& link) { return link.Target == column; });
      if (!linked) {
        user->LinkTo(column);
      }
    }
  }
}

bool TDbObj::DependsOn(std::string_view name, ObjKind kind) const {
  // Direct links only; kind and name must both match exactly.
  for (const TDependObj& link : Dependencies) {
    if (link.Target->Kind == kind && link.Target->Name == name) {
      return true;
    }
  }
  return false;
}

}  // namespace dbc
