#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace fb {

// RDB$TRIGGER_TYPE: a table trigger's moment and events, a database trigger's event, or a DDL
// trigger's moment and statement kinds, packed into one number.
enum class TriggerKind { kDdl = 0, kDml = 1, kDatabase = 2 };
inline constexpr int kTriggerInsert = 1;
inline constexpr int kTriggerUpdate = 2;
inline constexpr int kTriggerDelete = 4;
inline constexpr int kDdlEventCount = 47;

struct TriggerType {
  std::int64_t value = 0;
  TriggerKind kind = TriggerKind::kDml;
  bool after = false;
  int actions = 0;                             // kTriggerInsert | kTriggerUpdate | kTriggerDelete
  int database_event = 0;                      // 1 connect .. 5 transaction rollback
  std::bitset<kDdlEventCount + 1> ddl_events;  // bits 1..47
  bool any_ddl = false;
};

TriggerType DecodeTriggerType(std::int64_t type);
std::int64_t EncodeTriggerType(const TriggerType& trigger);
// The DDL event name of bit 1..47; empty for the three unnamed bits and out-of-range bits.
std::string_view DdlEventName(int bit);
// "CREATE TABLE OR ALTER PROCEDURE", "ANY DDL STATEMENT"; empty for other kinds.
std::string DdlEventsText(std::int64_t type);
// The type as CREATE TRIGGER writes it: "BEFORE INSERT OR UPDATE", "ON CONNECT", "AFTER ANY DDL
// STATEMENT"; without_moment leaves BEFORE and AFTER out.
std::string TriggerTypeText(std::int64_t type, bool without_moment = false);

}  // namespace fb
