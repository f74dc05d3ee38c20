/*
 * Writes the SQL of domains and collations: CREATE in a compact and an extracted form, and for
 * domains one change per aspect. Depending on the server version an aspect becomes an ALTER DOMAIN
 * or an UPDATE of RDB$FIELDS, and system_tables tells the caller when it is the latter. The clause
 * texts come largely from the Ddl object of the domain's body. GetCreateWithoutCheckSQL and
 * CopyFromHelperDomain change the model for the length of a call and put it back, so nothing else
 * may read the domain meanwhile.
 */
#include "dbcomparer/model/domain.h"

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "dbcomparer/model/containers.h"
#include "fb/collation_attributes.h"
#include "fb/field_type_codes.h"

namespace dbc {

std::string DomainDdl::GetCreateSQL() const {
  // The body is nameless, so it is given the domain's name as caption before it builds the
  // definition. The const method can write here because domain_ is a reference.
  domain_.Body->AltCaption = domain_.Name;
  return "CREATE DOMAIN " + GetFormattedName() + "\r\nAS " + domain_.Body->Ddl().GetCreateSQL();
}

namespace {

// The comments and blanks after the last token of a stored clause.
std::string_view TrailingComments(std::string_view clause) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < clause.size();) {
    const std::size_t skip = base::SkipSqlInert(clause, i);
    const bool comment = clause.substr(i, 2) == "--" || clause.substr(i, 2) == "/*";
    if (skip > i) {
      end = comment ? end : skip;
      i = skip;
    } else {
      end = base::IsBlank(clause[i]) ? end : i + 1;
      ++i;
    }
  }
  // The view points into the caller's text and must not outlive it.
  return clause.substr(end);
}

}  // namespace

// An extracted script writes one clause per line and leaves the defaults out.
std::string DomainDdl::CreateSQL(const DdlStyle& style) const {
  return style.extracted ? ExtractedSQL(style, true) : GetCreateSQL();
}

std::string DomainDdl::CreateWithoutCheckSQL(const DdlStyle& style) const {
  return ExtractedSQL(style, false);
}

std::string DomainDdl::ExtractedSQL(const DdlStyle& style, bool with_check) const {
  const TFldData& body = *domain_.Body;
  // Subtype 1 of CHAR or VARCHAR is treated as octets, for which CharsetClause writes nothing.
  const bool octets =
      (body.RawFieldType == fb::FieldTypeCode::kChar || body.RawFieldType == fb::FieldTypeCode::kVarchar) &&
      body.SubType == 1;
  std::string text = "CREATE DOMAIN " + style.Name(domain_, domain_.Name) + " AS\r\n" +
                     body.Ddl().GetTypeText(style) + style.CharsetClause(body.CharsetName, octets);
  if (body.IsComputed()) {
    text += "\r\nCOMPUTED BY " + base::CloseLineComment(body.Source);
  }
  const bool check = with_check && !body.CheckSource.empty();
  // The server keeps the comments between a DEFAULT and the CHECK after it in both their stored
  // texts: written once, in front of the CHECK, they come back in both.
  const std::string shared = base::Trim(TrailingComments(body.StoredDefaultClause));
  // The merged form needs all of this: a CHECK to write, comments behind the default, an extracted
  // default equal to the stored clause, and a CHECK text that opens with the same comments. If one
  // fails, both clauses are written separately.
  const bool check_after_default =
      check && !shared.empty() &&
      base::CloseLineComment(body.StoredDefaultClause) == body.Ddl().ExtractedDefaultClause() &&
      body.Ddl().ExtractedCheckClause().starts_with(shared);
  if (check_after_default) {
    const std::string_view stored = body.StoredDefaultClause;
    text += "\r\n" + base::TrimRight(stored.substr(0, stored.size() - TrailingComments(stored).size())) +
            " " + body.Ddl().ExtractedCheckClause();
  } else if (!body.DefaultSource.empty()) {
    text += "\r\n" + body.Ddl().ExtractedDefaultClause();
  }
  // Stands between DEFAULT and CHECK when they are separate, and after both when they are merged.
  if (body.NotNull) {
    text += "\r\nNOT NULL";
  }
  if (check && !check_after_default) {
    text += "\r\n" + body.Ddl().ExtractedCheckClause();
  }
  if (const std::string collate = style.CollateClause(body.CollationName, body.CharsetName);
      !collate.empty()) {
    // Drops the blank that CollateClause puts in front, as the clause starts a line of its own
    // here.
    text += "\r\n" + collate.substr(1);
  }
  return text;
}

