// Descriptions of objects, columns and parameters, as COMMENT ON, as the script engine's DESCRIBE,
// or as UPDATEs of the system tables for old servers.
#include "scriptrunner/extract/metadata/extract_descriptions.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/description_sql.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {

// Ties a kind of object to the system table and name column that hold its description, to the SQL
// word for it and to the extension of its object file. The pointers refer to string literals, so
// copies can be kept freely.
struct DescriptionExtraction::ObjectTable {
  TExtractObject list;
  const char* ext;
  const char* table;
  const char* column;
  const char* word;
};

namespace {

// An empty result marks the kinds that are no objects of their own, such as columns and
// parameters; ExtractDescriptions sends those to other methods. Tables and views share
// RDB$RELATIONS, and both kinds of function share RDB$FUNCTIONS, so the list of names has to tell
// them apart.
std::optional<DescriptionExtraction::ObjectTable> ObjectTableOf(TExtractObject kind) {
  using enum TExtractObject;
  switch (kind) {
    case eoDomain:
      return DescriptionExtraction::ObjectTable{eoDomain, "dom", "RDB$FIELDS", "RDB$FIELD_NAME", "DOMAIN"};
    case eoTable:
      return DescriptionExtraction::ObjectTable{eoTable, "tbl", "RDB$RELATIONS", "RDB$RELATION_NAME",
                                                "TABLE"};
    case eoView:
      return DescriptionExtraction::ObjectTable{eoView, "view", "RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW"};
    case eoProcedure:
      return DescriptionExtraction::ObjectTable{eoProcedure, "sp", "RDB$PROCEDURES", "RDB$PROCEDURE_NAME",
                                                "PROCEDURE"};
    case eoTrigger:
      return DescriptionExtraction::ObjectTable{eoTrigger, "trg", "RDB$TRIGGERS", "RDB$TRIGGER_NAME",
                                                "TRIGGER"};
    case eoGenerator:
      return DescriptionExtraction::ObjectTable{eoGenerator, "gen", "RDB$GENERATORS", "RDB$GENERATOR_NAME",
                                                "GENERATOR"};
    case eoException:
      return DescriptionExtraction::ObjectTable{eoException, "exc", "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME",
                                                "EXCEPTION"};
    case eoUDF:
      return DescriptionExtraction::ObjectTable{eoUDF, "udf", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME",
                                                "EXTERNAL FUNCTION"};
    case eoRole:
      return DescriptionExtraction::ObjectTable{eoRole, "role", "RDB$ROLES", "RDB$ROLE_NAME", "ROLE"};
    case eoIndex:
      return DescriptionExtraction::ObjectTable{eoIndex, "idx", "RDB$INDICES", "RDB$INDEX_NAME", "INDEX"};
    case eoPackage:
      return DescriptionExtraction::ObjectTable{eoPackage, "pkg", "RDB$PACKAGES", "RDB$PACKAGE_NAME",
                                                "PACKAGE"};
    case eoFunction:
      return DescriptionExtraction::ObjectTable{eoFunction, "sf", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME",
                                                "FUNCTION"};
    case eoCollation:
      return DescriptionExtraction::ObjectTable{eoCollation, "clt", "RDB$COLLATIONS", "RDB$COLLATION_NAME",
                                                "COLLATION"};
    default:
      return std::nullopt;
  }
}

// The name is converted once and each item during the search. Only ASCII letters are folded, so
// other letters must match exactly.
bool ContainsIgnoringCase(const std::vector<std::string>& list, const std::string& name) {
  const std::string upper = base::AsciiUpper(name);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return base::AsciiUpper(item) == upper; });
}

}  // namespace

bool DescriptionExtraction::DescriptionsAsUpdate() const {
  // Servers with packages refuse UPDATEs of their system tables: COMMENT ON works there instead.
  return extractor_.Options.Has(TExtractOption::eopDescAsUpdate) &&
         (extractor_.ServerFeatures() & kFeaturePackages) == 0;
}

