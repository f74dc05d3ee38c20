/*
 * Does money arithmetic on a raw int64 that counts ten-thousandths. The operators widen to 128
 * bits, compute there, round the quotient where digits are lost, and pass one range check on the
 * way back to 64 bits. Text is read digit by digit into a 128-bit integer instead of through a
 * double, so large amounts keep their last decimals. The parser answers with none on failure; the
 * two wrappers at the end turn that into an exception or a fallback.
 */
#include "base/numbers/currency.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

using Wide = __int128;

Currency Checked(Wide raw) {
  if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) {
    throw CurrencyError("Currency overflow");
  }
  return Currency::FromRaw(static_cast<int64_t>(raw));
}

// numerator / denominator rounded to an integer; denominator > 0.
Wide DivideRounded(Wide numerator, Wide denominator, RoundingMode mode) {
  // Division truncates toward zero and the remainder takes the numerator's sign. With -25 / 10 the
  // quotient is -2 and the remainder -5, an exact tie: banker's rounding keeps the even -2, half
  // away from zero gives -3.
  Wide quotient = numerator / denominator;
  const Wide remainder = numerator % denominator;
  if (remainder == 0) {
    return quotient;
  }
  const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
  // The sign comes from the numerator because the quotient may be 0: -7 / 10 truncates to 0 and
  // must still round to -1.
  const int direction = numerator < 0 ? -1 : 1;
  if (twice > denominator ||
      (twice == denominator && (mode == RoundingMode::kHalfAwayFromZero || quotient % 2 != 0))) {
    quotient += direction;
  }
  return quotient;
}

Wide Pow10(int exponent) {
  Wide result = 1;
  for (int i = 0; i < exponent; ++i) {
    result *= 10;
  }
  return result;
}

}  // namespace

Currency Currency::FromInt64(int64_t units) {
  return Checked(Wide{units} * kScale);
}

Currency Currency::FromDouble(double value, RoundingMode mode) {
  const double scaled = value * kScale;
  // 2^63 is exactly representable; anything at or beyond it cannot fit.
  if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0) {
    throw CurrencyError("Currency overflow");
  }
  double rounded = std::round(scaled);  // half away from zero
  // std::round has moved a tie away from zero; when that landed on an odd number, the even
  // neighbour is one step back. 2.5 becomes 3 and then 2, while 3.5 becomes 4 and stays.
  if (mode == RoundingMode::kBankers && std::fabs(scaled - std::trunc(scaled)) == 0.5 &&
      std::fmod(rounded, 2.0) != 0) {
    rounded -= std::copysign(1.0, scaled);
  }
  if (rounded >= 9223372036854775808.0) {
    throw CurrencyError("Currency overflow");
  }
  return FromRaw(static_cast<int64_t>(rounded));
}

double Currency::ToDouble() const {
  return static_cast<double>(raw_) / kScale;
}

int64_t Currency::ToInt64(RoundingMode mode) const {
  // Needs no range check, since dividing by 10000 only brings the value closer to zero.
  return static_cast<int64_t>(DivideRounded(raw_, kScale, mode));
}

Currency Currency::Round(int decimals, RoundingMode mode) const {
  if (decimals < 0 || decimals > 4) {
    throw CurrencyError("Currency rounding to " + std::to_string(decimals) + " decimals");
  }
  // At two decimals the step is 100: raw 12350 (1.2350) gives 123.5 steps, banker's 124, and so
  // raw 12400. Multiplying back can pass the limit near Max or Min, hence the check.
  const Wide step = Pow10(4 - decimals);
  return Checked(DivideRounded(raw_, step, mode) * step);
}

Currency Currency::operator-() const {
  // Widened before the negation, because the negative of the smallest int64 does not fit 64 bits.
  return Checked(-Wide{raw_});
}

Currency& Currency::operator+=(Currency other) {
  return *this = Checked(Wide{raw_} + other.raw_);
}

