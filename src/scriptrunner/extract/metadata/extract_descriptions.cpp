// Descriptions of objects, columns and parameters, as COMMENT ON, as the script engine's DESCRIBE,
// or as UPDATEs of the system tables for old servers.
#include <algorithm>

#include "base/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/description_sql.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {}  // namespace

struct TpFIBExtract::ObjectTable {
  TExtractObject list;
  const char* ext;
  const char* table;
  const char* column;
  const char* word;
};

namespace {

std::optional<TpFIBExtract::ObjectTable> ObjectTableOf(TExtractObject kind) {
  using enum TExtractObject;
  switch (kind) {
    case eoDomain:
      return TpFIBExtract::ObjectTable{eoDomain, "dom", "RDB$FIELDS", "RDB$FIELD_NAME", "DOMAIN"};
    case eoTable:
      return TpFIBExtract::ObjectTable{eoTable, "tbl", "RDB$RELATIONS", "RDB$RELATION_NAME", "TABLE"};
    case eoView:
      return TpFIBExtract::ObjectTable{eoView, "view", "RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW"};
    case eoProcedure:
      return TpFIBExtract::ObjectTable{eoProcedure, "sp", "RDB$PROCEDURES", "RDB$PROCEDURE_NAME",
                                       "PROCEDURE"};
    case eoTrigger:
      return TpFIBExtract::ObjectTable{eoTrigger, "trg", "RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TRIGGER"};
    case eoGenerator:
      return TpFIBExtract::ObjectTable{eoGenerator, "gen", "RDB$GENERATORS", "RDB$GENERATOR_NAME",
                                       "GENERATOR"};
    case eoException:
      return TpFIBExtract::ObjectTable{eoException, "exc", "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME",
                                       "EXCEPTION"};
    case eoUDF:
      return TpFIBExtract::ObjectTable{eoUDF, "udf", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME",
                                       "EXTERNAL FUNCTION"};
    case eoRole:
      return TpFIBExtract::ObjectTable{eoRole, "role", "RDB$ROLES", "RDB$ROLE_NAME", "ROLE"};
    case eoIndex:
      return TpFIBExtract::ObjectTable{eoIndex, "idx", "RDB$INDICES", "RDB$INDEX_NAME", "INDEX"};
    case eoPackage:
      return TpFIBExtract::ObjectTable{eoPackage, "pkg", "RDB$PACKAGES", "RDB$PACKAGE_NAME", "PACKAGE"};
    case eoFunction:
      return TpFIBExtract::ObjectTable{eoFunction, "sf", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME", "FUNCTION"};
    case eoCollation:
      return TpFIBExtract::ObjectTable{eoCollation, "clt", "RDB$COLLATIONS", "RDB$COLLATION_NAME",
                                       "COLLATION"};
    default:
      return std::nullopt;
  }
}

bool ContainsIgnoringCase(const std::vector<std::string>& list, const std::string& name) {
  const std::string upper = base::AsciiUpper(name);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return base::AsciiUpper(item) == upper; });
}

}  // namespace

bool TpFIBExtract::DescriptionsAsUpdate() const {
  // Servers with packages refuse UPDATEs of their system tables: COMMENT ON works there instead.
  return Options.Has(TExtractOption::eopDescAsUpdate) && (ServerFeatures() & kFeaturePackages) == 0;
}

dbc::TUpdateDescriptionType TpFIBExtract::DescriptionMode() const {
  if (Options.Has(TExtractOption::eopUseComment) ||
      (Options.Has(TExtractOption::eopDescAsUpdate) && !DescriptionsAsUpdate())) {
    return dbc::TUpdateDescriptionType::udComment;
  }
  return DescriptionsAsUpdate() ? dbc::TUpdateDescriptionType::udSysTables
                                : dbc::TUpdateDescriptionType::udDescribe;
}

void TpFIBExtract::ExtractAllDescriptions() {
  using enum TExtractObject;
  for (const TExtractObject kind :
       {eoCollation, eoDomain, eoTable, eoView, eoUDF, eoProcedure, eoFunction, eoPackage, eoTrigger,
        eoException, eoGenerator, eoIndex, eoRole, eoTableFieldDescriptions, eoViewFieldDescriptions,
        eoProcedureParamDescriptions, eoFunctionArgDescriptions}) {
    if (kind == eoPackage && (ServerFeatures() & kFeaturePackages) == 0) {
      continue;
    }
    ExtractDescriptions(kind);
  }
}