std::string DomainDdl::GetCreateWithoutCheckSQL() const {
  TFldData& body = *domain_.Body;
  std::string check;
  // GetCreateSQL reads the CHECK from the body, so it is swapped out for the call. Both exits swap
  // it back; otherwise the model would lose its CHECK and GetAddCheckSQL could find none to add.
  std::swap(check, body.CheckSource);
  std::string sql;
  try {
    sql = GetCreateSQL();
  } catch (...) {
    std::swap(check, body.CheckSource);
    throw;
  }
  std::swap(check, body.CheckSource);
  return sql;
}

bool DomainDdl::CheckReadsObjects() const {
  // Any dependency of a domain with a CHECK counts; the kind of the object it leads to is not
  // tested.
  return !domain_.Body->CheckSource.empty() && !domain_.Dependencies.empty();
}

std::string DomainDdl::AddCheckSQL(const DdlStyle& style) const {
  return "ALTER DOMAIN " + style.Name(domain_, domain_.Name) + " ADD " +
         domain_.Body->Ddl().ExtractedCheckClause();
}

std::string DomainDdl::GetAlterSQLFrom(TDbObj& master, bool /*restoring*/) {
  // The result of this call is the stored Differences; the empty string means there is no single
  // ALTER statement to run.
  domain_.Differences = domain_.CompareWith(&master);
  return {};
}

// Returns a script of three statements: create a helper domain with this definition, copy columns
// from its RDB$FIELDS row, drop it. The server compiles the clause to BLR when it creates the
// helper, which a plain UPDATE with source text could not do. The last statement carries no
// terminator.
std::string DomainDdl::CopyFromHelperDomain(const std::string& set_lines) {
  const std::string own_name = domain_.Name;
  // The callers' set_lines select from this same name, so a change here must be made in
  // GetAddCheckSQL and GetDefaultSQL too.
  const std::string temp = "QVS$DBC$DMN$TEMP";
  // Both generators read the name from the model, hence the temporary rename. It has to be undone
  // on an exception as well, or the domain would go on under the helper's name.
  domain_.Name = temp;
  std::string create;
  std::string drop;
  try {
    create = GetCompareCreateSQL();
    drop = GetDropSQL();
  } catch (...) {
    domain_.Name = own_name;
    throw;
  }
  domain_.Name = own_name;
  return create + ";\r\n\r\nUPDATE RDB$FIELDS\r\n" + set_lines +
         "\r\nWHERE RDB$FIELD_NAME = " + SqlLiteral(own_name) + ";\r\n\r\n" + drop;
}

std::string DomainDdl::GetAddCheckSQL(bool& system_tables) {
  if (IsFirebird2Up(domain_.GetServerVersion())) {
    system_tables = false;
    return domain_.Body->CheckSource.empty()
               ? ""
               : AlterHead() + "\r\n  ADD CHECK " + base::CloseLineComment(domain_.Body->CheckSource);
  }
  system_tables = true;
  const std::string temp = SqlLiteral("QVS$DBC$DMN$TEMP");
  // Source and BLR have to be copied together: the server enforces the BLR, while the source is
  // only the readable text.
  return CopyFromHelperDomain(
      "SET RDB$VALIDATION_SOURCE = (SELECT RDB$VALIDATION_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " +
      temp +
      "),\r\n    RDB$VALIDATION_BLR    = (SELECT RDB$VALIDATION_BLR    FROM RDB$FIELDS WHERE RDB$FIELD_NAME "
      "= " +
      temp + ")");
}

std::string DomainDdl::GetDropCheckSQL(bool& system_tables) const {
  if (IsFirebird2Up(domain_.GetServerVersion())) {
    system_tables = false;
    // DROP CONSTRAINT needs no name, because a domain has at most one CHECK.
    return domain_.Body->CheckSource.empty() ? "" : AlterHead() + "\r\n  DROP CONSTRAINT";
  }
  system_tables = true;
  return "UPDATE RDB$FIELDS\r\nSET RDB$VALIDATION_BLR = NULL, RDB$VALIDATION_SOURCE = NULL\r\nWHERE "
         "(RDB$FIELD_NAME = " +
         SqlLiteral(domain_.Name) + ")";
}

std::string DomainDdl::GetNullSQL(bool& system_tables) const {
  if (IsFirebird3Up(domain_.GetServerVersion())) {
    system_tables = false;
    return AlterHead() + (domain_.Body->NotNull ? "\r\n  SET NOT NULL" : "\r\n  DROP NOT NULL");
  }
  system_tables = true;
  // The flag is 1 for NOT NULL and NULL for a nullable domain.
  return std::string("UPDATE RDB$FIELDS SET RDB$NULL_FLAG = ") + (domain_.Body->NotNull ? "1" : "NULL") +
         "\r\nWHERE (RDB$FIELD_NAME = " + SqlLiteral(domain_.Name) + ")";
}

