/*
 * Computes with decimals held as a 64-bit mantissa and a count of decimal places. Sums,
 * differences and comparisons first bring both operands to the larger scale in 128 bits, while
 * products multiply the mantissas and add the scales. Results that could outgrow their storage
 * pass through Checked, which raises the overflow text its caller chose. Doubles come in through
 * their shortest decimal digits, so rounding acts on the number as written and not on its binary
 * expansion.
 */
#include "base/numbers/decimal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace base {
namespace {

using Wide = __int128;

constexpr Wide kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide kInt64Min = std::numeric_limits<std::int64_t>::min();
// 10^38 is the largest power of ten in 128 bits.
constexpr int kMaxWidePower = 38;

constexpr Wide Pow10(int exponent) {
  Wide result = 1;
  for (int i = 0; i < exponent; ++i) {
    result *= 10;
  }
  return result;
}

bool Fits64(Wide value) {
  return value >= kInt64Min && value <= kInt64Max;
}

[[noreturn]] void Overflow(std::string_view text) {
  throw DecimalOverflow(std::string(text));
}

// value × 10^exponent, or none when that leaves 128 bits.
std::optional<Wide> ScaledUp(Wide value, int exponent) {
  // Zero is the same at every scale, so it must not fail on a large exponent.
  if (value == 0) {
    return Wide{0};
  }
  if (exponent > kMaxWidePower) {
    return std::nullopt;
  }
  const Wide factor = Pow10(exponent);
  // The bound is tested before multiplying, since signed overflow is undefined. At exponent 38 the
  // limit is 1: a value of 1 passes and 2 does not.
  const Wide limit = std::numeric_limits<Wide>::max() / factor;
  if (value > limit || value < -limit) {
    return std::nullopt;
  }
  return value * factor;
}

// value / 10^exponent rounded half away from zero.
Wide ScaledDown(Wide value, int exponent) {
  // The callers pass values of at most 19 digits, so dividing by 10^39 or more always rounds to
  // zero.
  if (exponent > kMaxWidePower) {
    return 0;
  }
  const Wide divisor = Pow10(exponent);
  Wide quotient = value / divisor;
  const Wide remainder = value % divisor;
  // 2675 / 10 leaves 267 and remainder 5; twice 5 reaches the divisor, so the result is 268, and
  // -268 for the negative value.
  if (2 * (remainder < 0 ? -remainder : remainder) >= divisor) {
    quotient += value < 0 ? -1 : 1;
  }
  return quotient;
}

Decimal Checked(Wide mantissa, int scale, std::string_view overflow_text) {
  // The scale is checked as well as the mantissa: multiplying two numbers of scale 20 raises even
  // if the product's mantissa is small.
  if (!Fits64(mantissa) || scale > Decimal::kMaxScale) {
    Overflow(overflow_text);
  }
  return Decimal(static_cast<std::int64_t>(mantissa), scale);
}

// Both mantissas at the larger scale.
struct Aligned {
  Wide a;
  Wide b;
  int scale;
};

std::optional<Aligned> Align(Decimal a, Decimal b) {
  // Only the operand with the smaller scale is multiplied; the other has exponent 0. A gap of up
  // to 19 places always fits 128 bits, even for the largest mantissa.
  const int scale = std::max(a.Scale(), b.Scale());
  const auto x = ScaledUp(a.Mantissa(), scale - a.Scale());
  const auto y = ScaledUp(b.Mantissa(), scale - b.Scale());
  if (!x || !y) {
    return std::nullopt;
  }
  return Aligned{*x, *y, scale};
}

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    ++i;
  }
  Wide mantissa = 0;
  int scale = 0;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    digits = true;
    mantissa = mantissa * 10 + (c - '0');
    scale += point ? 1 : 0;
    // Testing after each digit keeps the 128-bit sum from overflowing on long input. One more than
    // the int64 maximum is let through because the sign is applied later: "-9223372036854775808"
    // is valid, while the same digits without the minus fail the range test below.
    if (mantissa > kInt64Max + 1 || scale > kMaxScale) {
      return std::nullopt;
    }
  }
  mantissa = negative ? -mantissa : mantissa;
  // A lone sign or point has no digits and is refused; "5." and ".5" are accepted. Trailing zeros
  // count, so "-12.340" is mantissa -12340 at scale 3.
  if (!digits || !Fits64(mantissa)) {
    return std::nullopt;
  }
  return Decimal(static_cast<std::int64_t>(mantissa), scale);
}

Decimal Decimal::FromDouble(double value, int scale) {
  if (!std::isfinite(value)) {
    Overflow(kNumericOutOfRangeText);
  }
  // The shortest digits that read back as the same double: what the value was written as.
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  const std::string_view form(text, static_cast<std::size_t>(written.ptr - text));
  const std::size_t e = form.find('e');
  int exponent = 0;
  // from_chars does not accept a plus sign, so it is stepped over; a minus is left for it to read.
  std::from_chars(form.data() + e + (form[e + 1] == '+' ? 2 : 1), form.data() + form.size(), exponent);
  Wide digits = 0;
  int count = 0;
  for (std::size_t i = 0; i < e; ++i) {
    if (form[i] >= '0' && form[i] <= '9') {
      digits = digits * 10 + (form[i] - '0');
      ++count;
    }
  }
  // value = digits × 10^(exponent - count + 1); at `scale` the mantissa is digits × 10^shift.
  const int shift = exponent - count + 1 + scale;
  // For 2.675 at scale 2 the digits are 2675, the count 4 and the exponent 0, so the shift is -1
  // and 2675 / 10 rounds to 268, which is 2.68.
  Wide mantissa = 0;
  if (shift >= 0) {
    const auto up = ScaledUp(digits, shift);
    if (!up) {
      Overflow(kNumericOutOfRangeText);
    }
    mantissa = *up;
  } else {
    mantissa = ScaledDown(digits, -shift);
  }
  // The digit loop skipped the minus sign, so it is put back here.
  return Checked(value < 0 ? -mantissa : mantissa, scale, kNumericOutOfRangeText);
}

