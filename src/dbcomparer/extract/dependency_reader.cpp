#include "dbcomparer/extract/dependency_reader.h"

#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"

namespace dbc {
namespace {

// RDB$DEPENDENT_TYPE and RDB$DEPENDED_ON_TYPE numbers.
enum ServerObjectType : int {
  kRelation = 0,
  kView = 1,
  kTrigger = 2,
  kComputedField = 3,
  kProcedure = 5,
  kExpressionIndex = 6,
  kException = 7,
  kDomain = 9,
  kGenerator = 14,
  kFunction = 15,
  kPackageHeader = 18,
  kPackageBody = 19,
};

TDbObj* FindRoutine(TObjs& objects, const std::string& name, const std::string& package, ObjKind kind) {
  if (package.empty()) {
    if (kind == ObjKind::StoredFunction) {
      return objects.FindObjectOfKinds(name, ObjKind::StoredFunction, ObjKind::Udf);
    }
    return objects.FindObject(name, kind);
  }
  return objects.FindPackage(package);  // a package's routines are compared with their package
}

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

TDbObj* FindDependent(TObjs& objects, int type, const std::string& name, const std::string& package) {
  switch (type) {
    case kView:
      return objects.FindView(name);
    case kTrigger:
      return objects.FindTrigger(name);
    case kComputedField:
      return FindComputedColumn(objects, name);
    case kProcedure:
      return FindRoutine(objects, name, package, ObjKind::Procedure);
    case kExpressionIndex:
      return objects.FindIndex(name);
    case kFunction:
      return FindRoutine(objects, name, package, ObjKind::StoredFunction);
    case kPackageHeader:
    case kPackageBody:
      return objects.FindPackage(name);
    default:
      return nullptr;
  }
}

TDbObj* FindUsed(TObjs& objects, int type, const std::string& name) {
  switch (type) {
    case kRelation:
    case kView:
      return objects.FindObjectOfKinds(name, ObjKind::Table, ObjKind::View);
    case kProcedure:
      return objects.FindProcedure(name);
    case kException:
      return objects.FindException(name);
    case kDomain:
      return objects.FindDomain(name);
    case kGenerator:
      return objects.FindGenerator(name);
    case kFunction:
      return objects.FindObjectOfKinds(name, ObjKind::StoredFunction, ObjKind::Udf);
    case kPackageHeader:
      return objects.FindPackage(name);
    default:
      return nullptr;
  }
}

}  // namespace

void LinkDependencies(TExtractRun& run) {
  run.Log("Linking dependencies...");
  const std::string package = run.Features.HasPackages ? "RDB$PACKAGE_NAME" : "cast(null as varchar(63))";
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
        if (user != nullptr && used != nullptr && user != used) {
          TDbObj::AddDependency(&run.Objects, user, used, row.Text("RDB$FIELD_NAME"));
        }
      });
}

}  // namespace dbc
