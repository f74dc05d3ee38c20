/*
 * Turns the server's dependency records into links between extracted objects. LinkDependencies
 * reads the records row by row, resolves the dependent side with FindDependent and the used side
 * with FindUsed, and joins the two. The objects must therefore have been extracted before it runs,
 * because a side that cannot be resolved drops the row.
 */
#include "dbcomparer/extract/dependency_reader.h"

#include <optional>

#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "fb/object_types.h"

namespace dbc {
namespace {

using fb::ObjectType;

// With a package name the kind and routine name no longer matter and the package itself is the
// result. Without one, a function may be a stored function or a UDF.
TDbObj* FindRoutine(TObjs& objects, const std::string& name, const std::string& package, ObjKind kind) {
  if (package.empty()) {
    if (kind == ObjKind::StoredFunction) {
      return objects.FindObjectOfKinds(name, ObjKind::StoredFunction, ObjKind::Udf);
    }
    return objects.FindObject(name, kind);
  }
  return objects.FindPackage(package);  // a package's routines are compared with their package
}

// A computed column is recorded under the name of its field source, not its own, so this walks the
// columns of each table and compares AltCaption. The cast relies on the IsTable test before it.
TFldData* FindComputedColumn(TObjs& objects, const std::string& field_source) {
  for (const auto& object : objects.Objects) {
    if (!object->IsTable()) {
      continue;
    }
    for (const auto& column : static_cast<TTblData&>(*object).Fields) {
      if (column->AltCaption == field_source && column->IsComputed()) {
        return column.get();
      }
    }
  }
  return nullptr;
}

TDbObj* FindDependent(TObjs& objects, int code, const std::string& name, const std::string& package) {
  // A code unknown to ObjectTypeOf gives no object, and the caller skips the row.
  const std::optional<ObjectType> type = fb::ObjectTypeOf(code);
  if (!type) {
    return nullptr;
  }
  switch (*type) {
    case ObjectType::kView:
      return objects.FindView(name);
    case ObjectType::kTrigger:
      return objects.FindTrigger(name);
    case ObjectType::kComputedColumn:
      return FindComputedColumn(objects, name);
    case ObjectType::kValidation:  // a domain's CHECK
      return objects.FindDomain(name);
    case ObjectType::kProcedure:
      return FindRoutine(objects, name, package, ObjKind::Procedure);
    case ObjectType::kExpressionIndex:
      return objects.FindIndex(name);
    case ObjectType::kFunction:
      return FindRoutine(objects, name, package, ObjKind::StoredFunction);
    // Header and body are one object in the model, so both codes lead to the same package.
    case ObjectType::kPackage:
    case ObjectType::kPackageBody:
      return objects.FindPackage(name);
    default:
      return nullptr;
  }
}

TDbObj* FindUsed(TObjs& objects, int code, const std::string& name) {
  const std::optional<ObjectType> type = fb::ObjectTypeOf(code);
  if (!type) {
    return nullptr;
  }
  switch (*type) {
    // Both codes search tables and views alike, so the result does not depend on which of the two
    // was recorded.
    case ObjectType::kRelation:
    case ObjectType::kView:
      return objects.FindObjectOfKinds(name, ObjKind::Table, ObjKind::View);
    case ObjectType::kProcedure:
      return objects.FindProcedure(name);
    case ObjectType::kException:
      return objects.FindException(name);
    case ObjectType::kDomain:
      return objects.FindDomain(name);
    case ObjectType::kGenerator:
      return objects.FindGenerator(name);
    case ObjectType::kFunction:
      return objects.FindObjectOfKinds(name, ObjKind::StoredFunction, ObjKind::Udf);
    case ObjectType::kPackage:
      return objects.FindPackage(name);
    default:
      return nullptr;
  }
}

}  // namespace

void LinkDependencies(TExtractRun& run) {
  run.Log("Linking dependencies...");
  // Servers without packages lack this column; a typed NULL keeps PACKAGE_NAME in the result, and
  // FindRoutine then sees an empty string.
  const std::string package = run.Features.HasPackages ? "RDB$PACKAGE_NAME" : "cast(null as varchar(63))";
  // The filter leaves out uses of objects whose names start with RDB$. Sorting by dependent type
  // and name, then used type, name and field, makes links arrive in a repeatable order.
  run.ForEachRow(
      "select distinct RDB$DEPENDENT_NAME, RDB$DEPENDED_ON_NAME, RDB$FIELD_NAME, RDB$DEPENDENT_TYPE, "
      "RDB$DEPENDED_ON_TYPE, " +
          package +
          " as PACKAGE_NAME from RDB$DEPENDENCIES where RDB$DEPENDED_ON_NAME not like 'RDB$%' "
          "order by 4, 1, 5, 2, 3",
      {}, [&](const Row& row) {
        TDbObj* const user = FindDependent(run.Objects, static_cast<int>(row.Int("RDB$DEPENDENT_TYPE")),
                                           row.Text("RDB$DEPENDENT_NAME"), row.Text("PACKAGE_NAME"));
        TDbObj* const used = FindUsed(run.Objects, static_cast<int>(row.Int("RDB$DEPENDED_ON_TYPE")),
                                      row.Text("RDB$DEPENDED_ON_NAME"));
        // Both sides can be the same object, as when a package body uses its own package; such a
        // self-link is left out. A NULL field name is passed on as an empty string.
        if (user != nullptr && used != nullptr && user != used) {
          TDbObj::AddDependency(&run.Objects, user, used, row.Text("RDB$FIELD_NAME"));
        }
      });
}

}  // namespace dbc
