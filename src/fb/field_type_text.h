#pragma once

#include <string>

#include "fb/field_type_codes.h"

namespace fb {

// A data type as the system tables describe it (RDB$FIELDS): field type code, sub-type, byte
// length, scale (negative for decimals), segment size, length in characters and precision.
struct FieldType {
  FieldTypeCode type{};
  int sub_type = 0;
  int length = 0;
  int scale = 0;
  int segment_size = 0;
  int char_length = 0;
  int precision = 0;
};

// The type as SQL writes it ("NUMERIC(18,2)", "VARCHAR(20)"); empty for an unknown code. Dialect 1
// names TIMESTAMP DATE; binary_strings writes OCTETS strings as BINARY and VARBINARY (Firebird 4).
// with_size adds lengths, precision and scale, and a BLOB's sub-type and segment size.
std::string FieldTypeText(const FieldType& field, int dialect, bool with_size, bool binary_strings);

}  // namespace fb
