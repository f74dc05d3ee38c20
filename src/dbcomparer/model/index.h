#pragma once

#include <vector>

#include "dbcomparer/model/db_object.h"

namespace dbc {

class IndexDdl;

class TIdxData : public TDbObj {
 public:
  explicit TIdxData(TObjs* owner);
  const IndexDdl& Ddl() const;
  IndexDdl& Ddl();

  bool Unique = false;
  bool Descending = false;
  std::string TableName;
  std::vector<std::string> IndexColumns;
  bool Active = true;
  bool IsInactive() const { return !Active; }

  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of an index: CREATE INDEX, its activity and DROP INDEX.
class IndexDdl : public ObjectDdl {
 public:
  explicit IndexDdl(TIdxData& index) : ObjectDdl(index), index_(index) {}

  // Source holds the COMPUTED BY expression of an expression index.

  std::string GetColumnsSQL() const;
  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  // ALTER INDEX ... ACTIVE or INACTIVE.
  std::string ActivitySQL(const DdlStyle& style) const {
    return "ALTER INDEX " + style.Name(index_, index_.Name) + (index_.Active ? " ACTIVE" : " INACTIVE");
  }
  // An inactive index is created and then made inactive.
  std::string GetCreateStatement() const override;
  std::string GetDropSQL() const override { return "DROP INDEX " + GetFormattedName(); }
  std::string GetAlterSQL() const override {
    return "ALTER INDEX " + GetFormattedName() + (index_.Active ? " ACTIVE" : " INACTIVE");
  }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

 private:
  TIdxData& index_;
};

inline const IndexDdl& TIdxData::Ddl() const {
  return DdlAs<IndexDdl>();
}
inline IndexDdl& TIdxData::Ddl() {
  return DdlAs<IndexDdl>();
}

}  // namespace dbc
