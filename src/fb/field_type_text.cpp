#include "fb/field_type_text.h"

#include <cstdlib>

#include "fb/field_type_codes.h"

namespace fb {
namespace {

std::string Size(bool with_size, int precision, int scale) {
  return with_size ? "(" + std::to_string(precision) + "," + std::to_string(scale) + ")" : std::string();
}

std::string ExactNumeric(int sub_type, int precision, int default_precision, int scale, bool with_size) {
  return (sub_type == 2 ? "DECIMAL" : "NUMERIC") +
         Size(with_size, precision > 0 ? precision : default_precision, scale);
}

}  // namespace

std::string FieldTypeText(const FieldType& field, int dialect, bool with_size, bool binary_strings) {
  const int field_type = field.type;
  const int sub_type = field.sub_type;
  const int scale = field.scale;
  const int precision = field.precision;
  int s = std::abs(scale);
  if (dialect == 1 && scale < -15) {
    s = 15;
  }
  switch (field_type) {
    case field_types::kSmallint:
    case field_types::kInteger:
      if (scale < 0 || sub_type == 1 || sub_type == 2) {
        return ExactNumeric(sub_type, precision, field_type == field_types::kSmallint ? 4 : 9, s, with_size);
      }
      return field_type == field_types::kSmallint ? "SMALLINT" : "INTEGER";
    case field_types::kFloat:
      return "FLOAT";
    case field_types::kDate:
      return "DATE";
    case field_types::kTime:
      return "TIME";
    case field_types::kChar:
    case field_types::kVarchar:
    case field_types::kCstring: {
      const bool binary = sub_type == 1 && binary_strings && field_type != field_types::kCstring;
      std::string text = field_type == field_types::kChar
                             ? (binary ? "BINARY" : "CHAR")
                             : (field_type == field_types::kVarchar ? (binary ? "VARBINARY" : "VARCHAR") : "CSTRING");
      if (with_size) {
        text += "(" + std::to_string(field.char_length > 0 ? field.char_length : field.length) + ")";
      }
      return text;
    }
    case field_types::kBigint:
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
    case field_types::kBooleanOld:
    case field_types::kBoolean:
      return "BOOLEAN";
    case field_types::kDecFloat16:
      return "DECFLOAT(16)";
    case field_types::kDecFloat34:
      return "DECFLOAT(34)";
    case field_types::kInt128:
      return sub_type == 0 ? "INT128" : ExactNumeric(sub_type, precision, 38, s, with_size);
    case field_types::kDouble:
      return scale < 0 ? ExactNumeric(sub_type, precision, 15, s, with_size) : "DOUBLE PRECISION";
    case field_types::kTimeTz:
      return "TIME WITH TIME ZONE";
    case field_types::kTimestampTz:
      return "TIMESTAMP WITH TIME ZONE";
    case field_types::kTimestamp:
      return dialect == 3 ? "TIMESTAMP" : "DATE";
    case field_types::kArray:
      return "ARRAY";
    case field_types::kBlob: {
      std::string text = "BLOB";
      if (with_size) {
        text += " SUB_TYPE " + std::to_string(sub_type);
        if (field.segment_size > 0) {
          text += " SEGMENT SIZE " + std::to_string(field.segment_size);
        }
      }
      return text;
    }
    default:
      return std::string();
  }
}

}  // namespace fb
