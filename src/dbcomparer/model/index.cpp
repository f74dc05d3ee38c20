#include "dbcomparer/model/index.h"

namespace dbc {

std::string TIdxData::GetColumnsSQL() const {
  std::string text;
  for (const std::string& column : IndexColumns) {
    text += (text.empty() ? "" : ", ") + FormatName(column);
  }
  return text;
}

std::string TIdxData::GetCreateSQL() const {
  std::string keyword = std::string(Unique ? "UNIQUE " : "") + (Descending ? "DESC " : "") + "INDEX";
  std::string sql = "CREATE " + keyword + " " + GetFormattedName() + "\r\n  ON " + FormatName(TableName);
  if (!Source.empty()) {
    return sql + " COMPUTED BY " + Source;
  }
  return sql + " (" + GetColumnsSQL() + ")";
}

std::string TIdxData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string text = std::string("CREATE ") + (Unique ? "UNIQUE " : "") + (Descending ? "DESCENDING " : "") +
                     "INDEX " + style.Name(*this, Name) + " ON " + style.Name(*this, TableName);
  if (!Source.empty()) {
    return text + " COMPUTED BY " + Source;
  }
  std::string columns;
  for (const std::string& column : IndexColumns) {
    columns += (columns.empty() ? "" : ", ") + style.Name(*this, column);
  }
  return text + " (" + columns + ")";
}

std::string TIdxData::GetCreateStatement() const {
  std::string text = GetCreateSQL() + ";";
  if (IsInactive()) {
    text += "\r\n\r\n" + GetAlterSQL() + ";";
  }
  return text;
}

TDiffSet TIdxData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TIdxData&>(*other_object);
  if (SetDiffBit(set, diff::kTableName, TableName == other.TableName)) {
    return set;
  }
  SetDiffBit(set, diff::kUnique, Unique == other.Unique);
  SetDiffBit(set, diff::kDescending, Descending == other.Descending);
  SetDiffBit(set, diff::kActive, Active == other.Active);
  SetDiffBit(set, diff::kColumns, GetColumnsSQL() == other.GetColumnsSQL());
  SetDiffBit(set, diff::kIndexExpression, Source == other.Source);
  return set;
}

std::string TIdxData::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  TDbObj::GetAlterSQLFrom(master, restoring);
  return HasDiff(Differences, diff::kActive) ? master.GetAlterSQL() : std::string();
}

void TIdxData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsTargetSide() || !IsAlter() || Counterpart == nullptr) {
    return;
  }
  for (const int bit :
       {diff::kTableName, diff::kColumns, diff::kUnique, diff::kDescending, diff::kIndexExpression}) {
    if (HasDiff(Differences, bit)) {
      TurnAlterIntoRecreate();
      return;
    }
  }
}

}  // namespace dbc
