/*
 * Represents a role, which has no data beyond what the base object holds, together with its CREATE
 * and DROP statements. The role creates its statement builder in its constructor, and the builder
 * keeps a reference back to the role.
 */
#pragma once

#include "dbcomparer/model/db_object.h"

namespace dbc {

class RoleDdl;

class TRolData : public TDbObj {
 public:
  explicit TRolData(TObjs* owner);
  const RoleDdl& Ddl() const;
  RoleDdl& Ddl();
};

// The statements of a role.
class RoleDdl : public ObjectDdl {
 public:
  explicit RoleDdl(TRolData& role) : ObjectDdl(role), role_(role) {}

  std::string GetCreateSQL() const override { return "CREATE ROLE " + GetFormattedName(); }
  std::string CreateSQL(const DdlStyle& style) const override {
    return "CREATE ROLE " + style.Name(role_, role_.Name);
  }
  std::string GetCompareCreateSQL() const override { return GetCreateSQL(); }
  std::string GetDropSQL() const override { return "DROP ROLE " + GetFormattedName(); }

 private:
  TRolData& role_;
};

// Defined after RoleDdl, because make_unique needs the complete class.
inline TRolData::TRolData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Role;
  SetDdl(std::make_unique<RoleDdl>(*this));
}

inline const RoleDdl& TRolData::Ddl() const {
  return DdlAs<RoleDdl>();
}
inline RoleDdl& TRolData::Ddl() {
  return DdlAs<RoleDdl>();
}

}  // namespace dbc
