/*
 * Writes the statements that create, drop, step and set a generator or sequence. In the comparer's
 * style the object's own clauses decide between the words GENERATOR and SEQUENCE; in the extracted
 * style the style decides. Only a changed increment leads to an ALTER.
 */
#include "dbcomparer/model/generator.h"

namespace dbc {

std::string GeneratorDdl::GetCreateSQL() const {
  std::string sql = std::string("CREATE ") + Word() + " " + GetFormattedName();
  if (generator_.HasStartValue) {
    sql += "\r\n  START WITH " + std::to_string(generator_.StartValue);
  }
  if (generator_.HasIncrement) {
    sql += "\r\n  INCREMENT BY " + std::to_string(generator_.Increment);
  }
  return sql;
}

std::string GeneratorDdl::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  // The style picks the word here and Word() is not asked, so one script keeps to one form for all
  // its generators.
  std::string text = (style.sequence_words ? "CREATE SEQUENCE " : "CREATE GENERATOR ") +
                     style.Name(generator_, generator_.Name);
  if (generator_.HasStartValue) {
    text += " START WITH " + std::to_string(generator_.StartValue) + " INCREMENT BY " +
            std::to_string(generator_.Increment);
  }
  return text;
}

std::string GeneratorDdl::ValueSQL(const DdlStyle& style, std::int64_t value) const {
  const std::string name = style.Name(generator_, generator_.Name);
  // For a value of 7 this ends in RESTART WITH 7 or in TO 7, depending on the style.
  return style.sequence_words ? "ALTER SEQUENCE " + name + " RESTART WITH " + std::to_string(value)
                              : "SET GENERATOR " + name + " TO " + std::to_string(value);
}

std::string GeneratorDdl::GetDropSQL() const {
  if (IsAfterInterBase6(generator_.GetServerVersion())) {
    return std::string("DROP ") + Word() + " " + GetFormattedName();
  }
  // Older servers get a delete from the system table instead of a DROP. The name is data here, so
  // it is written as a literal and not as a formatted identifier.
  return "DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = " + SqlLiteral(generator_.Name);
}

std::string GeneratorDdl::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  ObjectDdl::GetAlterSQLFrom(master, restoring);
  if (!generator_.Has(osCompared) || !HasDiff(generator_.Differences, diff::kIncrement)) {
    return {};
  }
  // A master without an increment clause still holds the default of 1, which matches what the
  // comparison assumed: going from a step of 5 to such a master gives INCREMENT BY 1.
  return "ALTER SEQUENCE " + GetFormattedName() + "\r\n  INCREMENT BY " +
         std::to_string(static_cast<const TGnrData&>(master).Increment);
}

}  // namespace dbc
