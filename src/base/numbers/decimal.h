#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// Raised when a result leaves the range of a Decimal; the texts are the database server's, so that
// a script sees the same error whether it computes a value itself or lets the server do it.
class DecimalOverflow : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

inline constexpr std::string_view kIntegerOverflowText =
    "Integer overflow.  The result of an integer operation caused the most significant bit of the result to "
    "carry.";
inline constexpr std::string_view kNumericOutOfRangeText =
    "arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range";

// An exact decimal number, mantissa × 10^-scale: the value of SQL's NUMERIC and DECIMAL with all of
// their 18 digits. Sums and products are exact, as the server computes them (a product's scale is
// the sum of the scales); a result that leaves 64 bits raises DecimalOverflow instead of wrapping
// or turning into a float. Rounding is half away from zero, as the server rounds.
class Decimal {
 public:
  static constexpr int kMaxScale = 36;

  constexpr Decimal() = default;
  // Requires 0 <= scale <= kMaxScale.
  constexpr Decimal(std::int64_t mantissa, int scale)
      : mantissa_(mantissa), scale_(static_cast<std::uint8_t>(scale)) {}

  // "-12.340", "5", ".5": digits with an optional sign and point; none for anything else,
  // an exponent included, or more digits than 64 bits hold.
  static std::optional<Decimal> Parse(std::string_view text);
  // The shortest decimal form of the double (the digits it was written with), rounded to `scale`
  // decimals: 2.675 gives 2.68 at two. NaN, infinities and values out of range raise
  // DecimalOverflow (kNumericOutOfRangeText).
  static Decimal FromDouble(double value, int scale);

  constexpr std::int64_t Mantissa() const { return mantissa_; }
  constexpr int Scale() const { return scale_; }

  // The same number at another scale, rounded when decimals go; DecimalOverflow
  // (kNumericOutOfRangeText) when it does not fit 64 bits.
  Decimal Rescaled(int scale) const;
  // True when the mantissa at `scale` fits the signed integer of `bits` bits (16, 32 or 64): the
  // storage of SMALLINT, INTEGER and BIGINT based NUMERICs.
  bool FitsStorage(int bits) const;
  // The nearest double.
  double ToDouble() const;
  // Rounded to a whole number; Trunc drops the decimals.
  std::int64_t ToInt64() const;
  std::int64_t Trunc() const;
  // "-12.340": every decimal of the scale, "." as the point unless another is given.
  std::string ToString(std::string_view point = ".") const;

  // DecimalOverflow (kIntegerOverflowText) when the exact result does not fit.
  Decimal operator-() const;
  friend Decimal operator+(Decimal a, Decimal b);
  friend Decimal operator-(Decimal a, Decimal b);
  friend Decimal operator*(Decimal a, Decimal b);

  // Numeric order: 1.50 == 1.5.
  friend std::strong_ordering operator<=>(Decimal a, Decimal b);
  friend bool operator==(Decimal a, Decimal b) { return (a <=> b) == 0; }

 private:
  std::int64_t mantissa_ = 0;
  std::uint8_t scale_ = 0;
};

}  // namespace base
