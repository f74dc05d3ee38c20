/*
 * Supplies the shared behaviour behind the statement writers: name formatting, the CREATE OR ALTER
 * form, the comparison before an ALTER, and description statements. Kinds override the parts they
 * need and call back into these. Dialect, server version and the set of compared object types come
 * from the object's owner.
 */
#include "dbcomparer/model/object_ddl.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/db_object.h"
#include "dbcomparer/model/description_sql.h"
#include "dbcomparer/options/reserved_words.h"

namespace dbc {

std::string ObjectDdl::GetAlterSQL() const {
  return MakeComment("Alter " + object_.GetCaption());
}

std::string ObjectDdl::GetAlterEmptyBodySQL() const {
  return MakeComment("Alter " + object_.GetCaption());
}

std::string ObjectDdl::GetCreateEmptyBodySQL() const {
  return "/* Creating " + object_.Name + " with empty body */";
}

std::string ObjectDdl::GetFormattedName() const {
  return FormatName(object_.Name);
}

std::string ObjectDdl::FormatName(std::string_view identifier) const {
  // Without an owner there is no dialect or server version to format by, so the name goes out
  // unchanged.
  if (object_.Owner == nullptr) {
    return std::string(identifier);
  }
  return FormatIdentifier(identifier, object_.Owner->ServerOptions.SQLDialect,
                          object_.Owner->GetServerVersion());
}

std::string ObjectDdl::GetCreateOrAlterSQL() const {
  std::string text = GetCompareCreateSQL();
  const bool may_create_or_alter = object_.IsView() || object_.Kind == ObjKind::Procedure ||
                                   object_.IsTrigger() || object_.IsStoredFunction();
  // Only views, procedures, triggers and stored functions on a new enough server get the combined
  // form; the rest keep the plain CREATE.
  if (!may_create_or_alter || !IsFirebird25Up(object_.GetServerVersion())) {
    return text;
  }
  const std::string upper = base::Utf8UpperCase(base::Trim(text));
  // The check runs on a trimmed copy, so leading whitespace does not hide the verb. Text that
  // starts otherwise, such as with a comment, is returned as it is.
  if (!upper.starts_with("CREATE ")) {
    return text;
  }
  // The position is searched in the untrimmed text to keep its leading whitespace. With two spaces
  // before CREATE VIEW V it is 2, and the six letters there become CREATE OR ALTER.
  const std::size_t at = base::Utf8UpperCase(text).find("CREATE");
  return text.replace(at, 6, "CREATE OR ALTER");
}

std::string ObjectDdl::GetAlterSQLFrom(TDbObj& master, bool /*restoring*/) {
  // Overrides call this for its side effect: it stores the fresh differences that they test next.
  // The empty result means that this level has no ALTER of its own.
  object_.Differences = object_.CompareWith(&master);
  return {};
}

std::string ObjectDdl::GetDescriptionSQL() const {
  if (object_.Owner == nullptr || !Contains(object_.Owner->ObjectSet, TCmpObjType::coDescription)) {
    return {};
  }
  return DescriptionStatement(object_);
}

void ObjectDdl::AddOwnDescription(DescriptionList& list, bool only_changed) const {
  bool wanted = false;
  if (!only_changed) {
    wanted = !object_.Description.empty();
  } else if (object_.Counterpart != nullptr) {
    // A description that was emptied counts as changed too, so the old one can be cleared. An
    // object without a counterpart is listed only if it has a description.
    wanted = object_.Counterpart->Description != object_.Description;
  } else {
    wanted = !object_.Description.empty();
  }
  if (wanted) {
    list.emplace_back(GetDescriptionSQL(), &object_);
  }
}

void ObjectDdl::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
}

std::string ObjectDdl::GetDescriptionText(bool only_changed) const {
  DescriptionList list;
  AddDescriptionStatements(list, only_changed);
  std::string text;
  for (const auto& [statement, object] : list) {
    // Each statement gets its terminator and a blank line; the trim at the end removes the blank
    // line after the last one.
    text += statement + ";\r\n\r\n";
  }
  return base::Trim(text);
}

}  // namespace dbc
