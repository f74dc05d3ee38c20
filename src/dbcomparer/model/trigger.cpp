#include "dbcomparer/model/trigger.h"

#include "base/text/ascii_case.h"

#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/routine.h"
#include "fb/trigger_type.h"

namespace dbc {

void TTrgData::SetRelationName(const std::string& name) {
  if (name == RelationName && Relation != nullptr) {
    return;
  }
  RelationName = name;
  Relation = nullptr;
  if (Owner != nullptr && !name.empty()) {
    Relation = Owner->FindObjectOfKinds(name, ObjKind::Table, ObjKind::View);
  }
}

void TTrgData::SetTriggerType(std::int64_t type) {
  TriggerType = type;
  const fb::TriggerType decoded = fb::DecodeTriggerType(type);
  switch (decoded.kind) {
    case fb::TriggerKind::kDml:
      TriggerKind = 1;
      break;
    case fb::TriggerKind::kDatabase:
      TriggerKind = 2;
      break;
    case fb::TriggerKind::kDdl:
      TriggerKind = 3;
      break;
  }
  DatabaseEvent = decoded.database_event;
  DDLEvents.reset();
  for (int bit = 1; bit <= fb::kDdlEventCount; ++bit) {
    DDLEvents[bit] = decoded.ddl_events[bit];
  }
  DDLEvents[0] = decoded.any_ddl;
  BeforeAfter = decoded.after ? 1 : 0;
  DMLEvents = decoded.actions;
}

std::string TTrgData::GetTypeText() const {
  return TriggerType != 0 ? fb::TriggerTypeText(TriggerType) : "***";
}

std::string TTrgData::GetEmptyBody() const {
  using enum TIBSQLServerVersionType;
  const TIBSQLServerVersionType version = GetServerVersion();
  // Servers before Firebird 1.5 and InterBase need a statement that is not EXIT.
  const bool old_form = version < st_FireBird_15 || version == st_InterBase_7x || version == st_InterBase_75;
  if (old_form) {
    return "AS\r\nDECLARE VARIABLE I INTEGER;\r\nBEGIN\r\n  I = 0;\r\nEND";
  }
  return "AS\r\nBEGIN\r\n  EXIT;\r\nEND";
}

std::string TTrgData::BodyPartOf(const std::string& body) const {
  if (EntryPoint.empty()) {
    return body;
  }
  std::string text = "EXTERNAL NAME " + SqlLiteral(EntryPoint) + " ENGINE " + EngineName;
  if (!body.empty()) {
    text += "\r\nAS\r\n" + ExternalBodyLiteral(body);
  }
  return text;
}

std::string TTrgData::ExtractedHeadSQL(const DdlStyle& style, bool inactive) const {
  const std::string name = style.Name(*this, Name);
  if (style.verb == DdlVerb::kAlter) {
    return "ALTER TRIGGER " + name + "\r\n";
  }
  std::string text = std::string(VerbText(style.verb)) + " TRIGGER " + name;
  if (!RelationName.empty()) {
    text += " FOR " + style.Name(*this, RelationName);
  }
  text += inactive ? "\r\nINACTIVE" : "\r\nACTIVE";
  return text + " " + fb::TriggerTypeText(TriggerType) + " POSITION " + std::to_string(TriggerPosition) +
         "\r\n";
}

std::string TTrgData::ExtractedBodySQL(const DdlStyle& style, const std::string& body) const {
  std::string text;
  if (style.sql_security && SqlSecurity != 0) {
    text = SqlSecurityText(SqlSecurity) + "\r\n";
  }
  if (EntryPoint.empty()) {
    return text + body;
  }
  text += "EXTERNAL NAME " + SqlLiteral(EntryPoint) + " ENGINE " + EngineName;
  return base::Trim(body).empty() ? text : text + "\r\nAS\r\n" + ExternalBodyLiteral(body);
}

std::string TTrgData::CreateText(const std::string& body) const {
  std::string sql = "CREATE TRIGGER " + GetFormattedName();
  if (!RelationName.empty()) {
    sql += " FOR " + FormatName(RelationName);
  }
  sql += std::string("\r\n") + (Active ? "ACTIVE" : "INACTIVE");
  sql += "\r\n" + GetTypeText() + "\r\nPOSITION " + std::to_string(TriggerPosition) + " \r\n";
  return sql + BodyPartOf(body);
}

std::string TTrgData::GetCreateSQL() const {
  return CreateText(Source);
}

TDiffSet TTrgData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TTrgData&>(*other_object);
  if (SetDiffBit(set, diff::kTriggerKind, TriggerKind == other.TriggerKind)) {
    return set;
  }
  SetDiffBit(set, diff::kActive, Active == other.Active);
  SetDiffBit(set, diff::kPosition, TriggerPosition == other.TriggerPosition);
  SetDiffBit(set, diff::kSource, Source == other.Source);
  if (TriggerKind == 1) {
    SetDiffBit(set, diff::kTableName, RelationName == other.RelationName);
    SetDiffBit(set, diff::kBeforeAfter, BeforeAfter == other.BeforeAfter);
    SetDiffBit(set, diff::kDmlEvents, DMLEvents == other.DMLEvents);
  } else if (TriggerKind == 2) {
    SetDiffBit(set, diff::kDatabaseEvent, DatabaseEvent == other.DatabaseEvent);
  } else {
    SetDiffBit(set, diff::kBeforeAfter, BeforeAfter == other.BeforeAfter);
    SetDiffBit(set, diff::kDdlEvents, DDLEvents == other.DDLEvents);
  }
  SetDiffBit(set, diff::kEntryPoint, EntryPoint == other.EntryPoint);
  SetDiffBit(set, diff::kModuleName, EngineName == other.EngineName);
  return set;
}

