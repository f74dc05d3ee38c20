/*
 * Builds the SQL text of a view from its columns, stored query and check option flag. CREATE and
 * ALTER share one body and differ in the verb, while the dummy view keeps the name and column list
 * but replaces the query with typed nulls.
 */
#include "dbcomparer/model/view.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {
std::string ViewDdl::GetColumnListSQL() const {
  // Without columns no parentheses are written, since an empty list would not be valid SQL.
  if (view_.Columns.empty()) {
    return {};
  }
  std::string text = "(";
  for (std::size_t i = 0; i < view_.Columns.size(); ++i) {
    text +=
        "\r\n    " + view_.Columns[i]->Ddl().GetFormattedName() + (i + 1 < view_.Columns.size() ? "," : "");
  }
  return text + ")";
}

std::string ViewDdl::HeaderSQL(const DdlStyle& style) const {
  std::string columns;
  for (const auto& column : view_.Columns) {
    columns += (columns.empty() ? "" : ",\r\n") + std::string("    ") + style.Name(*column, column->Name);
  }
  return std::string(VerbText(style.verb)) + " VIEW " + style.Name(view_, view_.Name) + "(\r\n" + columns +
         ")\r\nAS";
}

std::string ViewDdl::Text(const std::string& verb) const {
  std::string sql =
      verb + " VIEW " + GetFormattedName() + " " + GetColumnListSQL() + "\r\nAS\r\n" + view_.Source;
  // SetSource cuts a recognised clause off the stored query, so it has to be put back from the
  // flag here.
  if (view_.WithCheckOption) {
    sql += "\r\nWITH CHECK OPTION";
  }
  return sql;
}

// Each column becomes a typed null, for example CAST(NULL AS INTEGER) for an integer one.
// RDB$DATABASE is a system table of Firebird itself, so the query needs no user object.
std::string ViewDdl::GetDummySelect() const {
  std::string text = "SELECT\r\n";
  for (std::size_t i = 0; i < view_.Columns.size(); ++i) {
    text += (i == 0 ? "" : ",\r\n") + std::string("    CAST(NULL AS ") +
            view_.Columns[i]->Ddl().GetDefinitionSQL(true, true) + ")";
  }
  return text + "\r\nFROM RDB$DATABASE";
}

std::string ViewDdl::GetDummyViewSQL(const std::string& prefix) const {
  std::string sql = base::Trim(prefix) + " VIEW " + GetFormattedName() + " " + GetColumnListSQL() +
                    "\r\nAS\r\n" + GetDummySelect();
  if (view_.WithCheckOption) {
    sql += "\r\nWITH CHECK OPTION";
  }
  return sql;
}

void ViewDdl::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& column : view_.Columns) {
    column->Ddl().AddDescriptionStatements(list, only_changed);
  }
}

}  // namespace dbc
