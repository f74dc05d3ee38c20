#include "fb/field_type_text.h"

#include <cstdlib>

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
      const bool binary = sub_type == 1 && binary_strings && field_type != 40;
      std::string text = field_type == 14
                             ? (binary ? "BINARY" : "CHAR")
                             : (field_type == 37 ? (binary ? "VARBINARY" : "VARCHAR") : "CSTRING");
      if (with_size) {
        text += "(" + std::to_string(field.char_length > 0 ? field.char_length : field.length) + ")";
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
