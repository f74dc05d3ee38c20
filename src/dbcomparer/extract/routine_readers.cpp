/*
 * Reads stored procedures, stored functions and triggers from the Firebird system tables and turns
 * the rows into model objects. For a procedure or function row, a nested query built by ParamQuery
 * fetches the parameters, ReadParameter turns each into a TFldData, and AddRoutine files the
 * finished routine in run.Objects or in its package. The lookups for packages, domains and
 * relations search what run.Objects holds at that moment, so those objects have to be read before
 * the routines that refer to them. Triggers have no parameters and go straight into run.Objects.
 */
#include "dbcomparer/extract/routine_readers.h"

#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {
namespace {

// Names of the columns that differ between procedure parameters and function arguments.
struct ParamColumns {
  const char* name;
  // The own_* entries are aliases that ParamQuery gives to values of the parameter row, so a
  // rename has to be made in both places.
  const char* own_default;
  const char* own_collation_id;
  const char* own_collation_name;
  const char* mechanism;
};

// Both constants hold the same three aliases; only the name and mechanism entries differ, because
// ParamQuery selects those two under their system names.
constexpr ParamColumns kProcedureColumns{"RDB$PARAMETER_NAME", "PROC_DEFAULT_SOURCE", "PROC_COLLATION_ID",
                                         "PROC_COLLATION_NAME", "RDB$PARAMETER_MECHANISM"};
constexpr ParamColumns kFunctionColumns{"RDB$ARGUMENT_NAME", "PROC_DEFAULT_SOURCE", "PROC_COLLATION_ID",
                                        "PROC_COLLATION_NAME", "RDB$ARGUMENT_MECHANISM"};

// Builds one parameter from a row of ParamQuery, combining the parameter's own columns (P) with
// those of the field behind it (F). The caller decides whether the result is an input or an
// output. record_domain_dependency is true for procedures and false for functions; a dependency
// through TYPE OF COLUMN is recorded for both.
std::unique_ptr<TFldData> ReadParameter(TExtractRun& run, TPrcData& routine, const Row& row,
                                        const ParamColumns& columns, bool record_domain_dependency) {
  auto param = std::make_unique<TFldData>(&run.Objects);
  param->SetName(row.Text(columns.name));
  // A plain pointer to the routine. It stays valid when AddRoutine later moves the unique_ptr,
  // because the object itself keeps its address.
  param->ParentObject = &routine;
  // Taken at this moment, so the routine must have been named before its parameters are read.
  param->ParentName = routine.Name;
  param->SetDescription(row.Raw("RDB$DESCRIPTION"));
  const fb::FieldTypeCode field_type = fb::FieldTypeCodeOf(static_cast<int>(row.Int("F_FLD_TYPE")));
  param->RawFieldType = field_type;
  param->FieldType = TFldData::FieldTypeFromRDB(field_type, run.Objects.ServerOptions.SQLDialect);
  param->FieldLength = static_cast<int>(row.Int("F_FLD_LENGTH"));
  param->CharLength = static_cast<int>(row.Int("F_CHR_LENGTH"));
  const int sub_type = static_cast<int>(row.Int("F_FLD_SUB_TYPE"));
  param->SubType = sub_type;
  param->SegmentSize = static_cast<int>(row.Int("F_SEGMENT_LENGTH"));
  // This is the parameter's own flag; ParamQuery does not select the one of the domain.
  param->NotNull = row.Int("RDB$NULL_FLAG") != 0;
  const std::string field_source = row.Text("RDB$FIELD_SOURCE");
  param->DefaultSource = CleanDefaultSource(row.Raw(columns.own_default));
  // The parameter's own default comes first. The field's default is used only for a source whose
  // name starts with RDB$, which Firebird creates itself for a parameter declared with a plain
  // type. The default of a named domain belongs to the domain and is not copied here.
  if (param->GetDefaultValue().empty() && field_source.starts_with("RDB$")) {
    param->DefaultSource = CleanDefaultSource(row.Raw("FLD_DEFAULT_SOURCE"));
  }
  // The literal true stands where other callers pass a feature flag for the precision column:
  // ParamQuery selects F_FLD_PRECISION in every case.
  ResolveNumericType(*param, field_type, sub_type, true, row, "F_FLD_SCALE", "F_FLD_PRECISION",
                     run.Objects.ServerOptions.IsDialect3Capable());
  // A source without the RDB$ prefix is a named domain. This comes after ResolveNumericType so
  // that the domain type is the last one assigned; RawFieldType keeps the base type code. With
  // source RDB$15 the parameter keeps its plain type, with D_PRICE it becomes a domain type whose
  // DomainName is D_PRICE.
  if (!field_source.starts_with("RDB$")) {
    param->FieldType = ftype::kDomainType;
    param->DomainName = field_source;
    if (record_domain_dependency) {
      TDbObj::AddDependency(&run.Objects, &routine, run.Objects.FindDomain(field_source), {});
    }
  }
  // Null means the parameter has no collation of its own, so the field's applies. The test has to
  // be for null, as 0 is a valid collation id. The character set comes from the field in both
  // branches.
  if (!row.IsNull(columns.own_collation_id)) {
    param->SetCharsetAndCollation(static_cast<int>(row.Int("RDB$CHARACTER_SET_ID")), row.Text("CHARSET_NAME"),
                                  row.Text(columns.own_collation_name),
                                  static_cast<int>(row.Int(columns.own_collation_id)));
  } else {
    param->SetCharsetAndCollation(static_cast<int>(row.Int("RDB$CHARACTER_SET_ID")), row.Text("CHARSET_NAME"),
                                  row.Text("COLLATION_NAME"), static_cast<int>(row.Int("RDB$COLLATION_ID")));
  }
  // Firebird stores mechanism 1 for a parameter declared with TYPE OF.
  param->TypeOf = row.Int(columns.mechanism) == 1;
  param->TypeOfColumn = row.Text("RDB$FIELD_NAME");
  // A column name is present for TYPE OF COLUMN. The routine then depends on the table or view
  // that owns the column, and that relation can be found only if it has been added already.
  if (!param->TypeOfColumn.empty()) {
    param->TypeOfRelation = row.Text("RDB$RELATION_NAME");
    TDbObj::AddDependency(&run.Objects, &routine,
                          run.Objects.FindObjectOfKinds(param->TypeOfRelation, ObjKind::Table, ObjKind::View),
                          {});
  }
  return param;
}

// Builds the query whose columns and aliases ReadParameter reads. in_package picks the condition
// on RDB$PACKAGE_NAME: a standalone routine and a packaged one may share a name, and without it
// their parameters would be mixed. A parameter whose RDB$FIELD_SOURCE matches no row of RDB$FIELDS
// yields no row. Table and column names are pasted into the text, while the routine and package
// names are bound as :NAME and :PACKAGE_NAME.
std::string ParamQuery(const char* table, const char* name_column, const char* routine_column,
                       const char* order_column, const ParamColumns& columns, bool in_package) {
  // The table name is compared as a std::string because comparing two const char pointers would
  // compare addresses. The chosen column is the one the callers use to tell inputs from outputs.
  return std::string("select P.") + name_column + ", P.RDB$DESCRIPTION, P.RDB$FIELD_SOURCE, " +
         (std::string(table) == "RDB$PROCEDURE_PARAMETERS" ? "P.RDB$PARAMETER_TYPE, "
                                                           : "P.RDB$ARGUMENT_POSITION, ") +
         "F.RDB$FIELD_TYPE F_FLD_TYPE, F.RDB$FIELD_LENGTH F_FLD_LENGTH, F.RDB$CHARACTER_LENGTH F_CHR_LENGTH, "
         "F.RDB$FIELD_SUB_TYPE F_FLD_SUB_TYPE, F.RDB$SEGMENT_LENGTH F_SEGMENT_LENGTH, "
         "F.RDB$DEFAULT_SOURCE FLD_DEFAULT_SOURCE, F.RDB$FIELD_PRECISION F_FLD_PRECISION, P." +
         columns.mechanism +
         ", P.RDB$FIELD_NAME, P.RDB$RELATION_NAME, P.RDB$NULL_FLAG, "
         "P.RDB$DEFAULT_SOURCE PROC_DEFAULT_SOURCE, P.RDB$COLLATION_ID PROC_COLLATION_ID, "
         "F.RDB$FIELD_SCALE F_FLD_SCALE, F.RDB$CHARACTER_SET_ID, F.RDB$COLLATION_ID, "
         "(select C1.RDB$COLLATION_NAME from RDB$COLLATIONS C1 where C1.RDB$CHARACTER_SET_ID = "
         "F.RDB$CHARACTER_SET_ID and C1.RDB$COLLATION_ID = F.RDB$COLLATION_ID) COLLATION_NAME, "
         "(select C1.RDB$COLLATION_NAME from RDB$COLLATIONS C1 where C1.RDB$CHARACTER_SET_ID = "
         "F.RDB$CHARACTER_SET_ID and C1.RDB$COLLATION_ID = P.RDB$COLLATION_ID) PROC_COLLATION_NAME, "
         "(select C2.RDB$CHARACTER_SET_NAME from RDB$CHARACTER_SETS C2 where C2.RDB$CHARACTER_SET_ID = "
         "F.RDB$CHARACTER_SET_ID) CHARSET_NAME from " +
         table + " P, RDB$FIELDS F where (P." + routine_column +
         " = :NAME) and (F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE) " +
         (in_package ? "and (P.RDB$PACKAGE_NAME = :PACKAGE_NAME) " : "and (P.RDB$PACKAGE_NAME is null) ") +
         "order by " + order_column;
}

// A routine of a package goes into its package; one whose package is not there is dropped.
void AddRoutine(TExtractRun& run, std::unique_ptr<TPrcData> routine) {
  // Only a standalone routine enters run.Objects directly; a packaged one is handed to its
  // package.
  if (routine->PackageName.empty()) {
    run.Objects.Add(std::move(routine));
    return;
  }
  // ReadPackages leaves out the packages that the filter skips, so the routines of such a package
  // find nothing here.
  if (TPkgData* const package = run.Objects.FindPackage(routine->PackageName)) {
    package->AddRoutine(std::move(routine));
  }
}

}  // namespace

