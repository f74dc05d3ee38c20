/*
 * Builds the two sides of a comparison in memory, so that tests can do without a database. A test
 * prepares each container, fills it with objects, links the two with LinkSides and then runs
 * CalculateAll. Linking walks the master's objects as they are at that moment, so objects added
 * later get no counterpart from it.
 */
#pragma once

#include <memory>
#include <string>

#include "dbcomparer/model/column.h"
#include "dbcomparer/model/containers.h"

namespace dbc::testing {

// A Firebird 3 dialect-3 structure on one side of a comparison.
inline void PrepareSide(TObjs& objs, bool master) {
  objs.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  objs.ServerOptions.SQLDialect = 3;
  objs.ServerOptions.SetDBCharSet("UTF8");
  objs.DatabaseType = TDatabaseType::dbInterBase;
  objs.Side = master ? 1 : 2;
}

// The column is given its container but is not added to it; the caller owns the result and has to
// place it.
inline std::unique_ptr<TFldData> Column(TObjs& objs, const std::string& name, int type, int raw_type) {
  auto column = std::make_unique<TFldData>(&objs);
  column->Name = name;
  column->FieldType = type;
  column->RawFieldType = fb::FieldTypeCodeOf(raw_type);
  return column;
}

inline std::unique_ptr<TFldData> IntColumn(TObjs& objs, const std::string& name) {
  return Column(objs, name, ftype::kInteger, 8);
}
inline std::unique_ptr<TFldData> BigintColumn(TObjs& objs, const std::string& name) {
  return Column(objs, name, ftype::kBigint, 16);
}
inline std::unique_ptr<TFldData> VarcharColumn(TObjs& objs, const std::string& name, int length) {
  auto column = Column(objs, name, ftype::kVarchar, 37);
  column->CharLength = length;
  // UTF8 takes up to 4 bytes a character, so a length of 10 gives 40 bytes.
  column->FieldLength = length * 4;
  return column;
}

// Pairs every object of master with its target counterpart and marks the master side.
inline void LinkSides(TObjs& master, TObjs& target) {
  // Both containers point at each other before any object looks for its counterpart.
  master.OtherContainer = &target;
  target.OtherContainer = &master;
  for (const auto& object : master.Objects) {
    object->SetMasterSide(true);
    object->LinkCounterpart(target);
  }
}

inline void CalculateAll(TObjs& master, TObjs& target) {
  for (auto* objs : {&master, &target}) {
    for (const auto& object : objs->Objects) {
      object->CalculateDifferences();
    }
  }
}

}  // namespace dbc::testing
