#pragma once

namespace fb {

// RDB$FIELDS.RDB$FIELD_TYPE: how the system tables code a column's, domain's or parameter's type.
// Scaled numbers keep the code of their storage (SMALLINT, INTEGER, BIGINT, INT128) with a sub-type.
namespace field_types {
inline constexpr int kSmallint = 7;
inline constexpr int kInteger = 8;
inline constexpr int kQuad = 9;
inline constexpr int kFloat = 10;
inline constexpr int kDFloat = 11;
inline constexpr int kDate = 12;
inline constexpr int kTime = 13;
inline constexpr int kChar = 14;
inline constexpr int kBigint = 16;
inline constexpr int kBooleanOld = 17;  // the boolean of older servers
inline constexpr int kBoolean = 23;
inline constexpr int kDecFloat16 = 24;
inline constexpr int kDecFloat34 = 25;
inline constexpr int kInt128 = 26;
inline constexpr int kDouble = 27;
inline constexpr int kTimeTz = 28;
inline constexpr int kTimestampTz = 29;
inline constexpr int kTimestamp = 35;
inline constexpr int kVarchar = 37;
inline constexpr int kCstring = 40;
inline constexpr int kBlobId = 45;
inline constexpr int kArray = 255;  // no catalog code: what callers pass for an array column
inline constexpr int kBlob = 261;
}  // namespace field_types

}  // namespace fb