// Reads standalone and packaged procedures in one pass. The nested parameter query has to finish
// before AddRoutine, because its callback works on the local pointer that AddRoutine takes over.
void ReadProcedures(TExtractRun& run) {
  run.Log("Extracting stored procedures...");
  // Both alternatives end in a space because the order by clause is appended directly.
  const std::string qvs = run.IgnoreQVSObjects ? " and (RDB$PROCEDURE_NAME not like 'QVS$%') " : " ";
  run.ForEachRow(
      "select RDB$PROCEDURE_NAME, RDB$DESCRIPTION, RDB$PROCEDURE_SOURCE, RDB$PACKAGE_NAME, RDB$PRIVATE_FLAG, "
      "RDB$ENTRYPOINT, RDB$ENGINE_NAME from RDB$PROCEDURES where (RDB$SYSTEM_FLAG <> 1 or RDB$SYSTEM_FLAG is "
      "null)" +
          qvs + "order by RDB$PROCEDURE_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$PROCEDURE_NAME");
        const std::string package = row.Text("RDB$PACKAGE_NAME");
        // The name filter applies to standalone procedures only; a packaged one is kept or dropped
        // with its package in AddRoutine.
        if (package.empty() && run.Skip(name, filter_code::kProcedure)) {
          return;
        }
        auto procedure = std::make_unique<TPrcData>(&run.Objects);
        procedure->SetName(name);
        procedure->PackageName = package;
        procedure->IsPrivate = row.Int("RDB$PRIVATE_FLAG") == 1;
        procedure->EntryPoint = row.Text("RDB$ENTRYPOINT");
        procedure->EngineName = row.Text("RDB$ENGINE_NAME");
        procedure->SetDescription(row.Raw("RDB$DESCRIPTION"));
        procedure->SetSource(NormalizeSource(row.Raw("RDB$PROCEDURE_SOURCE")));
        // Sorting by type and then by number delivers the inputs before the outputs, each group in
        // its declared order. PACKAGE_NAME is supplied for a standalone procedure too, although
        // its query text does not mention it.
        run.ForEachRow(
            ParamQuery("RDB$PROCEDURE_PARAMETERS", "RDB$PARAMETER_NAME", "RDB$PROCEDURE_NAME",
                       "P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER", kProcedureColumns, !package.empty()),
            {{"NAME", fb::Value(name)}, {"PACKAGE_NAME", fb::Value(package)}}, [&](const Row& param_row) {
              auto param = ReadParameter(run, *procedure, param_row, kProcedureColumns, true);
              // Type 0 is an input and any other value an output.
              if (param_row.Int("RDB$PARAMETER_TYPE") == 0) {
                procedure->AddInput(std::move(param));
              } else {
                procedure->AddOutput(std::move(param));
              }
            });
        // Logged before AddRoutine, so a procedure that is dropped for want of its package still
        // appears in the log.
        run.LogObject(name);
        AddRoutine(run, std::move(procedure));
      });
}

