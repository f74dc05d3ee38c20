#include "dbcomparer/model/constraint.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/index.h"

namespace dbc {
namespace {

const char* RuleWord(std::uint8_t rule) {
  switch (rule) {
    case 1:
      return "RESTRICT";
    case 2:
      return "CASCADE";
    case 3:
      return "SET DEFAULT";
    case 4:
      return "SET NULL";
    case TCtrData::kNoAction:
      return "NO ACTION";
    default:
      return "";
  }
}

// RESTRICT and NO ACTION refuse the same changes: one rule to a comparison.
bool SameRule(std::uint8_t left, std::uint8_t right) {
  const auto refusing = [](std::uint8_t rule) { return rule <= 1 || rule == TCtrData::kNoAction; };
  return left == right || (refusing(left) && refusing(right));
}

}  // namespace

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

std::string TCtrData::JoinNames(const std::vector<std::string>& names) const {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + FormatName(name);
  }
  return text;
}

std::string TCtrData::GetColumnsSQL() const {
  return JoinNames(KeyColumns);
}
std::string TCtrData::GetRefColumnsSQL() const {
  return JoinNames(RefColumns);
}

std::string TCtrData::GetUsingIndexSQL() const {
  if (IndexName.empty()) {
    return {};
  }
  return std::string("\r\n") + (IndexDescending ? "USING DESC INDEX " : "USING INDEX ") +
         FormatName(IndexName);
}

std::string TCtrData::GetConstraintSQL() const {
  std::string sql = Name.empty() ? "" : "CONSTRAINT " + GetFormattedName() + " ";
  switch (ConstraintType) {
    case TConstraintType::ForeignKey: {
      sql += "FOREIGN KEY (" + GetColumnsSQL() + ") REFERENCES " + FormatName(RefTableName);
      if (!RefColumns.empty()) {
        sql += " (" + GetRefColumnsSQL() + ")";
      }
      const int ods = Owner != nullptr ? Owner->GetTargetODSVersion() : 0;
      const bool old_interbase = GetDatabaseType() == TDatabaseType::dbInterBase && ods != 0 && ods <= 8;
      if (!old_interbase) {
        if (UpdateRule != 0) {
          sql += std::string(" ON UPDATE ") + RuleWord(UpdateRule);
        }
        if (DeleteRule != 0) {
          sql += std::string(" ON DELETE ") + RuleWord(DeleteRule);
        }
      }
      return sql + GetUsingIndexSQL();
    }
    case TConstraintType::Check:
      return sql + "CHECK " + base::Trim(Source);
    case TConstraintType::PrimaryKey:
      return sql + "PRIMARY KEY (" + GetColumnsSQL() + ") " + GetUsingIndexSQL();
    case TConstraintType::Unique:
      return sql + "UNIQUE (" + GetColumnsSQL() + ") " + GetUsingIndexSQL();
  }
  return sql;
}

std::string TCtrData::GetCreateSQL() const {
  return "ALTER TABLE " + FormatName(TableName) + " ADD " + GetConstraintSQL();
}

std::string TCtrData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  const auto names = [&](const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) {
      text += (text.empty() ? "" : ", ") + style.Name(*this, column);
    }
    return text;
  };
  // A server-named constraint (empty name) is left for the server to name again.
  std::string text = "ALTER TABLE " + style.Name(*this, TableName) + " ADD";
  if (!Name.empty()) {
    text += " CONSTRAINT " + style.Name(*this, Name);
  }
  const std::string using_index = std::string("USING") + (IndexDescending ? " DESCENDING" : "") + " INDEX ";
  switch (ConstraintType) {
    case TConstraintType::Check:
      return text + " " + (StoredClause.empty() ? "CHECK " + Source : StoredClause);
    case TConstraintType::PrimaryKey:
    case TConstraintType::Unique:
      text += std::string(ConstraintType == TConstraintType::PrimaryKey ? " PRIMARY KEY (" : " UNIQUE (") +
              names(KeyColumns) + ")";
      return IndexName.empty() ? text : text + "\r\n" + using_index + style.Name(*this, IndexName);
    case TConstraintType::ForeignKey:
      break;
  }
  text += " FOREIGN KEY (" + names(KeyColumns) + ") REFERENCES " + style.Name(*this, RefTableName) + " (" +
          names(RefColumns) + ")";
  // RESTRICT is the server's default.
  for (const auto& [rule, word] :
       {std::pair{DeleteRule, " ON DELETE "}, std::pair{UpdateRule, " ON UPDATE "}}) {
    if (rule >= 2) {
      text += word + std::string(RuleWord(rule));
    }
  }
  return IndexName.empty() ? text : text + "\r\n  " + using_index + style.Name(*this, IndexName);
}

