/*
 * Writes the statements that create a table and change its columns, with each column's own DDL
 * object supplying its definition. CREATE TABLE comes in two layouts: the comparer's plain one,
 * and the extracted one, which aligns the definitions and lets a callback postpone or neutralise
 * single columns. The column steps return separate statements and run nothing themselves, so the
 * caller has to keep their order.
 */
#include "dbcomparer/model/table.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {

std::string TableDdl::GetCreateSQL() const {
  std::string sql = std::string("CREATE ") + (table_.GlobalTemporary ? "GLOBAL TEMPORARY " : "") + "TABLE " +
                    GetFormattedName();
  if (!table_.ExternalFile.empty()) {
    sql += "\r\nEXTERNAL FILE " + SqlLiteral(table_.ExternalFile) + "\r\n";
  }
  sql += " ";
  if (!table_.Fields.empty()) {
    std::string entries;
    for (const auto& column : table_.Fields) {
      if (table_.SkipComputed && column->IsComputed()) {
        continue;
      }
      // The comma depends on the text gathered so far and not on the column's index, so skipping
      // the first column leaves no stray comma. A definition ending in a line comment would
      // swallow the comma or bracket after it, hence CloseLineComment.
      entries += (entries.empty() ? "" : ",\r\n") + std::string("    ") +
                 base::CloseLineComment(column->Ddl().GetCreateSQL());
    }
    sql += "(\r\n" + entries + (entries.empty() ? "" : "\r\n") + ")";
  }
  if (table_.OnCommit == 1) {
    sql += "\r\n ON COMMIT DELETE ROWS";
  } else if (table_.OnCommit == 2) {
    sql += "\r\n ON COMMIT PRESERVE ROWS";
  }
  return sql;
}

std::string TableDdl::CreateSQL(const DdlStyle& style,
                                const std::function<ColumnPlace(const TFldData&)>& place) const {
  // Outside the extracted style the callback is not consulted.
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string head = style.verb == DdlVerb::kRecreate ? "RECREATE" : "CREATE";
  if (table_.GlobalTemporary) {
    head += " GLOBAL TEMPORARY";
  }
  head += " TABLE " + style.Name(table_, table_.Name);
  if (const std::string file = base::Trim(table_.ExternalFile); !file.empty()) {
    head += " EXTERNAL " + SqlLiteral(file);
  }
  std::vector<std::pair<std::string, std::string>> columns;
  std::size_t width = 0;
  for (const auto& column : table_.Fields) {
    // An empty callback, as the one-argument overload passes, puts every column inline.
    const ColumnPlace where = place ? place(*column) : ColumnPlace::kInline;
    if (where == ColumnPlace::kAddedLater) {
      continue;
    }
    columns.emplace_back(style.Name(*column, column->Name),
                         where == ColumnPlace::kComputedLater
                             ? column->Ddl().NeutralComputedDefinitionSQL(style)
                             : base::CloseLineComment(base::Trim(column->Ddl().ColumnDefinitionSQL(style))));
    // The width is taken from the names as written, quotes included, and only from columns that
    // stay in the list. It counts characters, not bytes, so names outside ASCII still line up.
    width = std::max(width, base::Utf8CharCount(columns.back().first));
  }
  std::string list;
  for (const auto& [column, definition] : columns) {
    // Definitions start two spaces after the longest name: with ID and NAME the width is 4, so ID
    // is followed by four spaces and NAME by two.
    list += (list.empty() ? "" : ",\r\n") + std::string("    ") + column +
            std::string(width - base::Utf8CharCount(column) + 2, ' ') + definition;
  }
  std::string statement = head + " (\r\n" + list + "\r\n)";
  if (table_.GlobalTemporary) {
    // A temporary table always states its rule here. An OnCommit of 0 is written as DELETE ROWS,
    // which is also the server's default.
    statement += table_.OnCommit == 2 ? " ON COMMIT PRESERVE ROWS" : " ON COMMIT DELETE ROWS";
  }
  return statement;
}

void TableDdl::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& column : table_.Fields) {
    column->Ddl().AddDescriptionStatements(list, only_changed);
  }
}

std::string TableDdl::GetAddFieldSQL(const TFldData& column) const {
  return "ALTER TABLE " + GetFormattedName() + "\r\n  ADD " + column.Ddl().GetCreateSQL();
}

std::string TableDdl::GetDropFieldSQL(const TFldData& column) const {
  return "ALTER TABLE " + GetFormattedName() + " DROP " + column.Ddl().GetFormattedName();
}

std::string TableDdl::GetFieldPositionSQL(const TFldData& column, int position) const {
  // A position below 1 means that the column's own FieldPosition is used.
  const int number = position < 1 ? static_cast<int>(column.FieldPosition) : position;
  if (table_.GetServerVersion() > TIBSQLServerVersionType::st_InterBase_5x) {
    return "ALTER TABLE " + GetFormattedName() + " ALTER COLUMN " + column.Ddl().GetFormattedName() +
           " POSITION " + std::to_string(number);
  }
  // Servers up to InterBase 5 get the position through the system table. The names are compared
  // there as stored strings, so the raw names are written as literals and not as formatted
  // identifiers.
  return "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = " + std::to_string(number) +
         "\r\nWHERE RDB$RELATION_NAME = " + SqlLiteral(table_.Name) +
         "\r\n      AND RDB$FIELD_NAME = " + SqlLiteral(column.Name);
}

TableDdl::RetypeSteps TableDdl::GetRetypeFieldSQL(const TFldData& column, int position) const {
  const std::string table = GetFormattedName();
  const std::string name = column.Ddl().GetFormattedName();
  const std::string helper(table_.kHelperColumn);
  // The strings fill RetypeSteps in the order of its fields, which is also the order to run them.
  // The old column must be gone before the helper can take its name, and the position is set last
  // because that statement refers to the column by its final name.
  return {"ALTER TABLE " + table + " ADD " + helper + " " + column.Ddl().GetHelperDefinitionSQL(),
          "UPDATE " + table + " SET " + helper + " = " + name, GetDropFieldSQL(column),
          "ALTER TABLE " + table + " ALTER COLUMN " + helper + " TO " + name,
          GetFieldPositionSQL(column, position)};
}

}  // namespace dbc
