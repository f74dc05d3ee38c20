// GRANT statements: object privileges merged per grantee and object and grouped by the kind of
// grantee, and the DDL privileges of servers that have them.
#include "scriptrunner/extract/metadata/extract_privileges.h"

#include <functional>
#include <map>
#include <optional>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/privileges.h"
#include "fb/object_types.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

using PendingGrant = dbc::ExtractedGrant;
using enum dbc::ExtractedGrant::Bit;

// Turns the rows of rdb$user_privileges into GRANT statements in two independent runs, one for
// object privileges and one for DDL privileges. In the first, a row is filtered against the
// extraction options, then merged with its neighbours into one pending grant, which is rendered
// once the target changes and stored under the kind of its grantee. The groups are written after
// the last row, so the output follows a fixed order of sections and not that of the query. The DDL
// run neither filters nor merges and writes row by row. Both take options, connection and output
// from the extractor they refer to.
enum class GrantGroup { kUsers, kRoles, kViews, kTriggers, kProcedures, kFunctions };

using fb::ObjectType;

// Works on the raw catalog number, so a code without an ObjectType simply matches nothing.
bool Is(int code, ObjectType type) {
  return code == fb::Code(type);
}

}  // namespace

// Decides whether one catalog row becomes part of a grant. The tests run from the general
// exclusions to the name lists and the first that applies settles the result, so the exclusions
// hold even when object checking is switched off.
bool PrivilegeExtraction::PrivilegeRowUsed(const std::string& grantee, int grantee_type,
                                           const std::string& object, int object_type,
                                           const std::string& privilege) const {
  using enum TExtractObject;
  // USAGE of domains, character sets and collations is everyone's.
  if (privilege == "G" && (Is(object_type, ObjectType::kDomain) || Is(object_type, ObjectType::kCharset) ||
                           Is(object_type, ObjectType::kCollation))) {
    return false;
  }
  // System objects that everyone may use: PUBLIC rows on RDB$ names are dropped on every server,
  // those on MON$ and SEC$ names only where the server has packages.
  if (grantee == "PUBLIC") {
    if (object.starts_with("RDB$")) {
      return false;
    }
    if (object.starts_with("MON$") || object.starts_with("SEC$")) {
      return (extractor_.ServerFeatures() & kFeaturePackages) == 0;
    }
  }
  if (extractor_.ExcludeQVSObjects && (grantee.starts_with("QVS$") || object.starts_with("QVS$"))) {
    return false;
  }
  // Without this option the name lists are not consulted and each row that got this far is used.
  if (!extractor_.Options.Has(TExtractOption::eopCheckPrivilegesObjects)) {
    return true;
  }
  const auto list_of = [&](int code) -> const std::vector<std::string>* {
    // A code with no known type is treated as the database, which ends in the default branch: no
    // list, so the name counts as not selected.
    switch (fb::ObjectTypeOf(code).value_or(ObjectType::kDatabase)) {
      case ObjectType::kRelation:
        return extractor_.NameList(eoTable);
      case ObjectType::kView:
        return extractor_.NameList(eoView);
      case ObjectType::kTrigger:
        return extractor_.NameList(eoTrigger);
      case ObjectType::kProcedure:
        return extractor_.NameList(eoProcedure);
      case ObjectType::kException:
        return extractor_.NameList(eoException);
      case ObjectType::kRole:
        return extractor_.NameList(eoRole);
      case ObjectType::kGenerator:
        return extractor_.NameList(eoGenerator);
      case ObjectType::kFunction:
        return extractor_.NameList(eoFunction);
      case ObjectType::kPackage:
        return extractor_.NameList(eoPackage);
      default:
        return nullptr;
    }
  };
  // Grantees are only ever relations, routines and triggers; an object of type "relation" may be a
  // table or a view.
  const auto grantee_list = [&]() -> const std::vector<std::string>* {
    // These types have no grantee list. Roles lose nothing by it, because grantee_selected accepts
    // a role before it asks for the list.
    const bool object_only = Is(grantee_type, ObjectType::kException) ||
                             Is(grantee_type, ObjectType::kRole) || Is(grantee_type, ObjectType::kGenerator);
    return object_only ? nullptr : list_of(grantee_type);
  };
  const auto in = [](const std::vector<std::string>* list, const std::string& name) {
    return list != nullptr && IndexOfExact(*list, name) >= 0;
  };
  const auto relation_or_listed = [&](const std::string& name) {
    return Is(object_type, ObjectType::kRelation)
               ? in(extractor_.NameList(eoTable), name) || in(extractor_.NameList(eoView), name)
               : in(list_of(object_type), name);
  };
  // Users and roles pass as grantees without a lookup, since the script may name them without
  // extracting them. Other grantees must be in the list of their type unless
  // eopDontCheckPrivilegeUser waives that.
  const bool grantee_selected = Is(grantee_type, ObjectType::kUser) || Is(grantee_type, ObjectType::kRole) ||
                                extractor_.Options.Has(TExtractOption::eopDontCheckPrivilegeUser) ||
                                in(grantee_list(), grantee);
  const bool object_selected = Is(object_type, ObjectType::kUser) || relation_or_listed(object);
  if (grantee_selected && object_selected) {
    return true;
  }
  if (extractor_.Options.Has(TExtractOption::eopExtractObjectPrivilegesAnyway) &&
      relation_or_listed(grantee)) {
    return true;
  }
  // A selected view, trigger or procedure keeps its grants even when the object granted on is not
  // selected. For example, procedure P in the list with SELECT on an unlisted table T still gets
  // its GRANT.
  return (Is(grantee_type, ObjectType::kView) || Is(grantee_type, ObjectType::kTrigger) ||
          Is(grantee_type, ObjectType::kProcedure)) &&
         grantee_selected;
}