// eopUseComment wins over the rest. With eopDescAsUpdate alone, a server without packages gets
// udSysTables and one with packages gets udComment. With neither option the result is udDescribe.
dbc::TUpdateDescriptionType DescriptionExtraction::DescriptionMode() const {
  if (extractor_.Options.Has(TExtractOption::eopUseComment) ||
      (extractor_.Options.Has(TExtractOption::eopDescAsUpdate) && !DescriptionsAsUpdate())) {
    return dbc::TUpdateDescriptionType::udComment;
  }
  return DescriptionsAsUpdate() ? dbc::TUpdateDescriptionType::udSysTables
                                : dbc::TUpdateDescriptionType::udDescribe;
}

void DescriptionExtraction::ExtractAllDescriptions() {
  using enum TExtractObject;
  // Objects come first, then their columns and parameters. The kinds ending in Descriptions have
  // no name list of their own and borrow that of their owner.
  for (const TExtractObject kind :
       {eoCollation, eoDomain, eoTable, eoView, eoUDF, eoProcedure, eoFunction, eoPackage, eoTrigger,
        eoException, eoGenerator, eoIndex, eoRole, eoTableFieldDescriptions, eoViewFieldDescriptions,
        eoProcedureParamDescriptions, eoFunctionArgDescriptions}) {
    if (kind == eoPackage && (extractor_.ServerFeatures() & kFeaturePackages) == 0) {
      continue;
    }
    ExtractDescriptions(kind);
  }
}

// The prefix separates the text from what an object file already holds, so it is used for those
// files and ignored for the common script.
void DescriptionExtraction::WriteDescription(const std::string& text, const std::string& object_file,
                                             const std::string& ext, const std::string& prefix) {
  if (extractor_.VCSFiles) {
    extractor_.output_.AppendToObjectFile(prefix + text, object_file, true, ext);
  } else {
    extractor_.output_.Write(text);
  }
  extractor_.output_.CommitAfterDDL();
}

// Finds the names that a kind depends on, leaves early if there are none, and passes the work to
// the method for that kind. The two events enclose the work, so an early return raises neither.
void DescriptionExtraction::ExtractDescriptions(TExtractObject kind) {
  using enum TExtractObject;
  const std::vector<std::string>* list = nullptr;
  switch (kind) {
    case eoTableFieldDescriptions:
      list = extractor_.NameList(eoTable);
      break;
    case eoViewFieldDescriptions:
      list = extractor_.NameList(eoView);
      break;
    case eoProcedureParamDescriptions:
      list = extractor_.NameList(eoProcedure);
      break;
    case eoFunctionArgDescriptions:
      list = extractor_.NameList(eoFunction);
      break;
    case eoIndex:
      // Index names come from the schema, while the other kinds use the names listed for the
      // extraction.
      list = &extractor_.schema_.IndexNames();
      break;
    default:
      list = extractor_.NameList(kind);
  }
  const bool routine_params = kind == eoProcedureParamDescriptions || kind == eoFunctionArgDescriptions;
  // Parameters can belong to routines inside packages, so an empty list of routines does not end
  // the work while packages are selected.
  if ((list == nullptr || list->empty()) && !(routine_params && !extractor_.NameList(eoPackage)->empty())) {
    return;
  }
  extractor_.Notify(extractor_.OnBeforeExtractObjects, kind, "comment");
  // Kinds with an entry in ObjectTableOf share one method; the rest need queries of their own.
  if (const std::optional<ObjectTable> table = ObjectTableOf(kind)) {
    ObjectDescriptions(*table, *list);
    // Routines inside packages have no kind of their own in the list, so they are written right
    // after the packages, and just when eopUseComment is set.
    if (kind == eoPackage && extractor_.Options.Has(TExtractOption::eopUseComment)) {
      PackageRoutineDescriptions();
    }
  } else if (kind == eoTableFieldDescriptions || kind == eoViewFieldDescriptions) {
    ColumnDescriptions(kind == eoViewFieldDescriptions);
  } else if (routine_params) {
    ParameterDescriptions(kind == eoFunctionArgDescriptions);
  }
  extractor_.Notify(extractor_.OnAfterExtractObjects, kind, {});
}