std::string DomainDdl::GetDefaultSQL(bool& system_tables) {
  const std::string value = domain_.Body->GetDefaultValue();
  if (IsFirebird2Up(domain_.GetServerVersion())) {
    system_tables = false;
    return AlterHead() + (value.empty() ? "\r\n  DROP DEFAULT" : "\r\n  SET DEFAULT " + value);
  }
  system_tables = true;
  // Removing a default needs no helper domain, since there is no BLR to obtain; clearing both
  // columns is enough.
  if (value.empty()) {
    return "UPDATE RDB$FIELDS\r\nSET RDB$DEFAULT_VALUE = NULL, RDB$DEFAULT_SOURCE = NULL\r\nWHERE "
           "(RDB$FIELD_NAME = " +
           SqlLiteral(domain_.Name) + ")";
  }
  const std::string temp = SqlLiteral("QVS$DBC$DMN$TEMP");
  return CopyFromHelperDomain(
      "SET RDB$DEFAULT_SOURCE = (SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " + temp +
      "),\r\n    RDB$DEFAULT_VALUE  = (SELECT RDB$DEFAULT_VALUE  FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " +
      temp + ")");
}

std::string DomainDdl::GetTypeSQL(bool force, bool& system_tables) const {
  return domain_.Body->Ddl().GetAlterTypeSQL(force, system_tables);
}

std::string DomainDdl::GetCollationSQL(bool& system_tables) const {
  if (IsFirebird3Up(domain_.GetServerVersion())) {
    // An empty result means there is nothing to run, and system_tables keeps the value the caller
    // gave it.
    return {};
  }
  system_tables = true;
  std::string sql;
  // Collation ids are numbered within a character set, so the lookup needs CharsetId beside the
  // name.
  if (!domain_.Body->CollationName.empty()) {
    sql =
        "UPDATE RDB$FIELDS\r\n   SET RDB$COLLATION_ID =\r\n       (SELECT RDB$COLLATION_ID FROM "
        "RDB$COLLATIONS\r\n        WHERE (RDB$COLLATION_NAME = " +
        SqlLiteral(domain_.Body->CollationName) +
        ") AND (RDB$CHARACTER_SET_ID = " + std::to_string(domain_.Body->CharsetId) + "))";
  } else {
    sql = "UPDATE RDB$FIELDS SET RDB$COLLATION_ID = NULL";
  }
  return sql + "\r\n WHERE RDB$FIELD_NAME = " + SqlLiteral(domain_.Name);
}

std::string CollationDdl::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  // An external base is written as a string literal, FROM EXTERNAL ('x'), and a collation of the
  // database as an identifier, FROM x.
  std::string text =
      "CREATE COLLATION " + style.Name(collation_, collation_.Name) + "\r\nFOR " + collation_.CharsetName +
      "\r\n" +
      (collation_.BaseIsExternal ? "FROM EXTERNAL (" + SqlLiteral(collation_.BaseCollation) + ")"
                                 : "FROM " + collation_.BaseCollation) +
      "\r\n" + fb::CollationAttributesText(collation_.Attributes);
  // Removes the line break left at the end when there is no attributes text.
  text = base::Trim(text);
  if (const std::string specific = fb::AcceptedSpecificAttributes(collation_.SpecificAttributes);
      !specific.empty()) {
    text = base::Trim(text + "\r\n" + SqlLiteral(specific));
  }
  return text;
}

std::string CollationDdl::GetCreateSQL() const {
  std::string sql = "CREATE COLLATION " + GetFormattedName() + " FOR " + collation_.CharsetName + "\r\n";
  sql += !collation_.BaseCollation.empty() ? "FROM " + collation_.BaseCollation
                                           : "EXTERNAL(" + SqlLiteral(collation_.ExternalName) + ")";
  sql += "\r\n" + fb::CollationAttributesText(collation_.Attributes);
  // Writes what AcceptedSpecificAttributes returns, not the stored text; if that is empty, the
  // literal and its line are left out.
  const std::string specific = fb::AcceptedSpecificAttributes(collation_.SpecificAttributes);
  if (!specific.empty()) {
    sql += "\r\n" + SqlLiteral(specific);
  }
  return sql;
}

}  // namespace dbc
