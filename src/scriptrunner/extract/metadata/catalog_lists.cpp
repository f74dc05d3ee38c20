// Filling the name lists of the kinds switched to "extract all" from the system catalog.
#include "dbcomparer/engine/connection.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"

namespace qvs {
namespace {

// One kind's query, with the result column that holds the object name.
struct ListQuery {
  TExtractObject kind;
  std::string sql;
  const char* column;
};

}  // namespace

// Builds a query for each listed kind, then runs those that are switched on and replaces their
// lists in names_. The differences between server versions are settled while the text is built, so
// the loop needs only one version check.
void TpFIBExtract::FillObjectLists() {
  using enum TExtractObject;
  // Older servers have no RDB$PACKAGE_NAME column, and a query that names it would fail there.
  const bool packages = (ServerFeatures() & kFeaturePackages) != 0;
  // Gives an optional condition with its leading space, or nothing: when(true, "AND X") yields "
  // AND X", so pieces can be joined without further spacing.
  const auto when = [](bool on, const std::string& line) { return on ? " " + line : std::string(); };
  const std::string tmp_relations =
      when(ExcludeTMPObjects, "AND (NOT (RDB$RELATION_NAME STARTING WITH 'TMP$'))");
  const std::string qvs_relations =
      when(ExcludeQVSObjects, "AND (NOT (RDB$RELATION_NAME STARTING WITH 'QVS$'))");
  // Shared by tables, views and data. The argument must contain the WHERE, because the optional
  // filters after it begin with AND.
  const auto relations = [&](const std::string& where) {
    return "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS " + where + tmp_relations + qvs_relations +
           " ORDER BY RDB$RELATION_NAME";
  };
  const ServerCode version = ServerVersion();
  // The system flag of roles is tested only from Firebird 2.0 on.
  const bool role_flag = kFirebird20Up.Contains(version);
  // The trigger query keeps only triggers without a row in RDB$CHECK_CONSTRAINTS, which leaves out
  // those that implement CHECK constraints. The procedure query's (1 = 1) gives the optional AND
  // conditions a WHERE to follow. With packages, routines outside them are divided by how they are
  // implemented: eoUDF takes those without source, eoFunction those without a module name.
  const std::vector<ListQuery> queries = {
      {eoDomain,
       "SELECT RDB$FIELD_NAME FROM RDB$FIELDS WHERE ((RDB$SYSTEM_FLAG IS NULL) OR (RDB$SYSTEM_FLAG = 0)) "
       "AND (NOT (RDB$FIELD_NAME STARTING WITH 'RDB$'))" +
           when(ExcludeTMPObjects, "AND (NOT (RDB$FIELD_NAME STARTING WITH 'TMP$'))") +
           " ORDER BY RDB$FIELD_NAME",
       "RDB$FIELD_NAME"},
      {eoTable,
       relations("WHERE (RDB$VIEW_BLR IS NULL) AND ((RDB$SYSTEM_FLAG = 0) OR (RDB$SYSTEM_FLAG IS NULL))"),
       "RDB$RELATION_NAME"},
      {eoView, relations("WHERE (RDB$VIEW_BLR IS NOT NULL) AND (RDB$SYSTEM_FLAG = 0)"), "RDB$RELATION_NAME"},
      {eoTrigger,
       "SELECT T.RDB$TRIGGER_NAME FROM RDB$TRIGGERS T LEFT JOIN RDB$CHECK_CONSTRAINTS C ON "
       "C.RDB$TRIGGER_NAME = "
       "T.RDB$TRIGGER_NAME WHERE ((T.RDB$SYSTEM_FLAG IS NULL) OR (T.RDB$SYSTEM_FLAG = 0)) AND "
       "(C.RDB$TRIGGER_NAME "
       "IS NULL)" +
           when(ExcludeQVSObjects, "AND (NOT (T.RDB$TRIGGER_NAME STARTING WITH 'QVS$'))") +
           " ORDER BY T.RDB$TRIGGER_NAME",
       "RDB$TRIGGER_NAME"},
      {eoProcedure,
       "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE (1 = 1)" +
           when(ExcludeQVSObjects, "AND (NOT (RDB$PROCEDURE_NAME STARTING WITH 'QVS$'))") +
           when(packages, "AND (RDB$PACKAGE_NAME IS NULL)") + " ORDER BY RDB$PROCEDURE_NAME",
       "RDB$PROCEDURE_NAME"},
      {eoGenerator,
       "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE ((RDB$SYSTEM_FLAG IS NULL) OR "
       "(RDB$SYSTEM_FLAG <> 1))" +
           when(ExcludeQVSObjects, "AND (NOT (RDB$GENERATOR_NAME STARTING WITH 'QVS$'))") +
           " ORDER BY RDB$GENERATOR_NAME",
       "RDB$GENERATOR_NAME"},
      {eoException, "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS ORDER BY RDB$EXCEPTION_NAME",
       "RDB$EXCEPTION_NAME"},
      {eoUDF,
       "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS" +
           when(packages, "WHERE (rdb$package_name is null) and (rdb$function_source is null)") +
           " ORDER BY RDB$FUNCTION_NAME",
       "RDB$FUNCTION_NAME"},
      {eoRole,
       "SELECT RDB$ROLE_NAME FROM RDB$ROLES" +
           when(role_flag, "WHERE (RDB$SYSTEM_FLAG is NULL) or (RDB$SYSTEM_FLAG = 0)") +
           " ORDER BY RDB$ROLE_NAME",
       "RDB$ROLE_NAME"},
      {eoCollation,
       "SELECT RDB$COLLATION_NAME FROM RDB$COLLATIONS WHERE ((RDB$SYSTEM_FLAG IS NULL) OR (RDB$SYSTEM_FLAG = "
       "0)) "
       "ORDER BY RDB$COLLATION_NAME",
       "RDB$COLLATION_NAME"},
      {eoData, relations("WHERE (RDB$VIEW_BLR IS NULL) AND (RDB$SYSTEM_FLAG = 0)"), "RDB$RELATION_NAME"},
      {eoPackage,
       "SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES WHERE (RDB$SYSTEM_FLAG = 0) OR (RDB$SYSTEM_FLAG IS "
       "NULL) ORDER BY RDB$PACKAGE_NAME",
       "RDB$PACKAGE_NAME"},
      {eoFunction,
       "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE (RDB$PACKAGE_NAME IS NULL) AND "
       "(RDB$MODULE_NAME IS NULL) ORDER BY RDB$FUNCTION_NAME",
       "RDB$FUNCTION_NAME"},
  };
  for (const ListQuery& query : queries) {
    const auto index = static_cast<std::size_t>(query.kind);
    // A kind that is not switched on keeps the names already in its list.
    if (!extract_all_[index]) {
      continue;
    }
    // These two queries cannot run on a server without packages: they name a table or column it
    // lacks. The skip comes before the clear, so the list stays as it was.
    if ((query.kind == eoPackage || query.kind == eoFunction) && !packages) {
      continue;
    }
    std::vector<std::string>& list = names_[index];
    // Clearing first keeps a second call from adding every name twice. If the query then throws,
    // the list is left empty or partly filled.
    list.clear();
    ForEachCatalogRow(*connection_, query.sql,
                      [&](const dbc::Row& row) { list.push_back(row.Text(query.column)); });
  }
}

}  // namespace qvs
