#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/string_list.h"
#include "fb/collation_attributes.h"
#include "fb/trigger_type.h"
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

// The trigger type codec lives with the Firebird layer; these are its script-runner names.
using fb::DecodeTriggerType;
using fb::EncodeTriggerType;
using fb::kDdlEventCount;
using fb::kTriggerDelete;
using fb::kTriggerInsert;
using fb::kTriggerUpdate;
using fb::TriggerKind;
using fb::TriggerType;
inline std::string_view DDLEventName(int bit) {
  return fb::DdlEventName(bit);
}
inline std::string DDLTriggerEventsToStr(std::int64_t type) {
  return fb::DdlEventsText(type);
}
inline std::string IBTriggerTypeToStr(bool omit_prefix, std::int64_t type) {
  return fb::TriggerTypeText(type, omit_prefix);
}

std::string SQLSecurityToStr(int value);
inline std::string CollationAttributesToStr(int bits) {
  return fb::CollationAttributesText(bits);
}
inline std::string FilterCollationSpecificAttributes(std::string_view text) {
  return fb::AcceptedSpecificAttributes(text);
}

// 0 null, 1 false, 2 true.
int VarToTriBool(std::optional<bool> value);
// "TRUE"/"1" true, "FALSE"/"0" false (trimmed, any case), else null.
std::optional<bool> StrToBoolVariant(std::string_view text);

}  // namespace qvs
