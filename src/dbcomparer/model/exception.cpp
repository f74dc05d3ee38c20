#include "dbcomparer/model/exception.h"

namespace dbc {

TDiffSet TExcData::CompareWith(const TDbObj* other) {
  TDiffSet set = 0;
  if (!CompareBase(other, set)) {
    return set;
  }
  SetDiffBit(set, diff::kMessage, Message == static_cast<const TExcData&>(*other).Message);
  return set;
}

std::string TExcData::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  TDbObj::GetAlterSQLFrom(master, restoring);
  return Has(osCompared) && HasDiff(Differences, diff::kMessage) ? master.GetAlterSQL() : std::string();
}

}  // namespace dbc
