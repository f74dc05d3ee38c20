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
// A form that Firebird reads back to the same bits: a whole number, the shortest digits with one
// exponent (1e-1, -9758738803124023e-10), or where its reading of those would round, an odd mantissa
// times a power of two (1e0 * POWER(2e0, -1022)). Negative zero stays negative.
std::string DoubleLiteralText(double value);
// As DoubleLiteralText, for a value that a FLOAT column stores.
std::string FloatLiteralText(float value);
// A number or a boolean as SQL reads it: integers and NUMERIC digit for digit, floating values as
// DoubleLiteralText and FloatLiteralText write them, TRUE and FALSE.
std::string NumberLiteral(const fb::Value& value);
// x'0A1B'
std::string HexLiteral(std::string_view bytes);

}  // namespace qvs
