#pragma once

#include <cstdint>
#include <string>

namespace base {

// A decimal number as digits: value = 0.d1d2d3... × 10^exponent. The shared ground of the number
// formatters, so that binary floats and fixed-point money round the same way.
struct DecimalDigits {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
  // Digits before the decimal point ("" for values below 1).
  std::string IntegerPart() const;
  // Digits after the decimal point, without trailing zeros.
  std::string FractionPart() const;
};

// The digits of a finite double: the shortest that read back as the same double.
DecimalDigits DigitsOfDouble(double value);
// mantissa / 10^scale, exactly.
DecimalDigits DigitsOfScaled(int64_t mantissa, int scale);

// Rounding half away from zero, as the formatters round. A value that rounds to zero loses its sign.
void RoundToSignificant(DecimalDigits& number, int precision);
void RoundToDecimals(DecimalDigits& number, int decimals);

}  // namespace base