void DescriptionExtraction::ObjectDescriptions(const ObjectTable& object,
                                               const std::vector<std::string>& list) {
  // Older catalogs have no RDB$DESCRIPTION in the tables of generators and roles, so the query
  // would fail there.
  if (object.list == TExtractObject::eoGenerator &&
      (extractor_.ServerFeatures() & kFeatureGeneratorDescriptions) == 0) {
    return;
  }
  if (object.list == TExtractObject::eoRole &&
      (extractor_.ServerFeatures() & kFeatureRoleDescriptions) == 0) {
    return;
  }
  const bool index = object.list == TExtractObject::eoIndex;
  // An index is described in the file of its table, so its query also fetches the table's name.
  std::string sql = std::string("SELECT ") + object.column + " as OBJECT_NAME, RDB$DESCRIPTION" +
                    (index ? ", RDB$RELATION_NAME" : "") + " FROM " + object.table +
                    " WHERE (not (RDB$DESCRIPTION is null))";
  // A short list is filtered by the server: 49 names go into the IN list, 50 do not. The row
  // handler checks each name again, so the limit changes the number of rows read but not the
  // outcome.
  if (list.size() < 50) {
    sql += "\r\nand " + BuildInList(list, object.column);
  }
  sql += "\r\norder by " + std::string(object.column);
  bool banner = false;
  const dbc::DdlStyle style = extractor_.Style();
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    const std::string name = row.Text("OBJECT_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    // Trimming serves the test alone: a description of nothing but blanks is skipped, any other is
    // passed on as stored.
    if (!ContainsIgnoringCase(list, name) || base::Trim(description).empty()) {
      return;
    }
    // Written with the first row that passes the filter, so a kind without descriptions leaves no
    // heading behind.
    if (!banner && extractor_.Options.Has(TExtractOption::eopIncludeComments)) {
      extractor_.output_.Write("\r\n\r\n" + MakeCommentBanner("Descriptions") + "\r\n\r\n");
    }
    banner = true;
    const std::string text = dbc::ExtractedObjectDescription({object.word, object.table, object.column, name},
                                                             description, DescriptionMode(), style) +
                             ";\r\n\r\n";
    ++written_;
    // Roles share one file, generators share another, and an index goes to the file of its table.
    // The remaining kinds have a file per object, found by name and extension.
    if (object.list == TExtractObject::eoRole) {
      WriteDescription(text, "Roles", "sql", "\r\n");
    } else if (object.list == TExtractObject::eoGenerator) {
      WriteDescription(text, "Generators", "gen", "\r\n");
    } else if (index) {
      WriteDescription(text, row.Text("RDB$RELATION_NAME"), "tbl", "\r\n");
    } else {
      WriteDescription(text, name, object.ext, "\r\n\r\n");
    }
  });
}

// Handles the columns of tables and of views; the flag selects the name list, the order, the
// heading and the file extension.
void DescriptionExtraction::ColumnDescriptions(bool views) {
  const std::vector<std::string>& list =
      *extractor_.NameList(views ? TExtractObject::eoView : TExtractObject::eoTable);
  // The condition on f.rdb$description also removes relations for which the left join finds no
  // column.
  std::string sql =
      "select r.rdb$relation_name,f.rdb$field_name, f.rdb$description\r\nfrom rdb$relations r\r\n"
      "left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name\r\n"
      "where (not (f.rdb$description is null))";
  // Views are restricted here whatever their number, because the row handler checks the names of
  // tables alone. For tables the IN list is a shortcut used below 30 names.
  if (views || list.size() < 30) {
    sql += "\r\nand " + BuildInList(list, "r.rdb$relation_name");
  }
  sql += views ? "\r\norder by r.rdb$relation_name, f.rdb$field_name"
               : "\r\norder by r.rdb$relation_name, f.rdb$field_position";
  // Held back until a row is written, put in front of it and then cleared, so the heading appears
  // once or not at all. Object files do not get it.
  std::string pending_banner;
  if (extractor_.Options.Has(TExtractOption::eopIncludeComments)) {
    pending_banner = "\r\n\r\n" +
                     MakeCommentBanner(views ? "View fields descriptions" : "Fields descriptions") +
                     "\r\n\r\n";
  }
  const dbc::DdlStyle style = extractor_.Style();
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    const std::string relation = row.Text("RDB$RELATION_NAME");
    const std::string column = row.Text("RDB$FIELD_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    if ((!views && IndexOfExact(list, relation) < 0) || base::Trim(description).empty()) {
      return;
    }
    const std::string text =
        dbc::ExtractedColumnDescription(relation, column, views, description, DescriptionMode(), style) +
        ";\r\n\r\n";
    if (views) {
      ++written_;
    }
    if (extractor_.VCSFiles) {
      // Trimming removes the blank line that follows the statement in the common script; the line
      // break in front separates it from the file's earlier content.
      extractor_.output_.AppendToObjectFile("\r\n" + base::Trim(text), relation, true,
                                            views ? "view" : "tbl");
      extractor_.output_.CommitAfterDDL();
      return;
    }
    extractor_.output_.Write(pending_banner + text);
    pending_banner.clear();
    extractor_.output_.CommitAfterDDL();
  });
}

