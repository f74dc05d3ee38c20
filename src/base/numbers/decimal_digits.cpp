/*
 * Turns doubles and scaled integers into a digit string with a decimal exponent, then rounds and
 * splits that string as text. Nonzero values are normalized after they are built and after digits
 * are cut, so zero has one form, an empty string, and the exponent tells where the point falls.
 * Both rounding functions reduce to keeping a number of leading digits.
 */
#include "base/numbers/decimal_digits.h"

#include <charconv>
#include <string_view>

namespace base {
namespace {

void Normalize(DecimalDigits& number) {
  // The digits stand after an implied point, so each leading zero removed lowers the exponent:
  // "0012" with exponent 4 becomes "12" with exponent 2. Trailing zeros can go without changing
  // it. All zeros reset the sign too.
  const size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    number = DecimalDigits{};
    return;
  }
  number.digits.erase(0, first);
  number.exponent -= static_cast<int>(first);
  number.digits.erase(number.digits.find_last_not_of('0') + 1);
}

// Keeps `count` leading digits (count may be <= 0), rounding half away from zero.
void KeepDigits(DecimalDigits& number, int count) {
  if (number.IsZero() || count >= static_cast<int>(number.digits.size())) {
    return;
  }
  // A negative count puts the cut at least one place left of the first digit, so the value is
  // below a tenth of the last kept unit. A count of 0 still looks at the first digit: 0.6 at no
  // decimals becomes 1.
  if (count < 0) {
    number = DecimalDigits{};
    return;
  }
  const bool round_up = number.digits[static_cast<size_t>(count)] >= '5';
  number.digits.resize(static_cast<size_t>(count));
  if (round_up) {
    int i = count - 1;
    // The carry runs left through nines. 9.996 kept to three digits goes from "999" to "000", then
    // gains a leading 1 and a higher exponent, giving 10.
    while (i >= 0 && number.digits[static_cast<size_t>(i)] == '9') {
      number.digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++number.digits[static_cast<size_t>(i)];
    } else {
      number.digits.insert(number.digits.begin(), '1');
      ++number.exponent;
    }
  }
  Normalize(number);
}

}  // namespace

std::string DecimalDigits::IntegerPart() const {
  if (exponent <= 0) {
    return {};
  }
  // substr stops at the end of the digits and the zeros fill the rest: "12" with exponent 4 gives
  // "1200".
  std::string part = digits.substr(0, static_cast<size_t>(exponent));
  part.append(static_cast<size_t>(exponent) - part.size(), '0');
  return part;
}

std::string DecimalDigits::FractionPart() const {
  if (exponent >= static_cast<int>(digits.size())) {
    return {};
  }
  if (exponent >= 0) {
    return digits.substr(static_cast<size_t>(exponent));
  }
  // "5" with exponent -2 is 0.005, so two zeros go in front.
  return std::string(static_cast<size_t>(-exponent), '0') + digits;
}

DecimalDigits DigitsOfDouble(double value) {
  DecimalDigits number;
  // Negative zero also ends here and so has no sign.
  if (value == 0) {
    return number;
  }
  // The shortest digits that read back as the same double, "-d.ddde+xx": 2.675 stays 2.675 and so
  // rounds up to 2.68, where its 17 exact digits (2.67499999999999982) would round down.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  size_t i = 0;
  if (text[i] == '-') {
    number.negative = true;
    ++i;
  }
  // Needs a finite value: infinity and NaN are written without an 'e' to stop at.
  for (; text[i] != 'e'; ++i) {
    if (text[i] != '.') {
      number.digits += text[i];
    }
  }
  int exponent = 0;  // to_chars writes no terminating zero, so atoi cannot read it
  std::from_chars(text.data() + i + (text[i + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  // The text has one digit before its point and this form has none, hence one more: 2.675e+00
  // becomes "2675" with exponent 1.
  number.exponent = exponent + 1;
  Normalize(number);
  return number;
}

DecimalDigits DigitsOfScaled(int64_t mantissa, int scale) {
  DecimalDigits number;
  number.negative = mantissa < 0;
  // Negating as unsigned also works for the smallest int64, whose magnitude does not fit the
  // signed type.
  const uint64_t magnitude =
      number.negative ? ~static_cast<uint64_t>(mantissa) + 1 : static_cast<uint64_t>(mantissa);
  number.digits = std::to_string(magnitude);
  number.exponent = static_cast<int>(number.digits.size()) - scale;
  Normalize(number);
  if (number.IsZero()) {
    number.negative = false;
  }
  return number;
}

void RoundToSignificant(DecimalDigits& number, int precision) {
  KeepDigits(number, precision);
}

void RoundToDecimals(DecimalDigits& number, int decimals) {
  // The exponent is the number of digits before the point, so 2.675 at two decimals keeps 1 + 2
  // digits.
  KeepDigits(number, number.exponent + decimals);
}

}  // namespace base
