#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace fb {

// RDB$FIELDS.RDB$FIELD_TYPE: how the system tables code a column's, domain's or parameter's type.
// Scaled numbers keep the code of their storage (SMALLINT, INTEGER, BIGINT, INT128) with a sub-type.
// A value read from the catalog may hold a number outside the list: it names no type.
enum class FieldTypeCode : int {
  kSmallint = 7,
  kInteger = 8,
  kQuad = 9,
  kFloat = 10,
  kDFloat = 11,
  kDate = 12,
  kTime = 13,
  kChar = 14,
  kBigint = 16,
  kBooleanOld = 17,  // the boolean of older servers
  kBoolean = 23,
  kDecFloat16 = 24,
  kDecFloat34 = 25,
  kInt128 = 26,
  kDouble = 27,
  kTimeTz = 28,
  kTimestampTz = 29,
  kTimestamp = 35,
  kVarchar = 37,
  kCstring = 40,
  kBlobId = 45,
  kArray = 255,  // no catalog code: what callers pass for an array column
  kBlob = 261,
};

struct FieldTypeName {
  FieldTypeCode code;
  std::string_view sql;  // the type's first words in SQL; empty for a code SQL cannot declare
};

// Every code with its SQL name, in the order of the numbers.
inline constexpr std::array<FieldTypeName, 23> kFieldTypeNames{{
    {FieldTypeCode::kSmallint, "SMALLINT"},
    {FieldTypeCode::kInteger, "INTEGER"},
    {FieldTypeCode::kQuad, ""},
    {FieldTypeCode::kFloat, "FLOAT"},
    {FieldTypeCode::kDFloat, ""},
    {FieldTypeCode::kDate, "DATE"},
    {FieldTypeCode::kTime, "TIME"},
    {FieldTypeCode::kChar, "CHAR"},
    {FieldTypeCode::kBigint, "BIGINT"},
    {FieldTypeCode::kBooleanOld, "BOOLEAN"},
    {FieldTypeCode::kBoolean, "BOOLEAN"},
    {FieldTypeCode::kDecFloat16, "DECFLOAT(16)"},
    {FieldTypeCode::kDecFloat34, "DECFLOAT(34)"},
    {FieldTypeCode::kInt128, "INT128"},
    {FieldTypeCode::kDouble, "DOUBLE PRECISION"},
    {FieldTypeCode::kTimeTz, "TIME WITH TIME ZONE"},
    {FieldTypeCode::kTimestampTz, "TIMESTAMP WITH TIME ZONE"},
    {FieldTypeCode::kTimestamp, "TIMESTAMP"},
    {FieldTypeCode::kVarchar, "VARCHAR"},
    {FieldTypeCode::kCstring, "CSTRING"},
    {FieldTypeCode::kBlobId, ""},
    {FieldTypeCode::kArray, "ARRAY"},
    {FieldTypeCode::kBlob, "BLOB"},
}};

namespace field_type_detail {
constexpr bool InNumberOrder() {
  for (std::size_t i = 1; i < kFieldTypeNames.size(); ++i) {
    if (static_cast<int>(kFieldTypeNames[i - 1].code) >= static_cast<int>(kFieldTypeNames[i].code)) {
      return false;
    }
  }
  return true;
}
}  // namespace field_type_detail
static_assert(field_type_detail::InNumberOrder(), "one row per code, in the order of the numbers");

// The number the catalog stores for the code.
constexpr int CatalogNumber(FieldTypeCode code) {
  return static_cast<int>(code);
}

// The code of a number read from the catalog; a number outside the list is kept as it is and
// matches no named code.
constexpr FieldTypeCode FieldTypeCodeOf(int catalog_number) {
  return static_cast<FieldTypeCode>(catalog_number);
}

// The SQL name of a code ("VARCHAR" for kVarchar); empty for a number outside the list and for a
// code SQL cannot declare.
constexpr std::string_view FieldTypeSqlName(FieldTypeCode code) {
  for (const FieldTypeName& entry : kFieldTypeNames) {
    if (entry.code == code) {
      return entry.sql;
    }
  }
  return {};
}

}  // namespace fb