Currency& Currency::operator-=(Currency other) {
  return *this = Checked(Wide{raw_} - other.raw_);
}

Currency& Currency::operator*=(Currency other) {
  // The product of two raw values carries the scale twice, so one division by kScale restores it.
  // 1.5 * 0.0001 is 15000 * 1 / 10000 = 1.5, which rounds to raw 2.
  return *this = Checked(DivideRounded(Wide{raw_} * other.raw_, kScale, RoundingMode::kBankers));
}

Currency& Currency::operator/=(Currency other) {
  if (other.raw_ == 0) {
    throw CurrencyError("Currency division by zero");
  }
  // Scaling up before dividing keeps four decimals in the quotient: 1 / 3 is 100000000 / 30000,
  // raw 3333.
  Wide numerator = Wide{raw_} * kScale;
  Wide denominator = other.raw_;
  // DivideRounded needs a positive denominator; flipping both signs leaves the quotient unchanged.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return *this = Checked(DivideRounded(numerator, denominator, RoundingMode::kBankers));
}

std::optional<Currency> TryStrToCurr(std::string_view text, const FormatSettings& settings) {
  // Validate the shape with the float reader, then read the digits exactly.
  if (!TryStrToFloat(text, settings)) {
    return std::nullopt;
  }
  // Relies on the check above to turn down blank text, for which this would be npos and the index
  // below invalid.
  size_t i = text.find_first_not_of(' ');
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::string digits;
  int point = -1;
  const std::string_view separator = settings.decimal_separator;
  while (i < text.size()) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i++];
    } else if (point < 0 && !separator.empty() && text.substr(i, separator.size()) == separator) {
      point = static_cast<int>(digits.size());
      i += separator.size();
    } else {
      break;
    }
  }
  if (point < 0) {
    point = static_cast<int>(digits.size());
  }
  int exponent = 0;
  // The bounds on the exponent keep the shift below a small int.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const auto value = TryStrToInt(text.substr(i + 1));
    if (!value || *value > 40 || *value < -60) {
      return std::nullopt;
    }
    exponent = *value;
  }
  // value = digits × 10^(point - digit count + exponent); Currency holds value × 10^4.
  const int shift = point - static_cast<int>(digits.size()) + exponent + 4;
  // Leading zeros go only after the shift is computed, which depends on the full digit count. For
  // text that is all zeros the search gives npos, and min turns that into erasing everything.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  // 38 digits fit 128 bits, and digit count plus shift is the number of whole digits in the raw
  // value, of which int64 has at most 19. "1e20" has shift 24, so 25 digits, and is refused before
  // any multiplication.
  if (digits.size() > 38 || (!digits.empty() && static_cast<int>(digits.size()) + shift > 19)) {
    return std::nullopt;
  }
  Wide mantissa = 0;
  for (const char c : digits) {
    mantissa = mantissa * 10 + (c - '0');
  }
  Wide raw = mantissa;
  if (digits.empty()) {
    raw = 0;
  } else if (shift >= 0) {
    // "12.5" has digits 125, point 2 and shift 3, which gives raw 125000.
    raw = mantissa * Pow10(shift);
  } else {
    // "1.23456" has shift -1: 123456 / 10 rounds to raw 12346. Beyond 38 places the divisor is
    // more than ten times the mantissa, so the result is 0.
    raw = -shift > 38 ? 0 : DivideRounded(mantissa, Pow10(-shift), RoundingMode::kBankers);
  }
  if (negative) {
    raw = -raw;
  }
  if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) {
    return std::nullopt;
  }
  return Currency::FromRaw(static_cast<int64_t>(raw));
}

Currency StrToCurr(std::string_view text, const FormatSettings& settings) {
  if (const auto value = TryStrToCurr(text, settings)) {
    return *value;
  }
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// The fallback covers text out of range as well as malformed text.
Currency StrToCurrDef(std::string_view text, Currency fallback, const FormatSettings& settings) {
  return TryStrToCurr(text, settings).value_or(fallback);
}

}  // namespace base
