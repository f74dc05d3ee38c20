/*
 * Builds an exception object with its statement writer attached, and compares two exceptions by
 * message text once the shared base comparison allows it.
 */
#include "dbcomparer/model/exception.h"

namespace dbc {

TExcData::TExcData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Exception;
  SetDdl(std::make_unique<ExceptionDdl>(*this));
}

TDiffSet TExcData::CompareWith(const TDbObj* other) {
  TDiffSet set = 0;
  if (!CompareBase(other, set)) {
    return set;
  }
  SetDiffBit(set, diff::kMessage, Message == static_cast<const TExcData&>(*other).Message);
  return set;
}

}  // namespace dbc