std::string TCtrData::GetDropSQL() const {
  const std::string& name = !Name.empty() ? Name : AltCaption;
  if (!name.empty()) {
    return "ALTER TABLE " + FormatName(TableName) + " DROP CONSTRAINT " + FormatName(name);
  }
  // Firebird 3 refuses changes to the system tables; without a name nothing else can drop it.
  if (ConstraintType != TConstraintType::PrimaryKey || IsFirebird3Up(GetServerVersion())) {
    return {};
  }
  return "Delete from Rdb$Relation_Constraints\r\nwhere Rdb$Relation_Name = " + SqlLiteral(TableName) +
         "\r\nand Rdb$Constraint_Type = 'PRIMARY KEY'";
}

std::string TCtrData::DropSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetDropSQL();
  }
  return "ALTER TABLE " + style.Name(*this, TableName) + " DROP CONSTRAINT " +
         style.Name(*this, !Name.empty() ? Name : AltCaption);
}

std::string TCtrData::GetCaption() const {
  if (!Name.empty()) {
    return Name;
  }
  return !AltCaption.empty() ? AltCaption : GetCreateSQL();
}

std::string TCtrData::GetKey() const {
  std::string key = TDbObj::GetKey();
  return Name.empty() ? key + GetCreateSQL() : key;
}

std::string TCtrData::GetLogName() const {
  if (!Name.empty() || Owner == nullptr) {
    return !Name.empty() ? Name : GetCreateSQL();
  }
  // Dialect 1 quotes nothing, so the log shows the names as they are.
  const int dialect = Owner->ServerOptions.SQLDialect;
  Owner->ServerOptions.SQLDialect = 1;
  std::string text;
  try {
    text = GetCreateSQL();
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
  if (SetDiffBit(set, diff::kTableName, TableName == other.TableName)) {
    return set;
  }
  switch (ConstraintType) {
    case TConstraintType::PrimaryKey:
    case TConstraintType::Unique:
      SetDiffBit(set, diff::kColumns, GetColumnsSQL() == other.GetColumnsSQL());
      SetDiffBit(set, diff::kUsingIndex, GetUsingIndexSQL() == other.GetUsingIndexSQL());
      SetDiffBit(set, diff::kIndexDescription, IndexDescription == other.IndexDescription);
      break;
    case TConstraintType::ForeignKey:
      SetDiffBit(set, diff::kColumns, GetColumnsSQL() == other.GetColumnsSQL());
      SetDiffBit(set, diff::kRefTable, RefTableName == other.RefTableName);
      SetDiffBit(set, diff::kRefColumns, GetRefColumnsSQL() == other.GetRefColumnsSQL());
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
  for (int bit = diff::kRefTable; bit <= diff::kDeleteRule; ++bit) {
    if (!HasDiff(Differences, bit)) {
      continue;
    }
    TurnAlterIntoRecreate();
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

void TCtrData::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  const auto* const other = static_cast<const TCtrData*>(Counterpart);
  const bool other_has = other != nullptr && !other->IndexDescription.empty();
  if (IndexDescription.empty() && !other_has) {
    return;
  }
  bool wanted = false;
  if (!only_changed) {
    wanted = !IndexDescription.empty();
  } else if (other != nullptr) {
    wanted = other->IndexDescription != IndexDescription;
  } else {
    wanted = !IndexDescription.empty();
  }
  if (!wanted) {
    return;
  }
  TIdxData index(Owner);
  index.Name = IndexName.empty() ? Name : IndexName;
  index.Description = IndexDescription;
  list.emplace_back(index.GetDescriptionSQL(), this);
}

}  // namespace dbc
