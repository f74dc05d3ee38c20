#pragma once

#include <bitset>
#include <cstdint>

#include "dbcomparer/model/db_object.h"

namespace dbc {

class TriggerDdl;

// A table or view trigger, a database trigger or a DDL trigger.
class TTrgData : public TDbObj {
 public:
  explicit TTrgData(TObjs* owner);
  const TriggerDdl& Ddl() const;
  TriggerDdl& Ddl();

  std::string RelationName;
  TDbObj* Relation = nullptr;  // not owned
  bool OnView = false;
  std::int64_t TriggerType = 0;
  int TriggerKind = 1;  // 1 table, 2 database, 3 DDL
  int DatabaseEvent = 0;
  std::bitset<48> DDLEvents;  // bit 0: any DDL statement
  int BeforeAfter = 0;        // 0 before, 1 after
  int DMLEvents = 0;          // 1 insert, 2 update, 4 delete
  bool Active = true;
  int TriggerPosition = 0;
  std::string EngineName;
  std::string EntryPoint;
  int SqlSecurity = 0;  // 1 INVOKER, 2 DEFINER

  void SetRelationName(const std::string& name);
  void SetTriggerType(std::int64_t type);
  std::int64_t GetTriggerType() const { return TriggerType; }

  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of a trigger: its head and body, the empty body it is created with before what
// it uses exists, and its activity.
class TriggerDdl : public ObjectDdl {
 public:
  explicit TriggerDdl(TTrgData& trigger) : ObjectDdl(trigger), trigger_(trigger) {}

  std::string GetTypeText() const;
  std::string GetEmptyBody() const;
  std::string GetCreateSQL() const override;
  std::string GetDropSQL() const override { return "DROP TRIGGER " + GetFormattedName(); }
  std::string GetAlterSQL() const override {
    return "ALTER TRIGGER " + GetFormattedName() + "\r\n" + BodyPart();
  }
  // restoring: the body is written whatever changed, as the target has the empty one.
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;
  std::string GetAlterEmptyBodySQL() const override {
    return "ALTER TRIGGER " + GetFormattedName() + "\r\n" + GetEmptyBody();
  }
  std::string GetCreateEmptyBodySQL() const override { return CreateText(GetEmptyBody()); }

  // Extracted: the statement up to its body: VERB TRIGGER name, and for a new trigger its table,
  // activity, type and position. A trigger written inactive may be activated later.
  std::string ExtractedHeadSQL(const DdlStyle& style, bool inactive) const;
  // Extracted: SQL SECURITY and the body (an external one as its name and literal).
  std::string ExtractedBodySQL(const DdlStyle& style, const std::string& body) const;
  // ALTER TRIGGER ... ACTIVE or INACTIVE.
  std::string ActivitySQL(const DdlStyle& style, bool active) const {
    return "ALTER TRIGGER " + style.Name(trigger_, trigger_.Name) + (active ? " ACTIVE" : " INACTIVE");
  }

 private:
  std::string BodyPart() const { return BodyPartOf(trigger_.Source); }
  std::string BodyPartOf(const std::string& body) const;
  std::string CreateText(const std::string& body) const;
  TTrgData& trigger_;
};

inline const TriggerDdl& TTrgData::Ddl() const {
  return DdlAs<TriggerDdl>();
}
inline TriggerDdl& TTrgData::Ddl() {
  return DdlAs<TriggerDdl>();
}

}  // namespace dbc
