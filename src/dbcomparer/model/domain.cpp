/*
 * Builds and compares domains and collations, and marks what a changed domain affects. A domain
 * leaves most of its comparison to its column body, while a collation compares its own attributes.
 * MarkDependents uses the resulting difference bits to decide whether indices and constraints on
 * the domain's columns must be dropped and created again.
 */
#include "dbcomparer/model/domain.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "fb/collation_attributes.h"
#include "fb/field_type_codes.h"

namespace dbc {

TCollateData::TCollateData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Collation;
  SetDdl(std::make_unique<CollationDdl>(*this));
}

TDmnData::TDmnData(TObjs* owner) : TDbObj(owner), Body(std::make_unique<TFldData>(owner)) {
  SetDdl(std::make_unique<DomainDdl>(*this));
  Kind = ObjKind::Domain;
  Body->ParentObject = this;
}

TDiffSet TDmnData::CompareWith(const TDbObj* other) {
  TDiffSet set = 0;
  if (!CompareBase(other, set)) {
    return set;
  }
  const auto& domain = static_cast<const TDmnData&>(*other);
  // This overwrites the bits CompareBase may have set, so the description has to be compared again
  // afterwards.
  set = Body->CompareWith(domain.Body.get());
  // The body has no name, so only the body's own bits and the domain's description remain.
  SetDiffBit(set, diff::kDescription, Description == domain.Description);
  return WithoutDiff(set, diff::kDomain);
}

void TDmnData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsAlter()) {
    return;
  }
  Differences = CompareWithCounterpart();
  // Bits are cleared only in the copy; Differences keeps them all. If only the default changed,
  // work becomes 0 and no index or constraint is touched.
  TDiffSet work = Differences;
  for (const int bit : {diff::kDefault, diff::kNullability, diff::kPosition, diff::kDescription}) {
    work = WithoutDiff(work, bit);
  }
  const TIBCompareOptions* const options = GetCompareOptions();
  // Missing options count as a character set comparison that is switched off.
  if (options == nullptr || !options->FldCharsetCompare) {
    work = WithoutDiff(WithoutDiff(work, diff::kCharset), diff::kCollation);
  }
  if (work == 0) {
    return;
  }
  // Goes from the domain to its columns and from each column to what depends on it. The drop is
  // set on this side and the creation on the counterpart, so an index or constraint without a
  // counterpart is only dropped.
  for (const TDependObj& column : Dependants) {
    if (column.Target->Kind != ObjKind::Field) {
      continue;
    }
    for (const TDependObj& link : column.Target->Dependants) {
      if (link.Target->IsIndex() || link.Target->IsConstraint()) {
        link.Target->SetDrop(true);
        if (link.Target->Counterpart != nullptr) {
          link.Target->Counterpart->SetCreate(true);
        }
      }
    }
  }
}

bool TCollateData::IsSameObject(const TDbObj* other) const {
  return TDbObj::IsSameObject(other) && static_cast<const TCollateData*>(other)->CharsetName == CharsetName;
}

TDiffSet TCollateData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  // CharsetName gets no difference bit because IsSameObject treats it as part of the identity.
  const auto& other = static_cast<const TCollateData&>(*other_object);
  SetDiffBit(set, diff::kCollAttributes, Attributes == other.Attributes);
  SetDiffBit(set, diff::kSpecificAttributes, SpecificAttributes == other.SpecificAttributes);
  SetDiffBit(set, diff::kBaseCollation, BaseCollation == other.BaseCollation);
  SetDiffBit(set, diff::kExternalName, ExternalName == other.ExternalName);
  return set;
}

}  // namespace dbc