void TpFIBExtract::WriteDescription(const std::string& text, const std::string& object_file,
                                    const std::string& ext, const std::string& prefix) {
  if (VCSFiles) {
    AppendToObjectFile(prefix + text, object_file, true, ext);
  } else {
    Write(text);
  }
  CommitAfterDDL();
}

void TpFIBExtract::ExtractDescriptions(TExtractObject kind) {
  using enum TExtractObject;
  const std::vector<std::string>* list = nullptr;
  switch (kind) {
    case eoTableFieldDescriptions:
      list = NameList(eoTable);
      break;
    case eoViewFieldDescriptions:
      list = NameList(eoView);
      break;
    case eoProcedureParamDescriptions:
      list = NameList(eoProcedure);
      break;
    case eoFunctionArgDescriptions:
      list = NameList(eoFunction);
      break;
    case eoIndex:
      list = &index_names_;
      break;
    default:
      list = NameList(kind);
  }
  const bool routine_params = kind == eoProcedureParamDescriptions || kind == eoFunctionArgDescriptions;
  if ((list == nullptr || list->empty()) && !(routine_params && !NameList(eoPackage)->empty())) {
    return;
  }
  Notify(OnBeforeExtractObjects, kind, "comment");
  if (const std::optional<ObjectTable> table = ObjectTableOf(kind)) {
    ObjectDescriptions(*table, *list);
    if (kind == eoPackage && Options.Has(TExtractOption::eopUseComment)) {
      PackageRoutineDescriptions();
    }
  } else if (kind == eoTableFieldDescriptions || kind == eoViewFieldDescriptions) {
    ColumnDescriptions(kind == eoViewFieldDescriptions);
  } else if (routine_params) {
    ParameterDescriptions(kind == eoFunctionArgDescriptions);
  }
  Notify(OnAfterExtractObjects, kind, {});
}

