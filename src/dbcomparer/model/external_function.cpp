/*
 * Compares two external functions and decides whether the target can be altered in place or must
 * be dropped and declared again. The comparison leaves its verdict in osCompared, which
 * MarkDependents reads afterwards, so it has to run first.
 */
#include "dbcomparer/model/external_function.h"
#include "base/text/ascii_case.h"

namespace dbc {

TUdfData::TUdfData(TObjs* owner) : TDbObj(owner), ReturnValue(std::make_unique<TFldData>(owner)) {
  SetDdl(std::make_unique<ExternalFunctionDdl>(*this));
  Kind = ObjKind::Udf;
  ReturnValue->ParentObject = this;
}

TFldData* TUdfData::AddArgument(std::unique_ptr<TFldData> argument) {
  // The argument is tied to this function and its owner before it is stored. The returned pointer
  // stays valid when the vector grows, because the vector moves the owning pointers and not the
  // fields.
  argument->ParentObject = this;
  argument->Owner = Owner;
  Arguments.push_back(std::move(argument));
  return Arguments.back().get();
}

TDiffSet TUdfData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  // The state is earned again below. A different entry point or module name still allows it; a
  // different argument, return value or FREE_IT does not.
  RemoveState(osCompared);
  const auto& other = static_cast<const TUdfData&>(*other_object);
  SetDiffBit(set, diff::kEntryPoint, EntryPoint == other.EntryPoint);
  SetDiffBit(set, diff::kModuleName, ModuleName == other.ModuleName);
  SetDiffBit(set, diff::kFreeIt, FreeIt == other.FreeIt);
  SetDiffBit(set, diff::kInputCount, Arguments.size() == other.Arguments.size());
  SetDiffBit(set, diff::kReturnValue,
             ReturnValue->Ddl().GetCreateSQL() == other.ReturnValue->Ddl().GetCreateSQL());
  SetDiffBit(set, diff::kArguments, Ddl().GetArgumentsSQL() == other.Ddl().GetArgumentsSQL());
  if (!HasDiff(set, diff::kInputCount) && !HasDiff(set, diff::kArguments) &&
      !HasDiff(set, diff::kReturnValue) && !HasDiff(set, diff::kFreeIt)) {
    AddState(osCompared);
  }
  return set;
}

void TUdfData::MarkDependents() {
  if (IsTargetSide() && IsAlter() && !Has(osCompared)) {
    SetDrop(true);
    if (Counterpart != nullptr) {
      Counterpart->SetCreate(true);
      Counterpart->AddState(osAllDescriptions);
      Counterpart->AddState(osRecreated);
    }
  }
  TDbObj::MarkDependents();
}

}  // namespace dbc
