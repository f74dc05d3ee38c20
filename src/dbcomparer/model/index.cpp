/*
 * Compares two indexes and settles which differences force a new index. Activity can be switched
 * by ALTER INDEX; the other differences need a drop and a create.
 */
#include "dbcomparer/model/index.h"

namespace dbc {

TIdxData::TIdxData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Index;
  SetDdl(std::make_unique<IndexDdl>(*this));
}

TDiffSet TIdxData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TIdxData&>(*other_object);
  // An index on another table is a different index, so its remaining properties are not compared.
  if (SetDiffBit(set, diff::kTableName, TableName == other.TableName)) {
    return set;
  }
  SetDiffBit(set, diff::kUnique, Unique == other.Unique);
  SetDiffBit(set, diff::kDescending, Descending == other.Descending);
  SetDiffBit(set, diff::kActive, Active == other.Active);
  // The joined text is compared, so the order of the columns counts: A, B differs from B, A.
  SetDiffBit(set, diff::kColumns, Ddl().GetColumnsSQL() == other.Ddl().GetColumnsSQL());
  SetDiffBit(set, diff::kIndexExpression, Source == other.Source);
  return set;
}

void TIdxData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsTargetSide() || !IsAlter() || Counterpart == nullptr) {
    return;
  }
  // kActive is left out on purpose: it is the one compared property that GetAlterSQLFrom can
  // change. The first match is enough, as the index is recreated whole.
  for (const int bit :
       {diff::kTableName, diff::kColumns, diff::kUnique, diff::kDescending, diff::kIndexExpression}) {
    if (HasDiff(Differences, bit)) {
      TurnAlterIntoRecreate();
      return;
    }
  }
}

}  // namespace dbc
