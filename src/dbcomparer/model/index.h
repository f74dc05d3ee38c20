#pragma once

#include <vector>

#include "dbcomparer/model/db_object.h"

namespace dbc {

class TIdxData : public TDbObj {
 public:
  explicit TIdxData(TObjs* owner) : TDbObj(owner) { Kind = ObjKind::Index; }

  bool Unique = false;
  bool Descending = false;
  std::string TableName;
  std::vector<std::string> IndexColumns;
  bool Active = true;
  // Source holds the COMPUTED BY expression of an expression index.

  std::string GetColumnsSQL() const;
  bool IsInactive() const { return !Active; }

  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  // ALTER INDEX ... ACTIVE or INACTIVE.
  std::string ActivitySQL(const DdlStyle& style) const {
    return "ALTER INDEX " + style.Name(*this, Name) + (Active ? " ACTIVE" : " INACTIVE");
  }
  // An inactive index is created and then made inactive.
  std::string GetCreateStatement() const override;
  std::string GetDropSQL() const override { return "DROP INDEX " + GetFormattedName(); }
  std::string GetAlterSQL() const override {
    return "ALTER INDEX " + GetFormattedName() + (Active ? " ACTIVE" : " INACTIVE");
  }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;
};

}  // namespace dbc
