/*
 * Writes the CREATE statements of an index in both styles and the ALTER that switches its
 * activity. CREATE INDEX has no clause for an inactive index, so that state takes a second
 * statement.
 */
#include "dbcomparer/model/index.h"

#include "base/text/sql_scan.h"

namespace dbc {

std::string IndexDdl::GetColumnsSQL() const {
  std::string text;
  for (const std::string& column : index_.IndexColumns) {
    text += (text.empty() ? "" : ", ") + FormatName(column);
  }
  return text;
}

std::string IndexDdl::GetCreateSQL() const {
  std::string keyword =
      std::string(index_.Unique ? "UNIQUE " : "") + (index_.Descending ? "DESC " : "") + "INDEX";
  std::string sql =
      "CREATE " + keyword + " " + GetFormattedName() + "\r\n  ON " + FormatName(index_.TableName);
  // An expression takes the place of the column list; when Source is set, the columns are not
  // written at all.
  if (!index_.Source.empty()) {
    return sql + " COMPUTED BY " + base::CloseLineComment(index_.Source);
  }
  return sql + " (" + GetColumnsSQL() + ")";
}

std::string IndexDdl::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  // This style spells out DESCENDING and keeps the statement on one line, where the comparer's
  // form writes DESC and breaks before ON.
  std::string text = std::string("CREATE ") + (index_.Unique ? "UNIQUE " : "") +
                     (index_.Descending ? "DESCENDING " : "") + "INDEX " + style.Name(index_, index_.Name) +
                     " ON " + style.Name(index_, index_.TableName);
  if (!index_.Source.empty()) {
    return text + " COMPUTED BY " + base::CloseLineComment(index_.Source);
  }
  std::string columns;
  for (const std::string& column : index_.IndexColumns) {
    columns += (columns.empty() ? "" : ", ") + style.Name(index_, column);
  }
  return text + " (" + columns + ")";
}

// This form carries its own terminators, since it may hold two statements: an inactive index gives
// CREATE INDEX, a blank line, then ALTER INDEX with INACTIVE.
std::string IndexDdl::GetCreateStatement() const {
  std::string text = GetCreateSQL() + ";";
  if (index_.IsInactive()) {
    text += "\r\n\r\n" + GetAlterSQL() + ";";
  }
  return text;
}

std::string IndexDdl::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  // This call must come first, because it fills the Differences tested below.
  ObjectDdl::GetAlterSQLFrom(master, restoring);
  // The master writes the statement, so the text carries the activity wanted and not the present
  // one. Differences in table, columns or order give no text here, as MarkDependents turns them
  // into a recreate.
  return HasDiff(index_.Differences, diff::kActive) ? master.Ddl().GetAlterSQL() : std::string();
}

}  // namespace dbc