void TTrgData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsTargetSide() || !IsAlter() || Counterpart == nullptr) {
    return;
  }
  const auto& master = static_cast<const TTrgData&>(*Counterpart);
  const bool recreate = HasDiff(Differences, diff::kTriggerKind) ||
                        HasDiff(Differences, diff::kDatabaseEvent) ||
                        (TriggerKind == 1 && RelationName != master.RelationName) ||
                        (TriggerKind == 3 && BeforeAfter != master.BeforeAfter);
  if (recreate) {
    TurnAlterIntoRecreate();
  }
}

std::string TTrgData::GetAlterSQLFrom(TDbObj& master_object, bool restoring) {
  TDbObj::GetAlterSQLFrom(master_object, restoring);
  if (!Has(osCompared)) {
    return {};
  }
  const auto& master = static_cast<const TTrgData&>(master_object);
  std::string clauses;
  if (HasDiff(Differences, diff::kActive)) {
    clauses += std::string(master.Active ? "ACTIVE" : "INACTIVE") + "\r\n";
  }
  if (master.TriggerKind == 1 &&
      (HasDiff(Differences, diff::kBeforeAfter) || HasDiff(Differences, diff::kDmlEvents))) {
    std::string events;
    for (const auto& [flag, word] :
         {std::pair{1, "INSERT"}, std::pair{2, "UPDATE"}, std::pair{4, "DELETE"}}) {
      if ((master.DMLEvents & flag) != 0) {
        events += (events.empty() ? "" : " OR ") + std::string(word);
      }
    }
    clauses += std::string(master.BeforeAfter == 0 ? "BEFORE" : "AFTER") + " " + events + "\r\n";
  }
  if (master.TriggerKind == 3 && HasDiff(Differences, diff::kDdlEvents)) {
    clauses += fb::DdlEventsText(master.TriggerType) + "\r\n";
  }
  if (HasDiff(Differences, diff::kPosition)) {
    clauses += "POSITION " + std::to_string(master.TriggerPosition) + "\r\n";
  }
  if (HasDiff(Differences, diff::kSource) || HasDiff(Differences, diff::kEntryPoint) ||
      HasDiff(Differences, diff::kModuleName) || restoring) {
    clauses += master.BodyPart() + "\r\n";
  }
  if (clauses.empty()) {
    return {};
  }
  return "ALTER TRIGGER " + GetFormattedName() + "\r\n" + clauses;
}

}  // namespace dbc
