#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/string_list.h"
#include "scriptrunner/toolbox/server_code.h"

namespace qvs {

// The version names, each with its code as the item's object.
const base::StringList& ServerVersionNames();

// SQL type text of a column from its catalog description; empty for an unknown type code.
std::string IBTypeToStr(int field_type, int sub_type, int field_length, int scale, int segment_size,
                        int char_length, int precision, int dialect, bool with_size,
                        ServerCode server_version);
// RDB$FIELD_TYPE of an XSQLVAR SQL type (null bit removed); 0 when unknown.
int SQLTypeToFieldType(int sql_type);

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
std::string_view DDLEventName(int bit);
std::string DDLTriggerEventsToStr(std::int64_t type);
std::string IBTriggerTypeToStr(bool omit_prefix, std::int64_t type);

std::string SQLSecurityToStr(int value);
// Three CR LF separated lines for the pad, case and accent bits.
std::string CollationAttributesToStr(int bits);
// Only the attributes CREATE COLLATION accepts, joined by "; ".
std::string FilterCollationSpecificAttributes(std::string_view text);

// 0 null, 1 false, 2 true.
int VarToTriBool(std::optional<bool> value);
// "TRUE"/"1" true, "FALSE"/"0" false (trimmed, any case), else null.
std::optional<bool> StrToBoolVariant(std::string_view text);

}  // namespace qvs