void TpFIBExtract::ObjectDescriptions(const ObjectTable& object, const std::vector<std::string>& list) {
  if (object.list == TExtractObject::eoGenerator && (ServerFeatures() & kFeatureGeneratorDescriptions) == 0) {
    return;
  }
  if (object.list == TExtractObject::eoRole && (ServerFeatures() & kFeatureRoleDescriptions) == 0) {
    return;
  }
  const bool index = object.list == TExtractObject::eoIndex;
  std::string sql = std::string("SELECT ") + object.column + " as OBJECT_NAME, RDB$DESCRIPTION" +
                    (index ? ", RDB$RELATION_NAME" : "") + " FROM " + object.table +
                    " WHERE (not (RDB$DESCRIPTION is null))";
  if (list.size() < 50) {
    sql += "\r\nand " + BuildInList(list, object.column);
  }
  sql += "\r\norder by " + std::string(object.column);
  bool banner = false;
  const dbc::DdlStyle style = Style();
  ForEachCatalogRow(*connection_, sql, [&](const dbc::Row& row) {
    const std::string name = row.Text("OBJECT_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    if (!ContainsIgnoringCase(list, name) || base::Trim(description).empty()) {
      return;
    }
    if (!banner && Options.Has(TExtractOption::eopIncludeComments)) {
      Write("\r\n\r\n" + MakeCommentBanner("Descriptions") + "\r\n\r\n");
    }
    banner = true;
    const std::string text = dbc::ExtractedObjectDescription({object.word, object.table, object.column, name},
                                                             description, DescriptionMode(), style) +
                             ";\r\n\r\n";
    ++description_count_;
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

void TpFIBExtract::ColumnDescriptions(bool views) {
  const std::vector<std::string>& list = *NameList(views ? TExtractObject::eoView : TExtractObject::eoTable);
  std::string sql =
      "select r.rdb$relation_name,f.rdb$field_name, f.rdb$description\r\nfrom rdb$relations r\r\n"
      "left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name\r\n"
      "where (not (f.rdb$description is null))";
  if (views || list.size() < 30) {
    sql += "\r\nand " + BuildInList(list, "r.rdb$relation_name");
  }
  sql += views ? "\r\norder by r.rdb$relation_name, f.rdb$field_name"
               : "\r\norder by r.rdb$relation_name, f.rdb$field_position";
  std::string pending_banner;
  if (Options.Has(TExtractOption::eopIncludeComments)) {
    pending_banner = "\r\n\r\n" +
                     MakeCommentBanner(views ? "View fields descriptions" : "Fields descriptions") +
                     "\r\n\r\n";
  }
  const dbc::DdlStyle style = Style();
  ForEachCatalogRow(*connection_, sql, [&](const dbc::Row& row) {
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
      ++description_count_;
    }
    if (VCSFiles) {
      AppendToObjectFile("\r\n" + base::Trim(text), relation, true, views ? "view" : "tbl");
      CommitAfterDDL();
      return;
    }
    Write(pending_banner + text);
    pending_banner.clear();
    CommitAfterDDL();
  });
}

void TpFIBExtract::ParameterDescriptions(bool functions) {
  const std::vector<std::string>& routines =
      *NameList(functions ? TExtractObject::eoFunction : TExtractObject::eoProcedure);
  const std::vector<std::string>& packages = *NameList(TExtractObject::eoPackage);
  const bool has_packages = (ServerFeatures() & kFeaturePackages) != 0;
  const std::string alias = functions ? "fa" : "pp";
  const std::string routine_column = functions ? "fa.rdb$function_name" : "pp.rdb$procedure_name";
  const std::string param_column = functions ? "fa.rdb$argument_name" : "pp.rdb$parameter_name";
  std::string condition;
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
  if (has_packages && packages.empty()) {
    sql += "\r\nand (" + alias + ".rdb$package_name is null)";
  }
  if (!condition.empty()) {
    sql += "\r\nand " + condition;
  }
  sql += "\r\norder by " +
         (has_packages && !packages.empty() ? alias + ".rdb$package_name, " : std::string()) +
         routine_column +
         (functions ? ", fa.rdb$argument_name" : ", pp.rdb$parameter_type, pp.rdb$parameter_name");
  std::string pending_banner;
  if (Options.Has(TExtractOption::eopIncludeComments)) {
    pending_banner =
        "\r\n\r\n" +
        MakeCommentBanner(functions ? "Function arguments descriptions" : "Parameters descriptions") +
        "\r\n\r\n";
  }
  const dbc::DdlStyle style = Style();
  ForEachCatalogRow(*connection_, sql, [&](const dbc::Row& row) {
    const std::string package = has_packages ? row.Text("PACKAGE_NAME") : std::string();
    const std::string routine = row.Text("ROUTINE_NAME");
    const std::string param = row.Text("PARAM_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    const bool taken =
        package.empty() ? IndexOfExact(routines, routine) >= 0 : IndexOfExact(packages, package) >= 0;
    if (!taken || base::Trim(description).empty()) {
      return;
    }
    const std::string text =
        dbc::ExtractedParameterDescription({package, routine, param, functions, has_packages}, description,
                                           DescriptionMode(), style) +
        ";\r\n\r\n";
    if (VCSFiles) {
      AppendToObjectFile("\r\n" + base::Trim(text), package.empty() ? routine : package, true,
                         package.empty() ? (functions ? "sf" : "sp") : "pkg");
      CommitAfterDDL();
      return;
    }
    Write(pending_banner + text);
    pending_banner.clear();
    CommitAfterDDL();
  });
}

void TpFIBExtract::PackageRoutineDescriptions() {
  const std::vector<std::string>& packages = *NameList(TExtractObject::eoPackage);
  const auto condition = [&](const std::string& column) {
    return packages.size() < 50 ? "\r\nand " + BuildInList(packages, column) : std::string();
  };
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
  if (Options.Has(TExtractOption::eopIncludeComments)) {
    pending_banner = "\r\n\r\n" + MakeCommentBanner("Package routines descriptions") + "\r\n\r\n";
  }
  ForEachCatalogRow(*connection_, sql, [&](const dbc::Row& row) {
    const std::string package = row.Text("PACKAGE_NAME");
    const std::string description = row.Raw("RDB$DESCRIPTION");
    if (IndexOfExact(packages, package) < 0 || base::Trim(description).empty()) {
      return;
    }
    const std::string text =
        dbc::ExtractedPackageRoutineDescription(package, row.Text("ROUTINE_NAME"),
                                                row.Int("ROUTINE_KIND") != 1, description, Style()) +
        ";\r\n\r\n";
    ++description_count_;
    if (VCSFiles) {
      AppendToObjectFile("\r\n" + base::Trim(text), package, true, "pkg");
      CommitAfterDDL();
      return;
    }
    Write(pending_banner + text);
    pending_banner.clear();
    CommitAfterDDL();
  });
}

}  // namespace qvs
