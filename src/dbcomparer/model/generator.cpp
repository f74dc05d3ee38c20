#include "dbcomparer/model/generator.h"

namespace dbc {

std::string TGnrData::GetCreateSQL() const {
  std::string sql = std::string("CREATE ") + Word() + " " + GetFormattedName();
  if (HasStartValue) {
    sql += "\r\n  START WITH " + std::to_string(StartValue);
  }
  if (HasIncrement) {
    sql += "\r\n  INCREMENT BY " + std::to_string(Increment);
  }
  return sql;
}

std::string TGnrData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string text =
      (style.sequence_words ? "CREATE SEQUENCE " : "CREATE GENERATOR ") + style.Name(*this, Name);
  if (HasStartValue) {
    text += " START WITH " + std::to_string(StartValue) + " INCREMENT BY " + std::to_string(Increment);
  }
  return text;
}

std::string TGnrData::ValueSQL(const DdlStyle& style, std::int64_t value) const {
  const std::string name = style.Name(*this, Name);
  return style.sequence_words ? "ALTER SEQUENCE " + name + " RESTART WITH " + std::to_string(value)
                              : "SET GENERATOR " + name + " TO " + std::to_string(value);
}

std::string TGnrData::GetDropSQL() const {
  if (IsAfterInterBase6(GetServerVersion())) {
    return std::string("DROP ") + Word() + " " + GetFormattedName();
  }
  return "DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = " + SqlLiteral(Name);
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

std::string TGnrData::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  TDbObj::GetAlterSQLFrom(master, restoring);
  if (!Has(osCompared) || !HasDiff(Differences, diff::kIncrement)) {
    return {};
  }
  return "ALTER SEQUENCE " + GetFormattedName() + "\r\n  INCREMENT BY " +
         std::to_string(static_cast<const TGnrData&>(master).Increment);
}

}  // namespace dbc
