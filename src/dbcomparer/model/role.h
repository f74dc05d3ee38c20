#pragma once

#include "dbcomparer/model/db_object.h"

namespace dbc {

class TRolData : public TDbObj {
 public:
  explicit TRolData(TObjs* owner) : TDbObj(owner) { Kind = ObjKind::Role; }

  std::string GetCreateSQL() const override { return "CREATE ROLE " + GetFormattedName(); }
  std::string CreateSQL(const DdlStyle& style) const override {
    return "CREATE ROLE " + style.Name(*this, Name);
  }
  std::string GetCompareCreateSQL() const override { return GetCreateSQL(); }
  std::string GetDropSQL() const override { return "DROP ROLE " + GetFormattedName(); }
};

}  // namespace dbc