// Covers standalone and packaged routines in one query. The flag switches between procedure
// parameters and function arguments, which live in different system tables under different column
// names.
void DescriptionExtraction::ParameterDescriptions(bool functions) {
  const std::vector<std::string>& routines =
      *extractor_.NameList(functions ? TExtractObject::eoFunction : TExtractObject::eoProcedure);
  const std::vector<std::string>& packages = *extractor_.NameList(TExtractObject::eoPackage);
  const bool has_packages = (extractor_.ServerFeatures() & kFeaturePackages) != 0;
  const std::string alias = functions ? "fa" : "pp";
  const std::string routine_column = functions ? "fa.rdb$function_name" : "pp.rdb$procedure_name";
  const std::string param_column = functions ? "fa.rdb$argument_name" : "pp.rdb$parameter_name";
  std::string condition;
  // The server can narrow the rows only if one list decides alone. Ten routines and no packages
  // give an IN list of routines; no routines and ten packages give one of packages. With both
  // present, or with a list of 50 or more, the condition stays empty and the row handler does the
  // filtering.
  if (routines.size() >= 50 || !packages.empty()) {
    if (packages.size() < 50 && routines.empty()) {
      condition = BuildInList(packages, alias + ".rdb$package_name");
    }
  } else {
    condition = BuildInList(routines, routine_column);
  }
  std::string sql = "select " + routine_column + " as ROUTINE_NAME, " + param_column + " as PARAM_NAME, " +
                    alias + ".rdb$description" +
                    (has_packages ? ", " + alias + ".rdb$package_name as PACKAGE_NAME" : "") + "\r\nfrom " +
                    (functions ? "rdb$function_arguments fa" : "rdb$procedure_parameters pp") +
                    "\r\nwhere (not (" + alias + ".rdb$description is null))";
  // Without selected packages their routines are shut out here, since a packaged routine may bear
  // the name of a standalone one.
  if (has_packages && packages.empty()) {
    sql += "\r\nand (" + alias + ".rdb$package_name is null)";
  }
  if (!condition.empty()) {
    sql += "\r\nand " + condition;
  }
  // Sorting by package first keeps the parameters of one package together. For procedures,
  // rdb$parameter_type puts the inputs (0) before the outputs (1).
  sql += "\r\norder by " +
         (has_packages && !packages.empty() ? alias + ".rdb$package_name, " : std::string()) +
         routine_column +
         (functions ? ", fa.rdb$argument_name" : ", pp.rdb$parameter_type, pp.rdb$parameter_name");
  std::string pending_banner;
  if (extractor_.Options.Has(TExtractOption::eopIncludeComments)) {
    pending_banner =
        "\r\n\r\n" +
        MakeCommentBanner(functions ? "Function arguments descriptions" : "Parameters descriptions") +
        "\r\n\r\n";
  }
  const dbc::DdlStyle style = extractor_.Style();
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    // On servers without packages the query has no such column, so it must not be read; the empty
    // name then marks the routine as standalone.
    const std::string package = has_packages ? row.Text("PACKAGE_NAME") : std::string();
    const std::string routine = row.Text("ROUTINE_NAME");
    const std::string param = row.Text("PARAM_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    // A packaged routine is chosen by its package and a standalone one by its own name, so a
    // shared name does not let the wrong one in.
    const bool taken =
        package.empty() ? IndexOfExact(routines, routine) >= 0 : IndexOfExact(packages, package) >= 0;
    if (!taken || base::Trim(description).empty()) {
      return;
    }
    const std::string text =
        dbc::ExtractedParameterDescription({package, routine, param, functions, has_packages}, description,
                                           DescriptionMode(), style) +
        ";\r\n\r\n";
    if (extractor_.VCSFiles) {
      // Packaged parameters go to the package's file, because the routine has no object file of
      // its own.
      extractor_.output_.AppendToObjectFile("\r\n" + base::Trim(text), package.empty() ? routine : package,
                                            true, package.empty() ? (functions ? "sf" : "sp") : "pkg");
      extractor_.output_.CommitAfterDDL();
      return;
    }
    extractor_.output_.Write(pending_banner + text);
    pending_banner.clear();
    extractor_.output_.CommitAfterDDL();
  });
}

