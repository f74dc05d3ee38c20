/*
 * Keeps a trigger's decoded type and its relation, compares it with another trigger and decides
 * whether a difference needs a recreate. The numeric type is the source from which the kind, phase
 * and events are derived, and the comparison and the marking work on those derived fields.
 */
#include "dbcomparer/model/trigger.h"

#include "base/text/ascii_case.h"

#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/routine.h"
#include "fb/trigger_type.h"

namespace dbc {

TTrgData::TTrgData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Trigger;
  SetDdl(std::make_unique<TriggerDdl>(*this));
}

void TTrgData::SetRelationName(const std::string& name) {
  // The shortcut needs a resolved relation, so calling again with the same name retries a lookup
  // that found nothing before. Otherwise the old pointer is cleared first and cannot outlive a
  // change of name.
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
  // Every field decoded below is overwritten on each call, so a value set on one of them by hand
  // does not survive a new type.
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
  // Bit 0 is not part of the loop, which starts at 1; it comes from the separate flag for any DDL
  // statement.
  DDLEvents[0] = decoded.any_ddl;
  BeforeAfter = decoded.after ? 1 : 0;
  DMLEvents = decoded.actions;
}

TDiffSet TTrgData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TTrgData&>(*other_object);
  // Triggers of different kinds are not compared further, since the events and phase below are
  // only comparable within one kind.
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
  // ALTER TRIGGER cannot move a trigger to another table or change its kind or database event. A
  // changed phase forces a recreate only for a DDL trigger; for a table trigger
  // TriggerDdl::GetAlterSQLFrom writes the new phase as a clause.
  const bool recreate = HasDiff(Differences, diff::kTriggerKind) ||
                        HasDiff(Differences, diff::kDatabaseEvent) ||
                        (TriggerKind == 1 && RelationName != master.RelationName) ||
                        (TriggerKind == 3 && BeforeAfter != master.BeforeAfter);
  if (recreate) {
    TurnAlterIntoRecreate();
  }
}

}  // namespace dbc
