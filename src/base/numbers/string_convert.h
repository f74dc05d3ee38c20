#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

struct FormatSettings;

// Raised when text does not hold the value asked for.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Integers as the run-time library reads them: leading blanks, a sign, decimal digits, or hex digits
// after "$" or "0x". Hex text may fill the whole width ("$FFFFFFFF" is -1). Out of range is an error.
std::optional<int32_t> TryStrToInt(std::string_view text);
std::optional<int64_t> TryStrToInt64(std::string_view text);
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t fallback);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);

std::string IntToStr(int64_t value);
// Value of one hex digit (either case), or -1.
int HexDigitValue(char c);
// Upper-case hex, at least `digits` wide. Negative values show their two's complement in the
// width of their type (8 digits for 32-bit values, 16 for 64-bit ones).
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(int64_t value, int digits);

// Floating point text: blanks around, a sign, digits with the settings' decimal separator, an
// exponent "E+12". No thousands separators.
std::optional<double> TryStrToFloat(std::string_view text, const FormatSettings& settings);
double StrToFloat(std::string_view text, const FormatSettings& settings);
double StrToFloatDef(std::string_view text, double fallback, const FormatSettings& settings);

}  // namespace base
