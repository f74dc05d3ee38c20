#pragma once

#include <memory>

#include "dbcomparer/model/column.h"

namespace dbc {

class DomainDdl;

// A domain; its definition is a nameless column body.
class TDmnData : public TDbObj {
 public:
  explicit TDmnData(TObjs* owner);
  const DomainDdl& Ddl() const;
  DomainDdl& Ddl();
  std::unique_ptr<TFldData> Body;

  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of a domain: CREATE and DROP DOMAIN, and the ALTER DOMAIN of each aspect; an old
// server gets a system-table update where it has no ALTER for it.
class DomainDdl : public ObjectDdl {
 public:
  explicit DomainDdl(TDmnData& domain) : ObjectDdl(domain), domain_(domain) {}

  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  // Extracted, without the CHECK: one that reads other objects is added once they exist.
  std::string CreateWithoutCheckSQL(const DdlStyle& style) const;
  // Extracted: ALTER DOMAIN ... ADD CHECK, with the CHECK as stored.
  std::string AddCheckSQL(const DdlStyle& style) const;
  // CREATE DOMAIN without its CHECK, which GetAddCheckSQL adds once what it reads exists.
  std::string GetCreateWithoutCheckSQL() const;
  std::string GetDropSQL() const override { return "DROP DOMAIN " + GetFormattedName(); }
  // Domains are altered aspect by aspect by the domain step; &domain_ only compares.
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

  std::string GetAddCheckSQL(bool& system_tables);
  std::string GetDropCheckSQL(bool& system_tables) const;
  std::string GetNullSQL(bool& system_tables) const;
  std::string GetDefaultSQL(bool& system_tables);
  std::string GetTypeSQL(bool force, bool& system_tables) const;
  std::string GetCollationSQL(bool& system_tables) const;
  // The CHECK reads tables, views, routines or sequences: the domain is made before they are.
  bool CheckReadsObjects() const;

 private:
  std::string AlterHead() const { return "ALTER DOMAIN " + GetFormattedName(); }
  std::string ExtractedSQL(const DdlStyle& style, bool with_check) const;
  // Before Firebird 2 a clause is copied over from a helper domain that has it.
  std::string CopyFromHelperDomain(const std::string& set_lines);
  TDmnData& domain_;
};

inline const DomainDdl& TDmnData::Ddl() const {
  return DdlAs<DomainDdl>();
}
inline DomainDdl& TDmnData::Ddl() {
  return DdlAs<DomainDdl>();
}

class CollationDdl;

// A collation derived from a base collation or an external one.
class TCollateData : public TDbObj {
 public:
  explicit TCollateData(TObjs* owner);
  const CollationDdl& Ddl() const;
  CollationDdl& Ddl();
  int Attributes = 0;  // 1 pad space, 2 case insensitive, 4 accent insensitive
  std::string SpecificAttributes;
  std::string CharsetName;
  std::string ExternalName;
  std::string BaseCollation;
  // The base is not a collation of the database but one the engine knows (FROM EXTERNAL).
  bool BaseIsExternal = false;

  bool IsSameObject(const TDbObj* other) const override;
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of a collation.
class CollationDdl : public ObjectDdl {
 public:
  explicit CollationDdl(TCollateData& collation) : ObjectDdl(collation), collation_(collation) {}

  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  std::string GetDropSQL() const override { return "DROP COLLATION " + GetFormattedName(); }

 private:
  TCollateData& collation_;
};

inline const CollationDdl& TCollateData::Ddl() const {
  return DdlAs<CollationDdl>();
}
inline CollationDdl& TCollateData::Ddl() {
  return DdlAs<CollationDdl>();
}

}  // namespace dbc