// Once OnError has taken the failure, this returns normally and the caller goes on writing its
// section; without a handler the exception ends the extraction of the section.
void PrivilegeExtraction::OpenSectionFile(const std::string& name) {
  try {
    extractor_.output_.Writer().OpenFile(extractor_.output_folder_ + name, false);
  } catch (const std::exception& error) {
    if (!extractor_.OnError) {
      throw;
    }
    extractor_.OnError(TExtractObject::eoObjectFile, extractor_.output_folder_ + name, error.what());
  }
}

void PrivilegeExtraction::ExtractPrivileges() {
  extractor_.Notify(extractor_.OnBeforeExtractObjects, TExtractObject::eoPrivileges, {});
  if (extractor_.VCSFiles) {
    OpenSectionFile("Privileges.sql");
  }
  // The banner comes after the file is opened, so that in per-object mode it heads the new file.
  extractor_.output_.SectionBanner("Privileges");
  // Maps a grantee's name to 1 for a view, 2 for a trigger, 3 for a procedure and 4 for a
  // function. The flush below uses the number as an index, so the constants in this query and the
  // order of kByKind must change together. If a name turns up twice, emplace keeps the first.
  std::map<std::string, int> kinds;
  ForEachCatalogRow(
      *extractor_.connection_,
      "select rdb$relation_name as NAME, cast(1 as integer) as KIND from rdb$relations\r\n"
      "where not (rdb$view_blr is null)\r\nunion all\r\n"
      "select rdb$trigger_name, cast(2 as integer) from rdb$triggers\r\nunion all\r\n"
      "select rdb$procedure_name, cast(3 as integer) from rdb$procedures\r\nunion all\r\n"
      "select rdb$function_name, cast(4 as integer) from rdb$functions",
      [&](const dbc::Row& row) { kinds.emplace(row.Text("NAME"), static_cast<int>(row.Int("KIND"))); });
  std::string sql =
      "select rdb$user,\r\nrdb$grantor,\r\nrdb$privilege,\r\nrdb$grant_option,\r\nrdb$relation_name,\r\n"
      "rdb$field_name,\r\nrdb$user_type,\r\nrdb$object_type\r\nfrom rdb$user_privileges\r\n";
  if (extractor_.PrivilegeNames.empty()) {
    sql += "where (rdb$user <> 'SYSDBA') and (rdb$object_type < 20)\r\n";
  } else {
    // A row qualifies when a requested name is its grantee or its object. With names A and B the
    // condition is two such pairs joined by "or", and the outer parentheses keep it apart from the
    // SYSDBA test.
    sql += "where (rdb$user <> 'SYSDBA') and (";
    for (std::size_t i = 0; i < extractor_.PrivilegeNames.size(); ++i) {
      const std::string name = QuoteSQLString(extractor_.PrivilegeNames[i]);
      sql += (i > 0 ? "\r\nor\r\n" : "") + std::string("((rdb$user = ") + name +
             ") or (rdb$relation_name = " + name + "))";
    }
    sql += ")\r\n";
  }
  // Merging depends on this order: only adjacent rows are compared, so the rows of one grantee and
  // object must follow each other. The grant option comes last, which keeps rows with and without
  // it in separate runs.
  sql += "order by rdb$user_type desc, rdb$user, rdb$object_type, rdb$relation_name, rdb$grant_option";

  std::map<GrantGroup, std::vector<std::string>> groups;
  const dbc::DdlStyle style = extractor_.Style();
  std::optional<PendingGrant> pending;
  // Renders the pending grant, files it under its group and empties the slot; with nothing pending
  // it does nothing, as before the first row. The role test comes first because the name lookup
  // knows nothing of roles, and the plain user test comes last. A grantee that fits no branch adds
  // no statement.
  const auto flush = [&]() {
    if (!pending) {
      return;
    }
    const std::string text =
        dbc::ExtractedGrantSQL(*pending, style, (extractor_.ServerFeatures() & kFeatureSqlSecurity) != 0) +
        ";";
    if (Is(pending->grantee_type, ObjectType::kRole)) {
      groups[GrantGroup::kRoles].push_back(text);
    } else if (const auto kind = kinds.find(pending->grantee); kind != kinds.end()) {
      static constexpr GrantGroup kByKind[] = {GrantGroup::kViews, GrantGroup::kTriggers,
                                               GrantGroup::kProcedures, GrantGroup::kFunctions};
      // Kinds start at 1 and the array at 0: a procedure has kind 3 and reads index 2,
      // kProcedures.
      groups[kByKind[kind->second - 1]].push_back(text);
    } else if (Is(pending->grantee_type, ObjectType::kUser)) {
      groups[GrantGroup::kUsers].push_back(text);
    }
    pending.reset();
  };
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    PendingGrant grant;
    grant.grantee = row.Text("RDB$USER");
    grant.object = row.Text("RDB$RELATION_NAME");
    grant.grant_option = static_cast<int>(row.Int("RDB$GRANT_OPTION"));
    grant.grantee_type = static_cast<int>(row.Int("RDB$USER_TYPE"));
    grant.object_type = static_cast<int>(row.Int("RDB$OBJECT_TYPE"));
    // Upper case is needed both by the USAGE test in PrivilegeRowUsed and by the switch below.
    const std::string privilege = base::AsciiUpper(row.Text("RDB$PRIVILEGE"));
    if (!PrivilegeRowUsed(grant.grantee, grant.grantee_type, grant.object, grant.object_type, privilege)) {
      return;
    }
    if (!pending || !pending->SameTarget(grant)) {
      flush();
      pending = grant;
    }
    const std::string field = row.Text("RDB$FIELD_NAME");
    switch (privilege.empty() ? ' ' : privilege[0]) {
      case 'S':
        pending->bits |= kSelect;
        break;
      case 'I':
        pending->bits |= kInsert;
        break;
      case 'U':
        // Without a field name the privilege covers the whole table and is a bit; with one it
        // covers that column only and the name is collected. REFERENCES below works the same way.
        if (field.empty()) {
          pending->bits |= kUpdate;
        } else {
          pending->update_columns.push_back(field);
        }
        break;
      case 'D':
        pending->bits |= kDelete;
        break;
      case 'R':
        if (field.empty()) {
          pending->bits |= kReferences;
        } else {
          pending->reference_columns.push_back(field);
        }
        break;
      case 'X':
        pending->bits |= kExecute;
        break;
      case 'M':
        // For role membership the field name column holds no column: a D there marks the role as
        // granted by default.
        pending->bits |= kMember | (base::AsciiUpper(field) == "D" ? kDefaultRole : 0u);
        break;
      case 'E':
        pending->bits |= kEncrypt;
        break;
      case 'G':
        pending->bits |= kUsage;
        break;
      default:
        break;
    }
  });
  // No further row follows to push out the last grant, so it is flushed here.
  flush();
  static const std::pair<GrantGroup, const char*> kTitles[] = {
      {GrantGroup::kUsers, "users"},           {GrantGroup::kRoles, "roles"},
      {GrantGroup::kViews, "views"},           {GrantGroup::kTriggers, "triggers"},
      {GrantGroup::kProcedures, "procedures"}, {GrantGroup::kFunctions, "functions"}};
  // This array, not the map, sets the order of the sections. A group without statements gets no
  // heading.
  for (const auto& [group, title] : kTitles) {
    const auto found = groups.find(group);
    if (found == groups.end() || found->second.empty()) {
      continue;
    }
    std::string text = std::string("\r\n/* Privileges of ") + title + " */\r\n";
    for (const std::string& statement : found->second) {
      text += statement + "\r\n";
    }
    extractor_.output_.Write(text);
  }
}

