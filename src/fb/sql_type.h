#pragma once

namespace fb {

// Firebird SQL type codes, the null bit removed.
enum class SqlType : unsigned {
  kUnset = 0,
  kVarying = 448,
  kText = 452,
  kDouble = 480,
  kFloat = 482,
  kLong = 496,
  kShort = 500,
  kTimestamp = 510,
  kBlob = 520,
  kDFloat = 530,
  kArray = 540,
  kQuad = 550,
  kTime = 560,
  kDate = 570,
  kInt64 = 580,
  kTimestampTzEx = 32748,
  kTimeTzEx = 32750,
  kInt128 = 32752,
  kTimestampTz = 32754,
  kTimeTz = 32756,
  kDecFloat16 = 32760,
  kDecFloat34 = 32762,
  kBoolean = 32764,
  kNull = 32766,
};

}  // namespace fb
