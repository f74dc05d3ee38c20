#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/numbers/format_settings.h"

namespace base {

// Raised when a money value leaves the range of Currency or is divided by zero.
class CurrencyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class RoundingMode {
  kBankers,           // half to even, the default of the run-time library's money conversions
  kHalfAwayFromZero,  // half away from zero, where a caller asks for it
};

// Money: a fixed-point number, int64 × 10^-4. Arithmetic is exact; results that need more than four
// decimals round (banker's); leaving the range raises CurrencyError instead of wrapping.
class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units. Other numbers go through FromInt64 or FromDouble, which check the range and round.
  constexpr Currency(int value) : raw_(int64_t{value} * kScale) {}
  template <typename T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, int>) Currency(T)
  = delete;
  static Currency FromInt64(int64_t units);
  static constexpr Currency FromRaw(int64_t raw) {
    Currency value;
    value.raw_ = raw;
    return value;
  }
  // Rounds to four decimals; NaN, infinities and values out of range raise CurrencyError.
  static Currency FromDouble(double value, RoundingMode mode = RoundingMode::kBankers);

  static Currency Max() { return FromRaw(INT64_MAX); }
  static Currency Min() { return FromRaw(INT64_MIN); }

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const;
  // Rounds to whole units.
  int64_t ToInt64(RoundingMode mode = RoundingMode::kBankers) const;
  // Rounds to 0..4 decimals.
  Currency Round(int decimals, RoundingMode mode = RoundingMode::kBankers) const;

  Currency operator-() const;
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  Currency& operator*=(Currency other);
  Currency& operator/=(Currency other);
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator*(Currency a, Currency b) { return a *= b; }
  friend Currency operator/(Currency a, Currency b) { return a /= b; }
  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr auto operator<=>(Currency a, Currency b) = default;

 private:
  int64_t raw_ = 0;
};

// Text with the settings' decimal separator, an optional sign and exponent; more than four decimals
// round (banker's).
std::optional<Currency> TryStrToCurr(std::string_view text,
                                     const FormatSettings& settings = DefaultFormatSettings());
Currency StrToCurr(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());
Currency StrToCurrDef(std::string_view text, Currency fallback,
                      const FormatSettings& settings = DefaultFormatSettings());

}  // namespace base