// Reads functions written in the database, which Firebird gained together with packages, hence the
// test of HasPackages. The condition RDB$LEGACY_FLAG = 0 leaves the older external functions to
// ReadUDFs, which asks for 1, so the two readers do not take the same function.
void ReadFunctions(TExtractRun& run) {
  if (!run.Features.HasPackages) {
    return;
  }
  run.Log("Extracting stored functions...");
  const std::string qvs = run.IgnoreQVSObjects ? " and (RDB$FUNCTION_NAME not like 'QVS$%') " : " ";
  run.ForEachRow(
      "select RDB$FUNCTION_NAME, RDB$DESCRIPTION, RDB$FUNCTION_SOURCE, RDB$PACKAGE_NAME, RDB$PRIVATE_FLAG, "
      "RDB$ENTRYPOINT, RDB$ENGINE_NAME, RDB$DETERMINISTIC_FLAG from RDB$FUNCTIONS "
      "where ((RDB$SYSTEM_FLAG <> 1) or (RDB$SYSTEM_FLAG is null)) and (RDB$LEGACY_FLAG = 0)" +
          qvs + "order by RDB$FUNCTION_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$FUNCTION_NAME");
        const std::string package = row.Text("RDB$PACKAGE_NAME");
        if (package.empty() && run.Skip(name, filter_code::kFunction)) {
          return;
        }
        auto function = std::make_unique<TPrcData>(&run.Objects);
        // Functions share the TPrcData class with procedures; this flag tells them apart.
        function->SetIsFunction(true);
        function->SetName(name);
        function->PackageName = package;
        function->IsPrivate = row.Int("RDB$PRIVATE_FLAG") == 1;
        function->EntryPoint = row.Text("RDB$ENTRYPOINT");
        function->EngineName = row.Text("RDB$ENGINE_NAME");
        function->Deterministic = row.Int("RDB$DETERMINISTIC_FLAG") == 1;
        function->SetDescription(row.Raw("RDB$DESCRIPTION"));
        function->SetSource(NormalizeSource(row.Raw("RDB$FUNCTION_SOURCE")));
        run.ForEachRow(ParamQuery("RDB$FUNCTION_ARGUMENTS", "RDB$ARGUMENT_NAME", "RDB$FUNCTION_NAME",
                                  "P.RDB$ARGUMENT_POSITION", kFunctionColumns, !package.empty()),
                       {{"NAME", fb::Value(name)}, {"PACKAGE_NAME", fb::Value(package)}},
                       [&](const Row& arg_row) {
                         auto argument = ReadParameter(run, *function, arg_row, kFunctionColumns, false);
                         // Position 0 is the return value. A function with two arguments gives
                         // positions 0, 1 and 2: the first row becomes the output under the fixed
                         // name RETURNS, the other two become inputs in that order.
                         if (arg_row.Int("RDB$ARGUMENT_POSITION") == 0) {
                           argument->SetName("RETURNS");
                           function->AddOutput(std::move(argument));
                         } else {
                           function->AddInput(std::move(argument));
                         }
                       });
        run.LogObject(name);
        AddRoutine(run, std::move(function));
      });
}

