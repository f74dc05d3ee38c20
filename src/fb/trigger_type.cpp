/*
 * Unpacks and packs the number of RDB$TRIGGER_TYPE and words it as SQL. DecodeTriggerType sorts by
 * range: below 8192 is a table trigger, 8192 to 8196 a database event, and anything above a DDL
 * trigger with one bit per event. EncodeTriggerType works from the kind and its fields and ignores
 * the stored value. DdlEventsText and TriggerTypeText both decode the number first.
 */
#include "fb/trigger_type.h"

#include <array>
#include <utility>

namespace fb {
namespace {

constexpr std::int64_t kDatabaseTriggerBase = 8192;
constexpr std::int64_t kDdlTriggerMark = 16384;
// Bits 1 to 62 without bit 13; bit 0 is clear because it carries the moment.
constexpr std::int64_t kAnyDdl = 0x7FFFFFFFFFFFDFFE;

// The index is the bit number in the type, so entries cannot move: bit 16 is CREATE EXCEPTION.
// Empty names hold the places of bits without an event.
constexpr std::array<std::string_view, kDdlEventCount + 1> kDdlEventNames = {
    "",
    "CREATE TABLE",
    "ALTER TABLE",
    "DROP TABLE",
    "CREATE PROCEDURE",
    "ALTER PROCEDURE",
    "DROP PROCEDURE",
    "CREATE FUNCTION",
    "ALTER FUNCTION",
    "DROP FUNCTION",
    "CREATE TRIGGER",
    "ALTER TRIGGER",
    "DROP TRIGGER",
    "",
    "",
    "",
    "CREATE EXCEPTION",
    "ALTER EXCEPTION",
    "DROP EXCEPTION",
    "CREATE VIEW",
    "ALTER VIEW",
    "DROP VIEW",
    "CREATE DOMAIN",
    "ALTER DOMAIN",
    "DROP DOMAIN",
    "CREATE ROLE",
    "ALTER ROLE",
    "DROP ROLE",
    "CREATE INDEX",
    "ALTER INDEX",
    "DROP INDEX",
    "CREATE SEQUENCE",
    "ALTER SEQUENCE",
    "DROP SEQUENCE",
    "CREATE USER",
    "ALTER USER",
    "DROP USER",
    "CREATE COLLATION",
    "DROP COLLATION",
    "ALTER CHARACTER SET",
    "CREATE PACKAGE",
    "ALTER PACKAGE",
    "DROP PACKAGE",
    "CREATE PACKAGE BODY",
    "DROP PACKAGE BODY",
    "CREATE MAPPING",
    "ALTER MAPPING",
    "DROP MAPPING",
};

constexpr std::array<std::string_view, 5> kDatabaseEvents = {"ON CONNECT", "ON DISCONNECT",
                                                             "ON TRANSACTION START", "ON TRANSACTION COMMIT",
                                                             "ON TRANSACTION ROLLBACK"};

}  // namespace

TriggerType DecodeTriggerType(std::int64_t type) {
  TriggerType trigger;
  trigger.value = type;
  // Tested before the DDL range, which would otherwise take these values too. 8194 gives event 3,
  // ON TRANSACTION START.
  if (type >= kDatabaseTriggerBase && type < kDatabaseTriggerBase + 5) {
    trigger.kind = TriggerKind::kDatabase;
    trigger.database_event = static_cast<int>(type - kDatabaseTriggerBase + 1);
    return trigger;
  }
  if (type >= kDatabaseTriggerBase) {
    trigger.kind = TriggerKind::kDdl;
    trigger.after = (type & 1) != 0;
    // Bit 0 is masked out so that the BEFORE and AFTER forms both match.
    if ((type & ~std::int64_t{1}) == kAnyDdl) {
      trigger.any_ddl = true;
      return trigger;
    }
    // For example 16387 is 16384 + 2 + 1: the DDL mark, bit 1 for CREATE TABLE, and AFTER.
    for (int bit = 1; bit <= kDdlEventCount; ++bit) {
      // Bits 13 and 14 carry the trigger kind, not events.
      if (bit != 13 && bit != 14 && ((type >> bit) & 1) != 0) {
        trigger.ddl_events.set(bit);
      }
    }
    return trigger;
  }
  trigger.kind = TriggerKind::kDml;
  // Here an even number means AFTER, the reverse of the DDL rule. Adding 1 lines up three two-bit
  // slots from bit 1 on, each 0 for unused or 1 to 3 for an action. 17 + 1 is 18, binary 10010:
  // slot 1 holds 1 (insert), slot 2 holds 2 (update), and 17 is odd, so BEFORE.
  trigger.after = (type & 1) == 0;
  constexpr int kActionFlags[] = {0, kTriggerInsert, kTriggerUpdate, kTriggerDelete};
  for (int slot = 1; slot <= 3; ++slot) {
    trigger.actions |= kActionFlags[((type + 1) >> (slot * 2 - 1)) & 3];
  }
  return trigger;
}

std::int64_t EncodeTriggerType(const TriggerType& trigger) {
  switch (trigger.kind) {
    case TriggerKind::kDatabase:
      return kDatabaseTriggerBase + trigger.database_event - 1;
    case TriggerKind::kDdl: {
      std::int64_t value = trigger.any_ddl ? kAnyDdl : kDdlTriggerMark;
      if (!trigger.any_ddl) {
        for (int bit = 1; bit <= kDdlEventCount; ++bit) {
          if (trigger.ddl_events.test(bit) && bit != 13 && bit != 14) {
            value |= std::int64_t{1} << bit;
          }
        }
      }
      return value | (trigger.after ? 1 : 0);
    }
    case TriggerKind::kDml:
      break;
  }
  // Fills the slots without gaps, in the order insert, update, delete. BEFORE INSERT OR UPDATE
  // gives 2 + 16 - 1 = 17, and AFTER gives 18. The order of the source number is not kept: 11,
  // update before insert, comes back as 17.
  std::int64_t slots = 0;
  int slot = 1;
  for (const int code : {1, 2, 3}) {
    if ((trigger.actions & (1 << (code - 1))) != 0) {
      slots |= std::int64_t{code} << (slot * 2 - 1);
      ++slot;
    }
  }
  return slots - 1 + (trigger.after ? 1 : 0);
}

std::string_view DdlEventName(int bit) {
  return bit >= 1 && bit <= kDdlEventCount ? kDdlEventNames[bit] : std::string_view();
}

std::string DdlEventsText(std::int64_t type) {
  if (type < kDatabaseTriggerBase) {
    return std::string();
  }
  const TriggerType trigger = DecodeTriggerType(type);
  if (trigger.any_ddl) {
    return "ANY DDL STATEMENT";
  }
  // Database triggers get this far with no event bits set and so give an empty text.
  std::string text;
  for (int bit = 1; bit <= kDdlEventCount; ++bit) {
    if (trigger.ddl_events.test(bit) && !DdlEventName(bit).empty()) {
      text += (text.empty() ? "" : " OR ") + std::string(DdlEventName(bit));
    }
  }
  return text;
}

std::string TriggerTypeText(std::int64_t type, bool without_moment) {
  const TriggerType trigger = DecodeTriggerType(type);
  switch (trigger.kind) {
    case TriggerKind::kDatabase:
      return std::string(kDatabaseEvents[trigger.database_event - 1]);
    case TriggerKind::kDdl:
      return (without_moment ? "" : (trigger.after ? "AFTER" : "BEFORE")) + std::string(" ") +
             DdlEventsText(type);
    case TriggerKind::kDml:
      break;
  }
  std::string actions;
  for (const auto& [flag, name] : {std::pair{kTriggerInsert, "INSERT"}, std::pair{kTriggerUpdate, "UPDATE"},
                                   std::pair{kTriggerDelete, "DELETE"}}) {
    if ((trigger.actions & flag) != 0) {
      actions += (actions.empty() ? "" : " OR ") + std::string(name);
    }
  }
  return (without_moment ? "" : (trigger.after ? "AFTER " : "BEFORE ")) + actions;
}

}  // namespace fb
