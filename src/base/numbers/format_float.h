#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/numbers/currency.h"
#include "base/numbers/format_settings.h"

namespace base {

enum class FloatFormat {
  kGeneral,   // shortest of fixed and scientific; `digits` is the least exponent width
  kExponent,  // "-d.ddd…E+ddd": `precision` significant digits, exponent at least `digits` wide
  kFixed,     // "-ddd.ddd": `digits` decimals
  kNumber,    // as kFixed, with thousands separators
  kCurrency,  // as kNumber, placed with the currency string; `digits` decimals
};

// General form with 15 significant digits: "0.1", "1E15", "1.5E-5", "-INF", "NAN".
std::string FloatToStr(double value, const FormatSettings& settings = DefaultFormatSettings());
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings = DefaultFormatSettings());
// Picture formatting: "0", "#", ".", ",", "E+00", quoted literals and up to three sections
// (positive;negative;zero). An empty pattern gives the general form.
std::string FormatFloat(std::string_view pattern, double value,
                        const FormatSettings& settings = DefaultFormatSettings());

// The same on exact money values.
std::string CurrToStr(Currency value, const FormatSettings& settings = DefaultFormatSettings());
std::string CurrToStrF(Currency value, FloatFormat format, int digits,
                       const FormatSettings& settings = DefaultFormatSettings());
std::string FormatCurr(std::string_view pattern, Currency value,
                       const FormatSettings& settings = DefaultFormatSettings());
// The same on exact scaled numbers (mantissa / 10^scale), so that NUMERIC(18,x) keeps every digit;
// an empty pattern gives the general form with all significant digits.
std::string FormatScaled(std::string_view pattern, std::int64_t mantissa, int scale,
                         const FormatSettings& settings = DefaultFormatSettings());

}  // namespace base
