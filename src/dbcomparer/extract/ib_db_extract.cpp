/*
 * Runs one extraction over a live connection: it reopens the connection, probes which optional
 * system columns the server has, then calls the readers in a fixed order to fill the structure's
 * container. The probes come first because readers build their SQL from the resulting flags. The
 * readers share one TExtractRun, so a later reader can look up what an earlier one added. An
 * exception ends the run with a message and a false result.
 */
#include "dbcomparer/extract/ib_db_extract.h"

#include "dbcomparer/extract/dependency_reader.h"
#include "dbcomparer/extract/extract_run.h"
#include "dbcomparer/extract/key_readers.h"
#include "dbcomparer/extract/relation_readers.h"
#include "dbcomparer/extract/routine_readers.h"
#include "dbcomparer/extract/simple_readers.h"

namespace dbc {
namespace {

constexpr int kProgressMax = 16;

// One probe per optional system column or table.
struct Probe {
  const char* table;
  const char* column;  // nullptr: the table itself
  bool ServerFeatures::*flag;
};

// A null column asks for the table itself, any other entry for one column of that table. The flag
// is a pointer to member, so a new optional column takes a flag in ServerFeatures and one row
// here.
constexpr Probe kProbes[] = {
    {"RDB$FIELDS", "RDB$FIELD_PRECISION", &ServerFeatures::HasFieldPrecision},
    {"RDB$RELATIONS", "RDB$RELATION_TYPE", &ServerFeatures::HasRelationType},
    {"RDB$GENERATORS", "RDB$DESCRIPTION", &ServerFeatures::HasGeneratorDescription},
    {"RDB$ROLES", "RDB$DESCRIPTION", &ServerFeatures::HasRoleDescription},
    {"RDB$ROLES", "RDB$SYSTEM_FLAG", &ServerFeatures::HasRoleSystemFlag},
    {"RDB$ROLES", nullptr, &ServerFeatures::HasRoles},
    {"RDB$REF_CONSTRAINTS", "RDB$UPDATE_RULE", &ServerFeatures::HasUpdateRule},
    {"RDB$REF_CONSTRAINTS", "RDB$DELETE_RULE", &ServerFeatures::HasDeleteRule},
    {"RDB$FUNCTION_ARGUMENTS", "RDB$FIELD_PRECISION", &ServerFeatures::HasArgumentPrecision},
    {"RDB$PROCEDURE_PARAMETERS", "RDB$PARAMETER_MECHANISM", &ServerFeatures::HasParameterMechanism},
    {"RDB$PROCEDURE_PARAMETERS", "RDB$DEFAULT_SOURCE", &ServerFeatures::HasParameterDefault},
    {"RDB$PROCEDURE_PARAMETERS", "RDB$COLLATION_ID", &ServerFeatures::HasParameterCollation},
    {"RDB$PROCEDURE_PARAMETERS", "RDB$FIELD_NAME", &ServerFeatures::HasParameterFieldName},
    {"RDB$PROCEDURE_PARAMETERS", "RDB$NULL_FLAG", &ServerFeatures::HasParameterNullFlag},
    {"RDB$PACKAGES", nullptr, &ServerFeatures::HasPackages},
    {"RDB$COLLATIONS", "RDB$BASE_COLLATION_NAME", &ServerFeatures::HasBaseCollationName},
};

// Asks the server's own catalogue, which lists the system tables too, instead of deducing features
// from a version number. A query naming a column the server lacks would fail as a whole, so the
// flags must be set before a reader runs.
void DetectServerFeatures(TExtractRun& run) {
  run.Features = ServerFeatures{};
  run.ForEachRow("select RDB$CHARACTER_SET_NAME from RDB$DATABASE", {}, [&](const Row& row) {
    // Replaces the character set taken over from the connection with the one stored in the
    // database; NULL arrives as an empty text.
    run.Objects.ServerOptions.SetDBCharSet(row.Text("RDB$CHARACTER_SET_NAME"));
  });
  for (const Probe& probe : kProbes) {
    const std::string sql =
        probe.column == nullptr
            ? "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :T"
            : "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T and RDB$FIELD_NAME = :C";
    // A row coming back is the whole answer; its content is not read.
    bool found = false;
    run.ForEachRow(sql,
                   {{"T", fb::Value(std::string(probe.table))},
                    {"C", fb::Value(std::string(probe.column ? probe.column : ""))}},
                   [&](const Row&) { found = true; });
    // The dot binds tighter than .*, so this selects, inside run.Features, the member that
    // probe.flag points to.
    run.Features.*probe.flag = found;
  }
}

bool WantsAny(TCmpObjSetType set, std::initializer_list<TCmpObjType> types) {
  for (const TCmpObjType type : types) {
    if (Contains(set, type)) {
      return true;
    }
  }
  return false;
}

}  // namespace

TIBDBExtract::TIBDBExtract() {
  ProgressMax = kProgressMax;
}

// With reported false the step leaves no trace, neither caption nor progress. With runs false the
// caption still shows and the position still advances, but the reader is not called.
void TIBDBExtract::Step(const std::string& caption, bool reported, bool runs,
                        const std::function<void()>& reader) {
  if (!reported) {
    return;
  }
  DoProgressStep(0, caption, ProgressPos, ProgressMax);
  if (runs) {
    reader();
  }
  ++ProgressPos;
  DoProgressUpdate(ProgressPos, ProgressMax);
}

bool TIBDBExtract::ExtractDatabase() {
  TCustomExtract::ExtractDatabase();
  ProgressMax = kProgressMax;
  ProgressPos = 0;
  DoProgressUpdate(0, kProgressMax);
  DoProgressStep(0, "Starting", 0, kProgressMax);
  if (connection_ == nullptr) {
    DoErrorMessage("TIBDBExtract.ExtractDatabase(): Connection property not assigned.");
    return false;
  }
  if (connection_->ConnectionType == 0) {
    DoErrorMessage("TIBDBExtract.ExtractDatabase(): ConnectionType in Connection not specified.");
    return false;
  }
  if (DBStructure() == nullptr) {
    DoErrorMessage("TIBDBExtract.ExtractDatabase(): DBStructure not assigned.");
    return false;
  }
  // The three checks above return before this point, so a missing setting does not cost the old
  // content. From here on it is gone, even when the run fails later.
  DBStructure()->Clear();
  DBStructure()->SetDatabaseType(StructureDatabaseType);
  TObjs& objects = DBStructure()->Container();
  objects.ConnectionOptions = connection_->ConnectionOptions;
  bool ok = true;
  try {
    // Closed first, so that the engine options copied from the structure are in place when the
    // connection opens.
    connection_->SetConnected(false);
    connection_->EngineOptions.Assign(objects.ServerOptions);
    connection_->SetConnected(true);
    if (!connection_->GetConnected()) {
      throw std::runtime_error("TIBDBExtract.ExtractDatabase(): the connection did not open.");
    }
    // Copied back once the connection is open, so that the structure holds the values in force
    // then; the column readers take the SQL dialect from here.
    objects.ConnectionOptions = connection_->ConnectionOptions;
    objects.ServerOptions.DatabaseOptions = connection_->EngineOptions.DatabaseOptions;
    objects.ServerOptions.SetDBCharSet(connection_->EngineOptions.DBCharSet());
    objects.ServerOptions.TextCharset = connection_->EngineOptions.TextCharset;
    objects.ServerOptions.SQLDialect = connection_->EngineOptions.SQLDialect;
    TExtractRun run(*connection_, objects);
    run.CompareObjects = CompareObjects;
    run.ShowFullLog = ShowFullLog;
    run.IgnoreQVSObjects = objects.ServerOptions.IBCompareOptions.IgnoreQVSObjects;
    run.Log = [this](const std::string& text) { DoLogLine(text); };
    run.Error = [this](const std::string& text) { DoErrorMessage(text); };
    // An unset callback tests false, so without a filter nothing is left out.
    run.Skip = [this](const std::string& name, int type) {
      return OnFilterObject && OnFilterObject(name, type);
    };
    ExtractObjects(run);
    ProgressPos = kProgressMax;
    DoProgressUpdate(kProgressMax, kProgressMax);
  } catch (const std::exception& error) {
    // Objects read before the failure stay in the container; the message and the false result are
    // the signs that the set is incomplete.
    DoErrorMessage(error.what());
    ok = false;
  }
  if (!KeepConnected) {
    connection_->SetConnected(false);
  }
  return ok;
}

// The order of the steps matters. Domains precede tables, whose columns look them up; tables
// precede the keys that record dependencies on them; unique and primary keys precede foreign keys,
// which search for the key they refer to.
void TIBDBExtract::ExtractObjects(TExtractRun& run) {
  DetectServerFeatures(run);
  // Such a server gets its collations read whatever the caller selected. The bit goes into the
  // member as well as the run's copy, so it stays set after the run.
  if (run.Features.HasBaseCollationName) {
    CompareObjects |= CmpObjBit(TCmpObjType::coCollation);
    run.CompareObjects = CompareObjects;
  }
  using enum TCmpObjType;
  const TCmpObjSetType set = CompareObjects;
  Step("Collations", Contains(set, coCollation), true, [&] { ReadCollations(run); });
  Step("UDFs", true, Contains(set, coUDF), [&] { ReadUDFs(run); });
  // Selecting tables alone still reads the domains, since a table column based on a domain reports
  // an error when that domain is not in the container.
  Step("Domains", true, WantsAny(set, {coDomain, coTable, coView, coProcedure, coStoredFunction, coPackage}),
       [&] { ReadDomains(run); });
  Step("Tables", true, Contains(set, coTable), [&] { ReadTables(run); });
  Step("Views", true, Contains(set, coView), [&] { ReadViews(run); });
  Step("Generators", true, Contains(set, coGenerator), [&] { ReadGenerators(run); });
  Step("Packages", Contains(set, coPackage), true, [&] { ReadPackages(run); });
  Step("Procedures", Contains(set, coProcedure), true, [&] { ReadProcedures(run); });
  Step("Functions", true, Contains(set, coStoredFunction), [&] { ReadFunctions(run); });
  Step("Triggers", true, Contains(set, coTrigger), [&] { ReadTriggers(run); });
  Step("Indexes", true, Contains(set, coIndex), [&] { ReadIndices(run); });
  Step("Exceptions", true, Contains(set, coException), [&] { ReadExceptions(run); });
  Step("Unique's", true, Contains(set, coUnique), [&] { ReadUniqueConstraints(run); });
  Step("Primary keys", true, Contains(set, coPrimaryKey), [&] { ReadPrimaryKeys(run); });
  Step("Foreign keys", true, Contains(set, coForeignKey), [&] { ReadForeignKeys(run); });
  Step("Checks", true, Contains(set, coCheck), [&] { ReadChecks(run); });
  Step("Roles", true, Contains(set, coRole), [&] { ReadRoles(run); });
  Step("Grants", true, Contains(set, coGrant), [&] { ReadGrants(run); });
  Step("Parsing bodies", true, true, [&] { LinkDependencies(run); });
  DoProgressStep(0, "Finished", ProgressPos, ProgressMax);
}

}  // namespace dbc
