#include "scriptrunner/toolbox/fb_types.h"

#include "fb/sql_type.h"

#include <array>
#include <cstdlib>

#include "base/ascii_case.h"
#include "base/utf8.h"
#include "scriptrunner/toolbox/sql_text.h"
#include "scriptrunner/toolbox/utf8_text.h"

namespace qvs {
namespace {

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

int VarToTriBool(std::optional<bool> value) {
  if (!value.has_value()) {
    return 0;
  }
  return *value ? 2 : 1;
}

std::optional<bool> StrToBoolVariant(std::string_view text) {
  const std::string value = base::Utf8UpperCase(base::Trim(text));
  if (value == "TRUE" || value == "1") {
    return true;
  }
  if (value == "FALSE" || value == "0") {
    return false;
  }
  return std::nullopt;
}

}  // namespace qvs