// Reads procedures and functions with one UNION, so that the routines of a package come out
// together. ROUTINE_KIND is 1 for a procedure and 2 for a function.
void DescriptionExtraction::PackageRoutineDescriptions() {
  const std::vector<std::string>& packages = *extractor_.NameList(TExtractObject::eoPackage);
  // Both halves of the UNION need the restriction on their own column. From 50 packages on it is
  // left out, and the row handler's check does the work.
  const auto condition = [&](const std::string& column) {
    return packages.size() < 50 ? "\r\nand " + BuildInList(packages, column) : std::string();
  };
  // A UNION is sorted by column number: package, then kind, then name, so the procedures of a
  // package come before its functions.
  const std::string sql =
      "select prc.rdb$package_name as PACKAGE_NAME, prc.rdb$procedure_name as ROUTINE_NAME, "
      "prc.rdb$description, "
      "cast(1 as integer) as ROUTINE_KIND\r\nfrom rdb$procedures prc\r\nwhere (not (prc.rdb$description is "
      "null))" +
      condition("prc.rdb$package_name") +
      "\r\nunion all\r\nselect fnc.rdb$package_name, fnc.rdb$function_name, fnc.rdb$description, cast(2 as "
      "integer)"
      "\r\nfrom rdb$functions fnc\r\nwhere (not (fnc.rdb$description is null))" +
      condition("fnc.rdb$package_name") + "\r\norder by 1, 4, 2";
  std::string pending_banner;
  if (extractor_.Options.Has(TExtractOption::eopIncludeComments)) {
    pending_banner = "\r\n\r\n" + MakeCommentBanner("Package routines descriptions") + "\r\n\r\n";
  }
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    const std::string package = row.Text("PACKAGE_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    // Needed even after the IN list, since that list is missing for a large selection.
    if (IndexOfExact(packages, package) < 0 || base::Trim(description).empty()) {
      return;
    }
    // The third argument is true for a function, that is for any kind other than 1.
    const std::string text = dbc::ExtractedPackageRoutineDescription(package, row.Text("ROUTINE_NAME"),
                                                                     row.Int("ROUTINE_KIND") != 1,
                                                                     description, extractor_.Style()) +
                             ";\r\n\r\n";
    ++written_;
    // Object files take the trimmed text without the heading; the common script gets the heading
    // in front of its first entry.
    if (extractor_.VCSFiles) {
      extractor_.output_.AppendToObjectFile("\r\n" + base::Trim(text), package, true, "pkg");
      extractor_.output_.CommitAfterDDL();
      return;
    }
    extractor_.output_.Write(pending_banner + text);
    pending_banner.clear();
    extractor_.output_.CommitAfterDDL();
  });
}

}  // namespace qvs