void ReadTriggers(TExtractRun& run) {
  run.Log("Extracting triggers...");
  const std::string qvs = run.IgnoreQVSObjects ? " and T.RDB$TRIGGER_NAME not like 'QVS$%' " : " ";
  // The left join keeps triggers that belong to no relation, such as database triggers: the
  // columns of R are null for them and pass the tests. Triggers listed in RDB$CHECK_CONSTRAINTS
  // are left out because they exist only to enforce a constraint. Triggers on views that are named
  // like CHECK_ and have no source are left out too, as the server generates them for WITH CHECK
  // OPTION.
  run.ForEachRow(
      "select T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$DESCRIPTION, "
      "T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_INACTIVE, T.RDB$ENTRYPOINT, "
      "T.RDB$ENGINE_NAME "
      "from RDB$TRIGGERS T left join RDB$RELATIONS R on R.RDB$RELATION_NAME = T.RDB$RELATION_NAME "
      "where (T.RDB$SYSTEM_FLAG <> 1 or T.RDB$SYSTEM_FLAG is null) "
      "and (R.RDB$SYSTEM_FLAG <> 1 or R.RDB$SYSTEM_FLAG is null) "
      "and not exists (select * from RDB$CHECK_CONSTRAINTS CHK where T.RDB$TRIGGER_NAME = "
      "CHK.RDB$TRIGGER_NAME) "
      "and not (R.RDB$VIEW_BLR is not null and T.RDB$TRIGGER_NAME like 'CHECK_%' and T.RDB$TRIGGER_SOURCE is "
      "null)" +
          qvs + "order by T.RDB$TRIGGER_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$TRIGGER_NAME");
        if (run.Skip(name, filter_code::kTrigger)) {
          return;
        }
        auto trigger = std::make_unique<TTrgData>(&run.Objects);
        trigger->SetName(name);
        trigger->SetRelationName(row.Text("RDB$RELATION_NAME"));
        trigger->TriggerPosition = static_cast<int>(row.Int("RDB$TRIGGER_SEQUENCE"));
        trigger->SetSource(NormalizeSource(row.Raw("RDB$TRIGGER_SOURCE")));
        // The column stores inactivity, so 0 means active.
        trigger->Active = row.Int("RDB$TRIGGER_INACTIVE") == 0;
        trigger->SetDescription(row.Raw("RDB$DESCRIPTION"));
        // Passed without the int cast used for the position, since the types of Firebird's DDL
        // triggers are bit masks that can exceed 32 bits.
        trigger->SetTriggerType(row.Int("RDB$TRIGGER_TYPE"));
        trigger->EntryPoint = row.Text("RDB$ENTRYPOINT");
        trigger->EngineName = row.Text("RDB$ENGINE_NAME");
        run.Objects.Add(std::move(trigger));
        run.LogObject(name);
      });
}

}  // namespace dbc
