/*
 * Builds the statements that create, alter and describe a package from its stored texts and its
 * routines. The header is normally the stored text, but it can be rebuilt from the routines' own
 * headers when domains must not be mentioned yet. GetCreateSQL joins header and body, while
 * GetAlterSQLFrom takes the body from the master package.
 */
#include "dbcomparer/model/package.h"

#include <sstream>

namespace dbc {

std::string PackageDdl::GetHeaderSQL(bool empty_bodies) const {
  std::string sql = "CREATE OR ALTER PACKAGE " + GetFormattedName() + "\r\nAS\r\n";
  if (!empty_bodies || !package_.HasDomainParams()) {
    return sql + package_.Header;
  }
  // Domain-typed parameters are written with their base types so that the header needs no domain.
  std::string declarations;
  for (const auto& routine : package_.Routines) {
    if (!routine->IsPrivate) {
      declarations += routine->Ddl().GetHeaderSQL(true) + ";\r\n\r\n";
    }
  }
  // Splitting at line feeds leaves a carriage return on each line; it is dropped so that the
  // indented line ends in exactly one CR LF.
  std::string indented;
  std::istringstream lines(declarations);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    indented += "  " + line + "\r\n";
  }
  // Removes the blank lines after the last declaration, so END follows on the next line. The text
  // is not empty here, since HasDomainParams found a routine that is not private.
  while (!indented.empty() &&
         (indented.back() == ' ' || indented.back() == '\r' || indented.back() == '\n')) {
    indented.pop_back();
  }
  return sql + "BEGIN\r\n" + indented + "\r\nEND";
}

std::string PackageDdl::ExtractedHeadSQL(const DdlStyle& style, bool with_security) const {
  std::string text =
      std::string(VerbText(style.verb)) + " PACKAGE " + style.Name(package_, package_.Name) + "\r\n";
  if (with_security && package_.SqlSecurity != 0) {
    text += SqlSecurityText(package_.SqlSecurity) + "\r\n";
  }
  return text + "AS\r\n";
}

std::string PackageDdl::GetBodySQL() const {
  return "RECREATE PACKAGE BODY " + GetFormattedName() + "\r\nAS\r\n" + package_.Source;
}

std::string PackageDdl::GetCreateSQL() const {
  std::string sql = GetHeaderSQL(false);
  if (package_.HasBody()) {
    // The caret on its own line ends the header statement, because header and body must run as two
    // statements.
    sql += "\r\n^\r\n\r\n" + GetBodySQL();
  }
  return sql;
}

std::string PackageDdl::GetAlterSQLFrom(TDbObj& master, bool /*restoring*/) {
  // The body and the name come from the master, not from package_; a master of another kind gives
  // an empty text.
  return master.IsPackage() ? static_cast<TPkgData&>(master).Ddl().GetBodySQL() : std::string();
}

void PackageDdl::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& routine : package_.Routines) {
    routine->Ddl().AddDescriptionStatements(list, only_changed);
  }
}

}  // namespace dbc