Decimal Decimal::Rescaled(int scale) const {
  if (scale == scale_) {
    return *this;
  }
  if (scale < scale_) {
    return Checked(ScaledDown(mantissa_, scale_ - scale), scale, kNumericOutOfRangeText);
  }
  // Adding places can fail twice, in 128 bits here or in 64 bits in Checked; both report the same
  // text. 1.5 at scale 3 becomes mantissa 1500.
  const auto up = ScaledUp(mantissa_, scale - scale_);
  if (!up) {
    Overflow(kNumericOutOfRangeText);
  }
  return Checked(*up, scale, kNumericOutOfRangeText);
}

bool Decimal::FitsStorage(int bits) const {
  // Returns early because a shift by 63 would leave no valid positive limit.
  if (bits >= 64) {
    return true;
  }
  // For 16 bits the limit is 32768, so mantissas from -32768 to 32767 fit. The scale plays no
  // part: 327.68 has mantissa 32768 and does not fit.
  const std::int64_t limit = std::int64_t{1} << (bits - 1);
  return mantissa_ >= -limit && mantissa_ < limit;
}

double Decimal::ToDouble() const {
  // Both operands exact in a double: one correctly rounded division.
  constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;
  // 10^22 is the largest power of ten a double holds exactly, so the table ends there.
  if (scale_ <= 22 && mantissa_ > -kExactInDouble && mantissa_ < kExactInDouble) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return static_cast<double>(mantissa_) / kPowers[scale_];
  }
  // Dividing an already rounded mantissa would round twice; from_chars rounds once from the full
  // text. It expects the "." that ToString writes by default.
  const std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::int64_t Decimal::ToInt64() const {
  return static_cast<std::int64_t>(ScaledDown(mantissa_, scale_));
}

std::int64_t Decimal::Trunc() const {
  // Integer division drops the decimals toward zero: -2.7 gives -2, where ToInt64 gives -3.
  return scale_ > kMaxWidePower ? 0 : static_cast<std::int64_t>(mantissa_ / Pow10(scale_));
}

std::string Decimal::ToString(std::string_view point) const {
  // Widened first so that the smallest int64 has a positive magnitude.
  const Wide magnitude = mantissa_ < 0 ? -Wide{mantissa_} : Wide{mantissa_};
  std::string digits = std::to_string(static_cast<unsigned long long>(magnitude));
  // Pads so that one digit stands before the point: mantissa -5 at scale 3 becomes "0005" and then
  // "-0.005".
  if (digits.size() <= scale_) {
    digits.insert(0, scale_ + 1 - digits.size(), '0');
  }
  std::string text = mantissa_ < 0 ? "-" : "";
  text.append(digits, 0, digits.size() - scale_);
  if (scale_ > 0) {
    text.append(point);
    text.append(digits, digits.size() - scale_, std::string::npos);
  }
  return text;
}

Decimal Decimal::operator-() const {
  return Checked(-Wide{mantissa_}, scale_, kIntegerOverflowText);
}

Decimal operator+(Decimal a, Decimal b) {
  const auto aligned = Align(a, b);
  if (!aligned) {
    Overflow(kIntegerOverflowText);
  }
  // 1.5 + 0.25 aligns to 150 and 25 at scale 2, giving 175, or 1.75.
  return Checked(aligned->a + aligned->b, aligned->scale, kIntegerOverflowText);
}

Decimal operator-(Decimal a, Decimal b) {
  const auto aligned = Align(a, b);
  if (!aligned) {
    Overflow(kIntegerOverflowText);
  }
  return Checked(aligned->a - aligned->b, aligned->scale, kIntegerOverflowText);
}

Decimal operator*(Decimal a, Decimal b) {
  // Trailing zeros are kept: 1.50 * 2.0 is 150 * 20 = 3000 at scale 3.
  return Checked(Wide{a.Mantissa()} * Wide{b.Mantissa()}, a.Scale() + b.Scale(), kIntegerOverflowText);
}

std::strong_ordering operator<=>(Decimal a, Decimal b) {
  if (const auto aligned = Align(a, b)) {
    return aligned->a <=> aligned->b;
  }
  // Only scales far apart fail to align; the signs and then the doubles decide.
  if ((a.Mantissa() < 0) != (b.Mantissa() < 0)) {
    return a.Mantissa() < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Alignment fails when one mantissa passes 128 bits at the common scale while the other stays
  // within 64. The magnitudes then differ by a factor of more than 10^19, far beyond the rounding
  // error of a double.
  const double x = a.ToDouble();
  const double y = b.ToDouble();
  return x < y ? std::strong_ordering::less
               : (x > y ? std::strong_ordering::greater : std::strong_ordering::equal);
}

}  // namespace base
