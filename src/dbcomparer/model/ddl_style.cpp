/*
 * Turns the choices held in a DdlStyle into SQL fragments: verbs, the SQL SECURITY clause, names,
 * and the CHARACTER SET and COLLATE clauses. CharsetClause and CollateClause return either an
 * empty string or text with a leading blank, so a caller can append the result without testing it.
 */
#include "dbcomparer/model/ddl_style.h"

#include "dbcomparer/model/db_object.h"

namespace dbc {

std::string_view VerbText(DdlVerb verb) {
  switch (verb) {
    case DdlVerb::kCreate:
      return "CREATE";
    case DdlVerb::kCreateOrAlter:
      return "CREATE OR ALTER";
    case DdlVerb::kAlter:
      return "ALTER";
    case DdlVerb::kRecreate:
      return "RECREATE";
  }
  return "CREATE";
}

std::string SqlSecurityText(int value) {
  switch (value) {
    case 1:
      return "SQL SECURITY INVOKER";
    case 2:
      return "SQL SECURITY DEFINER";
    default:
      return {};
  }
}

std::string DdlStyle::Name(const TDbObj& object, std::string_view text) const {
  return name ? name(text) : object.Ddl().FormatName(text);
}

std::string DdlStyle::CharsetClause(const std::string& charset, bool octets) const {
  if (octets || charset.empty()) {
    return {};
  }
  return charset != default_charset || always_charset ? " CHARACTER SET " + charset : std::string();
}

std::string DdlStyle::CollateClause(const std::string& collation, const std::string& charset) const {
  if (collation.empty()) {
    return {};
  }
  // Without a default_collation callback no collation counts as the default, so any non-empty one
  // is written.
  const bool is_default = default_collation && collation == default_collation(charset);
  return is_default && !always_collate ? std::string() : " COLLATE " + collation;
}

}  // namespace dbc
