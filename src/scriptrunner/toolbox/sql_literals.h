#pragma once

#include <string>
#include <string_view>

#include "fb/value.h"

namespace qvs {

// SQL literals of the scripts that carry data (extracted rows, synchronisation statements). Each one
// reads back as the very value it was made from: no digits, fractions of a second or bytes are lost
// on the way.

// 5-MAR-2024
std::string DateLiteralText(const fb::Date& date);
// 09:05:03, with .1234 when the fraction (1/10000 s) is not zero.
// With `milliseconds` a fraction of whole milliseconds takes three digits; a finer one keeps its
// four, so that no stored value is cut.
std::string TimeLiteralText(const fb::Time& time, bool milliseconds = false);
// The shortest form that reads back to the same double, always with an exponent (an approximate
// number to the server).
std::string DoubleLiteralText(double value);
// A number or a boolean as SQL reads it: integers and NUMERIC digit for digit, floating values in
// the shortest form that reads back to the same double with an exponent, TRUE and FALSE.
std::string NumberLiteral(const fb::Value& value);
// x'0A1B'
std::string HexLiteral(std::string_view bytes);

}  // namespace qvs
