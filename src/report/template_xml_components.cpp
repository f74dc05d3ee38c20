/*
 * Reads and writes the database and query elements of a template. ReadDatabase and ReadQuery take
 * the attributes first, then walk the children for connection parameters, SQL and query
 * parameters; WriteDatabase and WriteQuery produce the same layout. The defaults on both sides
 * have to match, because the writers leave them out.
 */
#include "report/template_xml_components.h"

#include "base/text/ascii_case.h"
#include "report/template_xml_nodes.h"

namespace report::xml {
namespace {

// Only reading uses this table; WriteQuery spells "date" itself, so a new type has to be added in
// both places.
const std::map<std::string, QueryParamType>& ParamTypeNames() {
  static const std::map<std::string, QueryParamType> names = {{"text", QueryParamType::kText},
                                                              {"date", QueryParamType::kDate}};
  return names;
}

// One name=value per line; blank lines carry nothing.
std::vector<std::string> ParamLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "a=1\n\nb=2" the pieces end at 3, 4 and 8; the empty middle one is dropped and start
  // becomes 9, past the size of 8. Empty text takes one pass and yields nothing.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = base::Trim(text.substr(start, end - start));
    if (!line.empty()) {
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

DatabaseComponent ReadDatabase(xmlNode* node) {
  ElementReader r(node);
  DatabaseComponent database;
  database.name = r.Required("name");
  database.database_name = r.Text("database-name");
  database.client_library = r.Text("client-library");
  const double dialect = r.Number("sql-dialect", 3);
  // Compared before the cast, so 2.5 is refused rather than cut to 2.
  if (dialect != 1 && dialect != 2 && dialect != 3) {
    r.Fail("sql-dialect must be 1, 2 or 3");
  }
  database.sql_dialect = static_cast<int>(dialect);
  database.login_prompt = r.Flag("login-prompt", false);
  database.connected = r.Flag("connected", false);
  database.auto_fill_params = r.Flag("auto-fill-params", false);
  r.Finish();
  for (xmlNode* child : Children(node)) {
    if (Name(child) != "params") {
      ElementReader(child).Fail("expected <params>");
    }
    ElementReader(child).Finish();
    // Several params elements are accepted, and their lines are joined in document order.
    for (std::string& line : ParamLines(ElementText(child))) {
      database.params.push_back(std::move(line));
    }
  }
  return database;
}

QueryComponent ReadQuery(xmlNode* node) {
  ElementReader r(node);
  QueryComponent query;
  query.name = r.Required("name");
  query.database = r.Text("database");
  r.Finish();
  bool has_sql = false;
  for (xmlNode* child : Children(node)) {
    const std::string name = Name(child);
    // A second sql element fails this test and ends in the last branch, where has_sql selects the
    // message about having just one.
    if (name == "sql" && !has_sql) {
      ElementReader(child).Finish();
      query.sql = ElementText(child);
      has_sql = true;
    } else if (name == "param") {
      ElementReader p(child);
      QueryParam param;
      param.name = p.Required("name");
      param.type = p.Choice("type", ParamTypeNames(), QueryParamType::kText);
      param.expression = p.Text("expression");
      p.Finish();
      query.params.push_back(std::move(param));
    } else {
      ElementReader(child).Fail(has_sql && name == "sql" ? "a query has one <sql>"
                                                         : "expected <sql> or <param>");
    }
  }
  // Trimming serves only this test; the SQL is kept with its blanks and line breaks.
  if (base::Trim(query.sql).empty()) {
    r.Fail("a query needs its <sql>");
  }
  return query;
}

void WriteDatabase(xmlNode* root, const DatabaseComponent& database) {
  xmlNode* node = xmlNewChild(root, nullptr, XmlChars("database"), nullptr);
  Set(node, "name", database.name);
  SetIf(node, "database-name", database.database_name);
  SetIf(node, "client-library", database.client_library);
  SetNumber(node, "sql-dialect", database.sql_dialect, 3);
  SetFlag(node, "login-prompt", database.login_prompt, false);
  SetFlag(node, "connected", database.connected, false);
  SetFlag(node, "auto-fill-params", database.auto_fill_params, false);
  if (!database.params.empty()) {
    std::string text;
    for (const std::string& line : database.params) {
      // The newline after the last line leaves an empty piece on reading, which ParamLines drops.
      text += line + "\n";
    }
    xmlNewTextChild(node, nullptr, XmlChars("params"), XmlChars(text.c_str()));
  }
}

void WriteQuery(xmlNode* root, const QueryComponent& query) {
  xmlNode* node = xmlNewChild(root, nullptr, XmlChars("query"), nullptr);
  Set(node, "name", query.name);
  SetIf(node, "database", query.database);
  // xmlNewTextChild escapes its content, whereas xmlNewChild expects entity references to be in
  // place already. SQL such as "a < b" therefore survives the round trip.
  xmlNewTextChild(node, nullptr, XmlChars("sql"), XmlChars(query.sql.c_str()));
  for (const QueryParam& param : query.params) {
    xmlNode* p = xmlNewChild(node, nullptr, XmlChars("param"), nullptr);
    Set(p, "name", param.name);
    if (param.type != QueryParamType::kText) {
      Set(p, "type", "date");
    }
    SetIf(p, "expression", param.expression);
  }
}

}  // namespace report::xml
