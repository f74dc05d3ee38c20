/*
 * Turns a field's numeric description into the text of its SQL type. FieldTypeText starts from the
 * plain name of the type code and an unsigned scale, then branches on the type. Integers and
 * doubles that hold decimals go through ExactNumeric, while strings, blobs and timestamps are
 * worded in place. Size yields an empty string when sizes are not wanted, so both forms share one
 * path.
 */
#include "fb/field_type_text.h"

#include <cstdlib>

namespace fb {
namespace {

std::string Size(bool with_size, int precision, int scale) {
  return with_size ? "(" + std::to_string(precision) + "," + std::to_string(scale) + ")" : std::string();
}

// A precision of 0 or less falls back to the default for the storage type: a SMALLINT with scale
// -2 and no precision gives NUMERIC(4,2).
std::string ExactNumeric(int sub_type, int precision, int default_precision, int scale, bool with_size) {
  return (sub_type == 2 ? "DECIMAL" : "NUMERIC") +
         Size(with_size, precision > 0 ? precision : default_precision, scale);
}

}  // namespace

std::string FieldTypeText(const FieldType& field, int dialect, bool with_size, bool binary_strings) {
  using enum FieldTypeCode;
  const FieldTypeCode field_type = field.type;
  const int sub_type = field.sub_type;
  const int scale = field.scale;
  const int precision = field.precision;
  const std::string name(FieldTypeSqlName(field_type));
  int s = std::abs(scale);
  // Dialect 1 shows at most 15 decimals, so scale -18 is written as 15. The cases below still test
  // the signed scale.
  if (dialect == 1 && scale < -15) {
    s = 15;
  }
  switch (field_type) {
    case kSmallint:
    case kInteger:
      if (scale < 0 || sub_type == 1 || sub_type == 2) {
        return ExactNumeric(sub_type, precision, field_type == kSmallint ? 4 : 9, s, with_size);
      }
      return name;
    case kChar:
    case kVarchar:
    case kCstring: {
      const bool binary = sub_type == 1 && binary_strings && field_type != kCstring;
      std::string text = !binary ? name : (field_type == kChar ? "BINARY" : "VARBINARY");
      // The length in characters wins over the one in bytes: char_length 20 with length 80 gives
      // (20).
      if (with_size) {
        text += "(" + std::to_string(field.char_length > 0 ? field.char_length : field.length) + ")";
      }
      return text;
    }
    case kBigint:
      switch (sub_type) {
        case 1:
        case 2:
          return ExactNumeric(sub_type, precision, 18, s, with_size);
        case 4:
        case 5:
          return std::string(sub_type == 4 ? "__NMONEY" : "__MONEY") +
                 (with_size ? "(" + std::to_string(s) + ")" : std::string());
        default:
          // The fixed 1 words any other scaled sub-type as NUMERIC.
          return scale != 0 ? ExactNumeric(1, precision, 18, s, with_size) : name;
      }
    case kInt128:
      return sub_type == 0 ? name : ExactNumeric(sub_type, precision, 38, s, with_size);
    case kDouble:
      return scale < 0 ? ExactNumeric(sub_type, precision, 15, s, with_size) : name;
    case kTimestamp:
      return dialect == 3 ? name : "DATE";
    case kBlob: {
      std::string text = name;
      if (with_size) {
        text += " SUB_TYPE " + std::to_string(sub_type);
        if (field.segment_size > 0) {
          text += " SEGMENT SIZE " + std::to_string(field.segment_size);
        }
      }
      return text;
    }
    default:
      return name;  // the name alone, empty where SQL has none
  }
}

}  // namespace fb
