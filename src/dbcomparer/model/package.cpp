/*
 * Compares a package with its counterpart and turns the differences into flags for the script. The
 * package owns its routines and pairs them by name with those of the counterpart. CompareWith does
 * this pairing first if it is still undone, then lets the routines compare themselves.
 * MarkDependents reads the stored differences, so it has to run after the comparison.
 */
#include "dbcomparer/model/package.h"

#include <sstream>

namespace dbc {

TPkgData::TPkgData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Package;
  SetDdl(std::make_unique<PackageDdl>(*this));
}

// The package name is copied here, so Name must be set before routines are added. The returned
// pointer outlives growth of the vector, because the routine itself stays on the heap.
TPrcData* TPkgData::AddRoutine(std::unique_ptr<TPrcData> routine) {
  routine->Package = this;
  routine->PackageName = Name;
  Routines.push_back(std::move(routine));
  return Routines.back().get();
}

TPrcData* TPkgData::FindRoutine(const std::string& name) const {
  for (const auto& routine : Routines) {
    if (routine->Name == name) {
      return routine.get();
    }
  }
  return nullptr;
}

void TPkgData::LinkRoutines() {
  // Set before the null check, so a package without a counterpart also counts as linked.
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  Counterpart->AddState(osChildrenLinked);
  const auto& other = static_cast<const TPkgData&>(*Counterpart);
  for (const auto& routine : Routines) {
    if (TPrcData* const match = other.FindRoutine(routine->Name)) {
      routine->SetCounterpart(match);
    }
  }
}

bool TPkgData::HasDomainParams() const {
  auto domain_typed = [](const std::unique_ptr<TFldData>& param) {
    // Names starting with RDB$ belong to domains the server made for plain types, so RDB$12 does
    // not count while D_MONEY does.
    return param->TypeOf || (!param->DomainName.empty() && !param->Name.starts_with("RDB$"));
  };
  for (const auto& routine : Routines) {
    if (routine->IsPrivate) {
      continue;
    }
    for (const auto* params : {&routine->InputParams, &routine->OutputParams}) {
      for (const auto& param : *params) {
        if (domain_typed(param)) {
          return true;
        }
      }
    }
  }
  return false;
}

TDiffSet TPkgData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TPkgData&>(*other_object);
  if (!BodyHeldInvalid && !other.BodyHeldInvalid) {
    SetDiffBit(set, diff::kPackageBody, Source == other.Source);
  }
  SetDiffBit(set, diff::kParams, Header == other.Header);
  if (!Has(osChildrenLinked)) {
    LinkRoutines();
  }
  for (const auto& routine : Routines) {
    routine->CompareWithCounterpart();
  }
  return set;
}

void TPkgData::MarkDependents() {
  TDbObj::MarkDependents();
  // An empty master body that differs means the other side has a body to remove.
  if (IsMasterSide() && Source.empty() && HasDiff(Differences, diff::kPackageBody)) {
    SetDropBody(true);
  }
  if (IsAlter()) {
    SetHeaderChanged(HasDiff(Differences, diff::kParams));
    SetBodyChanged(HasDiff(Differences, diff::kPackageBody));
    // Reads the state that the line above may have changed, so the order matters.
    SetRecreate(Has(osBodyChanged));
  }
}

}  // namespace dbc