// Each row gives its own statement, ended with the output's current terminator. The query takes
// object types from 20 up, and neither PrivilegeNames nor PrivilegeRowUsed narrows the result.
void PrivilegeExtraction::ExtractDDLPrivileges() {
  extractor_.Notify(extractor_.OnBeforeExtractObjects, TExtractObject::eoPrivileges, {});
  if (extractor_.VCSFiles) {
    OpenSectionFile("PrivilegesDDL.sql");
  }
  extractor_.output_.SectionBanner("DDL privileges");
  ForEachCatalogRow(
      *extractor_.connection_,
      "select rdb$user,\r\nrdb$grantor,\r\nrdb$privilege,\r\nrdb$grant_option,\r\nrdb$relation_name,\r\n"
      "rdb$user_type,\r\nrdb$object_type\r\nfrom rdb$user_privileges\r\n"
      "where (rdb$user <> 'SYSDBA') and (rdb$object_type >= 20)\r\n"
      "order by rdb$user_type desc, rdb$user, rdb$object_type",
      [&](const dbc::Row& row) {
        const std::string privilege = base::AsciiUpper(row.Text("RDB$PRIVILEGE"));
        const char letter = privilege.empty() ? ' ' : privilege[0];
        const int object_type = static_cast<int>(row.Int("RDB$OBJECT_TYPE"));
        const std::string text =
            dbc::ExtractedDdlGrantSQL(letter, object_type, static_cast<int>(row.Int("RDB$USER_TYPE")),
                                      row.Text("RDB$USER"), extractor_.Style());
        // An empty text means there is no statement for this row, and writing it would leave a
        // lone terminator in the script.
        if (text.empty()) {
          return;
        }
        extractor_.output_.Write(text + extractor_.output_.Terminator() + "\r\n");
      });
}

}  // namespace qvs
