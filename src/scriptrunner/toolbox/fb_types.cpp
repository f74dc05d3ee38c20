#include "scriptrunner/toolbox/fb_types.h"

#include "fb/sql_type.h"

#include <array>
#include <cstdlib>

#include "scriptrunner/toolbox/sql_text.h"
#include "scriptrunner/toolbox/utf8_text.h"

namespace qvs {
namespace {

constexpr std::int64_t kDatabaseTriggerBase = 8192;
constexpr std::int64_t kDdlTriggerMark = 16384;
constexpr std::int64_t kAnyDdl = 0x7FFFFFFFFFFFDFFE;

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

std::string Size(bool with_size, int precision, int scale) {
  return with_size ? "(" + std::to_string(precision) + "," + std::to_string(scale) + ")" : std::string();
}

std::string ExactNumeric(int sub_type, int precision, int default_precision, int scale, bool with_size) {
  return (sub_type == 2 ? "DECIMAL" : "NUMERIC") +
         Size(with_size, precision > 0 ? precision : default_precision, scale);
}

}  // namespace

const base::StringList& ServerVersionNames() {
  static const base::StringList names = [] {
    base::StringList list;
    const std::pair<const char*, ServerCode> entries[] = {
        {"Unknown", ServerCode::kNone},          {"Firebird 1.0", ServerCode::kFB10},
        {"Firebird 1.5", ServerCode::kFB15},     {"Firebird 2.0", ServerCode::kFB20},
        {"Firebird 2.1", ServerCode::kFB21},     {"Firebird 2.5", ServerCode::kFB25},
        {"Firebird 3.0", ServerCode::kFB30},     {"Firebird 4.0", ServerCode::kFB40},
        {"InterBase 5.x", ServerCode::kIB5X},    {"InterBase 6.1", ServerCode::kIB61},
        {"InterBase 6.5", ServerCode::kIB65},    {"InterBase 7.0", ServerCode::kIB70},
        {"InterBase 7.1", ServerCode::kIB71},    {"InterBase 7.5", ServerCode::kIB75},
        {"InterBase 2007", ServerCode::kIB2007}, {"InterBase 2009", ServerCode::kIB2009},
        {"Yaffil 1.0", ServerCode::kYA10},
    };
    for (const auto& [name, code] : entries) {
      list.AddObject(name, static_cast<int>(code));
    }
    return list;
  }();
  return names;
}

std::string IBTypeToStr(int field_type, int sub_type, int field_length, int scale, int segment_size,
                        int char_length, int precision, int dialect, bool with_size,
                        ServerCode server_version) {
  int s = std::abs(scale);
  if (dialect == 1 && scale < -15) {
    s = 15;
  }
  switch (field_type) {
    case 7:
    case 8:
      if (scale < 0 || sub_type == 1 || sub_type == 2) {
        return ExactNumeric(sub_type, precision, field_type == 7 ? 4 : 9, s, with_size);
      }
      return field_type == 7 ? "SMALLINT" : "INTEGER";
    case 10:
      return "FLOAT";
    case 12:
      return "DATE";
    case 13:
      return "TIME";
    case 14:
    case 37:
    case 40: {
      const bool binary = sub_type == 1 && server_version == ServerCode::kFB40 && field_type != 40;
      std::string text = field_type == 14
                             ? (binary ? "BINARY" : "CHAR")
                             : (field_type == 37 ? (binary ? "VARBINARY" : "VARCHAR") : "CSTRING");
      if (with_size) {
        text += "(" + std::to_string(char_length > 0 ? char_length : field_length) + ")";
      }
      return text;
    }
    case 16:
      switch (sub_type) {
        case 1:
        case 2:
          return ExactNumeric(sub_type, precision, 18, s, with_size);
        case 4:
        case 5:
          return std::string(sub_type == 4 ? "__NMONEY" : "__MONEY") +
                 (with_size ? "(" + std::to_string(s) + ")" : std::string());
        default:
          return scale != 0 ? ExactNumeric(1, precision, 18, s, with_size) : "BIGINT";
      }
    case 17:
    case 23:
      return "BOOLEAN";
    case 24:
      return "DECFLOAT(16)";
    case 25:
      return "DECFLOAT(34)";
    case 26:
      return sub_type == 0 ? "INT128" : ExactNumeric(sub_type, precision, 38, s, with_size);
    case 27:
      return scale < 0 ? ExactNumeric(sub_type, precision, 15, s, with_size) : "DOUBLE PRECISION";
    case 28:
      return "TIME WITH TIME ZONE";
    case 29:
      return "TIMESTAMP WITH TIME ZONE";
    case 35:
      return dialect == 3 ? "TIMESTAMP" : "DATE";
    case 255:
      return "ARRAY";
    case 261: {
      std::string text = "BLOB";
      if (with_size) {
        text += " SUB_TYPE " + std::to_string(sub_type);
        if (segment_size > 0) {
          text += " SEGMENT SIZE " + std::to_string(segment_size);
        }
      }
      return text;
    }
    default:
      return std::string();
  }
}

int SQLTypeToFieldType(int sql_type) {
  using fb::SqlType;
  static constexpr std::pair<SqlType, int> kFieldTypes[] = {
      {SqlType::kVarying, 37},     {SqlType::kText, 14},    {SqlType::kDouble, 27},
      {SqlType::kFloat, 10},       {SqlType::kLong, 8},     {SqlType::kShort, 7},
      {SqlType::kTimestamp, 35},   {SqlType::kBlob, 261},   {SqlType::kDFloat, 11},
      {SqlType::kArray, 255},      {SqlType::kQuad, 9},     {SqlType::kTime, 13},
      {SqlType::kDate, 12},        {SqlType::kInt64, 16},   {SqlType::kInt128, 26},
      {SqlType::kTimestampTz, 29}, {SqlType::kTimeTz, 28},  {SqlType::kDecFloat16, 24},
      {SqlType::kDecFloat34, 25},  {SqlType::kBoolean, 23}, {SqlType::kNull, 299},
  };
  for (const auto& [type, field_type] : kFieldTypes) {
    if (static_cast<int>(type) == sql_type) {
      return field_type;
    }
  }
  return 0;
}

TriggerType DecodeTriggerType(std::int64_t type) {
  TriggerType trigger;
  trigger.value = type;
  if (type >= kDatabaseTriggerBase && type < kDatabaseTriggerBase + 5) {
    trigger.kind = TriggerKind::kDatabase;
    trigger.database_event = static_cast<int>(type - kDatabaseTriggerBase + 1);
    return trigger;
  }
  if (type >= kDatabaseTriggerBase) {
    trigger.kind = TriggerKind::kDdl;
    trigger.after = (type & 1) != 0;
    if ((type & ~std::int64_t{1}) == kAnyDdl) {
      trigger.any_ddl = true;
      return trigger;
    }
    for (int bit = 1; bit <= kDdlEventCount; ++bit) {
      // Bits 13 and 14 carry the trigger kind, not events.
      if (bit != 13 && bit != 14 && ((type >> bit) & 1) != 0) {
        trigger.ddl_events.set(bit);
      }
    }
    return trigger;
  }
  trigger.kind = TriggerKind::kDml;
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

std::string_view DDLEventName(int bit) {
  return bit >= 1 && bit <= kDdlEventCount ? kDdlEventNames[bit] : std::string_view();
}

std::string DDLTriggerEventsToStr(std::int64_t type) {
  if (type < kDatabaseTriggerBase) {
    return std::string();
  }
  const TriggerType trigger = DecodeTriggerType(type);
  if (trigger.any_ddl) {
    return "ANY DDL STATEMENT";
  }
  std::string text;
  for (int bit = 1; bit <= kDdlEventCount; ++bit) {
    if (trigger.ddl_events.test(bit) && !DDLEventName(bit).empty()) {
      text += (text.empty() ? "" : " OR ") + std::string(DDLEventName(bit));
    }
  }
  return text;
}

std::string IBTriggerTypeToStr(bool omit_prefix, std::int64_t type) {
  const TriggerType trigger = DecodeTriggerType(type);
  switch (trigger.kind) {
    case TriggerKind::kDatabase:
      return std::string(kDatabaseEvents[trigger.database_event - 1]);
    case TriggerKind::kDdl:
      return (omit_prefix ? "" : (trigger.after ? "AFTER" : "BEFORE")) + std::string(" ") +
             DDLTriggerEventsToStr(type);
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
  return (omit_prefix ? "" : (trigger.after ? "AFTER " : "BEFORE ")) + actions;
}

std::string SQLSecurityToStr(int value) {
  switch (value) {
    case 1:
      return "SQL SECURITY INVOKER";
    case 2:
      return "SQL SECURITY DEFINER";
    default:
      return std::string();
  }
}

std::string CollationAttributesToStr(int bits) {
  return std::string((bits & 1) != 0 ? "PAD SPACE" : "NO PAD") + "\r\n" +
         ((bits & 2) != 0 ? "CASE INSENSITIVE" : "CASE SENSITIVE") + "\r\n" +
         ((bits & 4) != 0 ? "ACCENT INSENSITIVE" : "ACCENT SENSITIVE");
}

std::string FilterCollationSpecificAttributes(std::string_view text) {
  static constexpr std::string_view kAccepted[] = {
      "DISABLE-COMPRESSIONS", "DISABLE-EXPANSIONS", "ICU-VERSION", "LOCALE",
      "MULTI-LEVEL",          "SPECIALS-FIRST",     "NUMERIC-SORT"};
  std::string result;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string pair = Trim(text.substr(start, end - start));
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) {
      const std::string key = UTF8UpperCase(Trim(pair.substr(0, equals)));
      for (const std::string_view accepted : kAccepted) {
        if (key == accepted) {
          result += (result.empty() ? "" : "; ") + pair;
          break;
        }
      }
    }
    start = end + 1;
  }
  return result;
}

int VarToTriBool(std::optional<bool> value) {
  if (!value.has_value()) {
    return 0;
  }
  return *value ? 2 : 1;
}

std::optional<bool> StrToBoolVariant(std::string_view text) {
  const std::string value = UTF8UpperCase(Trim(text));
  if (value == "TRUE" || value == "1") {
    return true;
  }
  if (value == "FALSE" || value == "0") {
    return false;
  }
  return std::nullopt;
}

}  // namespace qvs
