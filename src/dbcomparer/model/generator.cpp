#include "dbcomparer/model/generator.h"

namespace dbc {

TGnrData::TGnrData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Generator;
  SetDdl(std::make_unique<GeneratorDdl>(*this));
}

TDiffSet TGnrData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TGnrData&>(*other_object);
  if (HasStartValue) {
    SetDiffBit(set, diff::kStartValue, StartValue == other.StartValue);
  }
  // Either side may carry the increment: a generator that becomes a sequence with a step other than 1
  // must be altered too. Without a clause the step is 1.
  if (HasIncrement || other.HasIncrement) {
    const std::int64_t own = HasIncrement ? Increment : 1;
    const std::int64_t others = other.HasIncrement ? other.Increment : 1;
    SetDiffBit(set, diff::kIncrement, own == others);
  }
  return set;
}

}  // namespace dbc
