/*
 * Compares a table constraint with one from the other side and decides what has to be recreated as
 * a result. CompareWith collects difference bits, partly by comparing texts made by the DDL
 * object; IsSameObject runs the same comparison but reads only the coarse bits. MarkDependents
 * works from Differences and Counterpart, so both must be set before it is called.
 */
#include "dbcomparer/model/constraint.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/index.h"

namespace dbc {
namespace {

// RESTRICT and NO ACTION refuse the same changes: one rule to a comparison.
bool SameRule(std::uint8_t left, std::uint8_t right) {
  // Rules 0 and 1 and kNoAction count as equal to each other; 1 against 2 is still a difference.
  const auto refusing = [](std::uint8_t rule) { return rule <= 1 || rule == TCtrData::kNoAction; };
  return left == right || (refusing(left) && refusing(right));
}

}  // namespace

TCtrData::TCtrData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Constraint;
  SetDdl(std::make_unique<ConstraintDdl>(*this));
}

// Kind and ConstraintType must agree, so a change of type has to go through here and not to the
// field alone.
void TCtrData::SetConstraintType(TConstraintType type) {
  ConstraintType = type;
  switch (type) {
    case TConstraintType::PrimaryKey:
      Kind = ObjKind::PrimaryKey;
      break;
    case TConstraintType::Unique:
      Kind = ObjKind::Unique;
      break;
    case TConstraintType::ForeignKey:
      Kind = ObjKind::ForeignKey;
      break;
    case TConstraintType::Check:
      Kind = ObjKind::Check;
      break;
  }
}

std::string TCtrData::GetCaption() const {
  if (!Name.empty()) {
    return Name;
  }
  // Without a name or alternative caption, the whole ADD statement serves as caption.
  return !AltCaption.empty() ? AltCaption : Ddl().GetCreateSQL();
}

std::string TCtrData::GetKey() const {
  std::string key = TDbObj::GetKey();
  // The definition tells several unnamed constraints apart, which would otherwise share a key.
  return Name.empty() ? key + Ddl().GetCreateSQL() : key;
}

std::string TCtrData::GetLogName() const {
  if (!Name.empty() || Owner == nullptr) {
    return !Name.empty() ? Name : Ddl().GetCreateSQL();
  }
  // Dialect 1 quotes nothing, so the log shows the names as they are.
  const int dialect = Owner->ServerOptions.SQLDialect;
  // The dialect belongs to the Owner and is shared with its other objects, so it is put back on
  // both the normal and the exception path.
  Owner->ServerOptions.SQLDialect = 1;
  std::string text;
  try {
    text = Ddl().GetCreateSQL();
  } catch (...) {
    Owner->ServerOptions.SQLDialect = dialect;
    throw;
  }
  Owner->ServerOptions.SQLDialect = dialect;
  return text;
}

TDiffSet TCtrData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TCtrData&>(*other_object);
  // Constraints on different tables are not compared further.
  if (SetDiffBit(set, diff::kTableName, TableName == other.TableName)) {
    return set;
  }
  switch (ConstraintType) {
    case TConstraintType::PrimaryKey:
    case TConstraintType::Unique:
      // The joined names are compared, so column order counts: "A, B" differs from "B, A".
      SetDiffBit(set, diff::kColumns, Ddl().GetColumnsSQL() == other.Ddl().GetColumnsSQL());
      SetDiffBit(set, diff::kUsingIndex, Ddl().GetUsingIndexSQL() == other.Ddl().GetUsingIndexSQL());
      SetDiffBit(set, diff::kIndexDescription, IndexDescription == other.IndexDescription);
      break;
    case TConstraintType::ForeignKey:
      SetDiffBit(set, diff::kColumns, Ddl().GetColumnsSQL() == other.Ddl().GetColumnsSQL());
      SetDiffBit(set, diff::kRefTable, RefTableName == other.RefTableName);
      SetDiffBit(set, diff::kRefColumns, Ddl().GetRefColumnsSQL() == other.Ddl().GetRefColumnsSQL());
      SetDiffBit(set, diff::kUpdateRule, SameRule(UpdateRule, other.UpdateRule));
      SetDiffBit(set, diff::kDeleteRule, SameRule(DeleteRule, other.DeleteRule));
      SetDiffBit(set, diff::kIndexDescription, IndexDescription == other.IndexDescription);
      break;
    case TConstraintType::Check:
      SetDiffBit(set, diff::kCheck, Source == other.Source);
      break;
  }
  return set;
}

bool TCtrData::IsSameObject(const TDbObj* other) const {
  if (other == nullptr) {
    return false;
  }
  // Name and definition may differ: same kind on the same table is the same constraint.
  const TDiffSet set = const_cast<TCtrData*>(this)->CompareWith(other);
  return !HasDiff(set, diff::kNoObject) && !HasDiff(set, diff::kKind) && !HasDiff(set, diff::kTableName);
}

void TCtrData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsTargetSide() || !IsAlter() || Counterpart == nullptr) {
    return;
  }
  // Relies on the bits from kRefTable to kDeleteRule being consecutive; a new bit placed between
  // them would also force a recreate. The first one found is enough.
  for (int bit = diff::kRefTable; bit <= diff::kDeleteRule; ++bit) {
    if (!HasDiff(Differences, bit)) {
      continue;
    }
    TurnAlterIntoRecreate();
    // A key cannot be dropped while foreign keys still refer to it, so those are recreated too.
    if (IsPrimaryOrUnique()) {
      for (const TDependObj& link : Dependants) {
        if (link.Target->IsForeignKey()) {
          link.Target->SetRecreate(true);
        }
      }
    }
    return;
  }
}

}  // namespace dbc
