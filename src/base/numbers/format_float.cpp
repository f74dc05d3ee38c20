/*
 * Turns doubles, Currency values and scaled integers into text, either in one of the FloatFormat
 * layouts or through a picture pattern. Finite input first becomes DecimalDigits, read as 0.digits
 * times 10 to the exponent, so 1234.5 is "12345" with exponent 4. FormatNumber then rounds and
 * lays out the FloatFormat styles, while FormatPicture picks a section, rounds with RoundFor and
 * writes with Fill. Rounding happens on the decimal digits before text is built, and the layout
 * helpers rely on that order.
 */
#include "base/numbers/format_float.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numbers/decimal_digits.h"

namespace base {
namespace {

// The extended type the formatters were written for carries 18 significant digits.
constexpr int kDoublePrecision = 18;
// A 64-bit integer has at most 19 digits, so money and scaled values are not rounded by this
// precision.
constexpr int kCurrencyPrecision = 19;

// The count runs from the first digit, so the matching decimal count can be negative: keeping 2
// digits of 1234.5 (exponent 4) means rounding to 2 - 4 = -2 decimals, which gives 1200.
void KeepSignificant(DecimalDigits& number, int count) {
  if (count < static_cast<int>(number.digits.size())) {
    // Rounding to decimals with the right decimal count keeps `count` digits.
    RoundToDecimals(number, count - number.exponent);
  }
}

// Expects bare digits without a sign. A separator follows a digit when a multiple of three digits
// is still to come, so "1234567" gets one after 1 (six left) and after 4 (three left), and none at
// the end.
std::string GroupThousands(const std::string& integer_digits, const std::string& separator) {
  std::string result;
  const size_t size = integer_digits.size();
  for (size_t i = 0; i < size; ++i) {
    result += integer_digits[i];
    const size_t left = size - i - 1;
    if (left > 0 && left % 3 == 0) {
      result += separator;
    }
  }
  return result;
}

std::string ExponentText(int exponent, int min_digits, bool always_sign) {
  std::string text = std::to_string(std::abs(exponent));
  if (static_cast<int>(text.size()) < min_digits) {
    text.insert(0, static_cast<size_t>(min_digits) - text.size(), '0');
  }
  if (exponent < 0) {
    return "-" + text;
  }
  return always_sign ? "+" + text : text;
}

std::string Signed(const DecimalDigits& number, std::string text) {
  return number.negative ? "-" + text : text;
}

// Rounds first, because a carry can lengthen the number and change the layout chosen. With
// precision 15, 1E14 has exponent 15 and stays in plain digits while 1E15 has 16 and goes
// scientific; 0.0001 (exponent -3) stays plain and 0.00001 becomes "1E-5".
std::string General(DecimalDigits number, int precision, int exponent_digits,
                    const FormatSettings& settings) {
  KeepSignificant(number, precision);
  if (number.IsZero()) {
    return "0";
  }
  if (number.exponent > precision || number.exponent < -3) {
    std::string text(1, number.digits[0]);
    if (number.digits.size() > 1) {
      text += settings.decimal_separator + number.digits.substr(1);
    }
    return Signed(number, text + "E" + ExponentText(number.exponent - 1, exponent_digits, false));
  }
  std::string text = number.IntegerPart();
  if (text.empty()) {
    text = "0";
  }
  const std::string fraction = number.FractionPart();
  if (!fraction.empty()) {
    text += settings.decimal_separator + fraction;
  }
  return Signed(number, text);
}

// Pads with zeros to exactly `precision` digits: 1234.5 with precision 7 and exponent width 2 is
// "1.234500E+03" under "." decimals. The precision must be at least 1, because the first mantissa
// digit is read unconditionally.
std::string Exponent(DecimalDigits number, int precision, int exponent_digits,
                     const FormatSettings& settings) {
  KeepSignificant(number, precision);
  std::string mantissa = number.digits;
  mantissa.resize(static_cast<size_t>(precision), '0');
  std::string text(1, mantissa[0]);
  if (precision > 1) {
    text += settings.decimal_separator + mantissa.substr(1);
  }
  const int exponent = number.IsZero() ? 0 : number.exponent - 1;
  return Signed(number, text + "E" + ExponentText(exponent, exponent_digits, true));
}

// The digits of a fixed form without sign: "1234.50" or "1,234.50".
std::string FixedDigits(const DecimalDigits& number, int decimals, bool thousands,
                        const FormatSettings& settings) {
  std::string integer = number.IntegerPart();
  if (integer.empty()) {
    integer = "0";
  }
  std::string text = thousands ? GroupThousands(integer, settings.thousand_separator) : integer;
  if (decimals > 0) {
    std::string fraction = number.FractionPart();
    // Pads a short fraction with zeros. It would also cut a longer one without rounding, so the
    // caller must have rounded to this many decimals already.
    fraction.resize(static_cast<size_t>(decimals), '0');
    text += settings.decimal_separator + fraction;
  }
  return text;
}

// The amount arrives without a sign, and the negative layouts supply the minus or brackets.
// Numbers outside the listed cases fall to layout 0 in both switches.
std::string PlaceCurrency(const std::string& amount, bool negative, const FormatSettings& settings) {
  const std::string& c = settings.currency_string;
  if (!negative) {
    switch (settings.currency_format) {
      case 1:
        return amount + c;
      case 2:
        return c + " " + amount;
      case 3:
        return amount + " " + c;
      default:
        return c + amount;
    }
  }
  switch (settings.negative_currency_format) {
    case 1:
      return "-" + c + amount;
    case 2:
      return c + "-" + amount;
    case 3:
      return c + amount + "-";
    case 4:
      return "(" + amount + c + ")";
    case 5:
      return "-" + amount + c;
    case 6:
      return amount + "-" + c;
    case 7:
      return amount + c + "-";
    case 8:
      return "-" + amount + " " + c;
    case 9:
      return "-" + c + " " + amount;
    case 10:
      return amount + " " + c + "-";
    case 11:
      return c + " " + amount + "-";
    case 12:
      return c + " -" + amount;
    case 13:
      return amount + "- " + c;
    case 14:
      return "(" + c + " " + amount + ")";
    case 15:
      return "(" + amount + " " + c + ")";
    default:
      return "(" + c + amount + ")";
  }
}

std::string FormatNumber(DecimalDigits number, FloatFormat format, int precision, int digits,
                         const FormatSettings& settings) {
  switch (format) {
    case FloatFormat::kGeneral:
      return General(number, precision, std::clamp(digits, 0, 4), settings);
    case FloatFormat::kExponent:
      return Exponent(number, precision, std::clamp(digits, 0, 4), settings);
    case FloatFormat::kFixed:
    case FloatFormat::kNumber:
    case FloatFormat::kCurrency:
      break;
  }
  // Integer digits beyond the precision would have to be made up of zeros, so such numbers switch
  // to the general form: 1E20 with precision 15 prints as "1E20", without a currency string.
  if (number.exponent > precision) {
    return General(number, precision, 0, settings);
  }
  const int decimals = std::clamp(digits, 0, 18);
  // The coarser limit wins: 123.456 with precision 4 and 2 decimals becomes 123.5 and prints as
  // "123.50". The count may be negative for tiny values; exponent -5 with 2 decimals gives -3,
  // which KeepSignificant turns back into -3 + 5 = 2 decimals.
  KeepSignificant(number, std::min(precision, number.exponent + decimals));
  RoundToDecimals(number, decimals);
  const std::string amount = FixedDigits(number, decimals, format != FloatFormat::kFixed, settings);
  if (format == FloatFormat::kCurrency) {
    return PlaceCurrency(amount, number.negative, settings);
  }
  return Signed(number, amount);
}

std::string NonFinite(double value) {
  // NaN has to be tested first: it compares false with 0 and would otherwise come out as "INF".
  if (std::isnan(value)) {
    return "NAN";
  }
  return value < 0 ? "-INF" : "INF";
}

// ---- Picture patterns ----

struct Pattern {
  struct Token {
    enum Kind { kLiteral, kIntegerDigit, kPoint, kFractionDigit, kExponent } kind;
    std::string text;  // literal text, or the exponent letter
  };
  // Kept in pattern order, so literals between placeholders stay in place: "00-00" shows 1234 as
  // "12-34".
  std::vector<Token> tokens;
  int integer_places = 0;
  // Counts places from the first "0" up to the point, so "#,##0" has 4 integer places and a
  // minimum of 1, while "0##" has a minimum of 3.
  int min_integer = 0;
  int fraction_places = 0;
  int min_fraction = 0;
  bool thousands = false;
  bool scientific = false;
  bool exponent_sign = false;
  int exponent_digits = 0;
};

// Splits at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote != 0) {
      quote = c == quote ? 0 : quote;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      // At most two splits happen, so further semicolons stay in the third section. The views
      // point into the caller's pattern.
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

Pattern ParsePattern(std::string_view section) {
  Pattern pattern;
  bool after_point = false;
  int first_zero = -1;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '\'' || c == '"') {
      const size_t end = section.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? section.size() : end;
      pattern.tokens.push_back({Pattern::Token::kLiteral, std::string(section.substr(i + 1, stop - i - 1))});
      i = stop;
    } else if (c == '0' || c == '#') {
      if (after_point) {
        ++pattern.fraction_places;
        if (c == '0') {
          pattern.min_fraction = pattern.fraction_places;
        }
        pattern.tokens.push_back({Pattern::Token::kFractionDigit, {}});
      } else {
        if (c == '0' && first_zero < 0) {
          first_zero = pattern.integer_places;
        }
        ++pattern.integer_places;
        pattern.tokens.push_back({Pattern::Token::kIntegerDigit, {}});
      }
    } else if (c == '.') {
      if (!after_point) {
        after_point = true;
        pattern.tokens.push_back({Pattern::Token::kPoint, {}});
      }
    } else if (c == ',') {
      // A comma outside quotes turns on grouping for the whole integer part and leaves no token,
      // so its position doesn't matter.
      pattern.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-') && !pattern.scientific) {
      pattern.scientific = true;
      pattern.exponent_sign = section[i + 1] == '+';
      // Skips the letter and the sign, then counts up to four zeros as the least exponent width.
      // The step back afterwards offsets the for loop's own increment.
      i += 2;
      while (i < section.size() && section[i] == '0' && pattern.exponent_digits < 4) {
        ++pattern.exponent_digits;
        ++i;
      }
      --i;
      pattern.tokens.push_back({Pattern::Token::kExponent, std::string(1, c)});
    } else {
      pattern.tokens.push_back({Pattern::Token::kLiteral, std::string(1, c)});
    }
  }
  pattern.min_integer = first_zero < 0 ? 0 : pattern.integer_places - first_zero;
  return pattern;
}

bool HasPlaceholders(const Pattern& pattern) {
  return pattern.integer_places + pattern.fraction_places > 0;
}

// Fills the pattern with the magnitude of `number` (already rounded for it).
std::string Fill(const Pattern& pattern, const DecimalDigits& number, const FormatSettings& settings) {
  std::string integer;
  std::string fraction;
  int exponent = 0;
  if (pattern.scientific) {
    // The integer placeholders take the leading digits and the exponent drops by their number:
    // 1230 under "0.00E+00" has digits "123" and exponent 4, giving "1", "23" and 4 - 1 = 3, so
    // "1.23E+03".
    const int places = pattern.integer_places;
    integer = number.digits.substr(0, static_cast<size_t>(places));
    integer.resize(static_cast<size_t>(places), '0');
    if (number.digits.size() > static_cast<size_t>(places)) {
      fraction = number.digits.substr(static_cast<size_t>(places));
    }
    exponent = number.IsZero() ? 0 : number.exponent - places;
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    if (integer.empty() && pattern.min_integer == 0) {
      integer = "0";  // a scientific form always shows a digit before the point
    }
  } else {
    integer = number.IntegerPart();
    fraction = number.FractionPart();
  }
  if (static_cast<int>(integer.size()) < pattern.min_integer) {
    integer.insert(0, static_cast<size_t>(pattern.min_integer) - integer.size(), '0');
  }
  // When only zeros are left, npos + 1 wraps to 0 and the whole fraction goes. Trimming comes
  // before padding so that only places required by a "0" are forced to show.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (static_cast<int>(fraction.size()) < pattern.min_fraction) {
    fraction.resize(static_cast<size_t>(pattern.min_fraction), '0');
  }

  std::string text;
  const int integer_size = static_cast<int>(integer.size());
  const auto put_integer_digit = [&](int position) {  // position counts from the right, 1-based
    text += integer[static_cast<size_t>(integer_size - position)];
    if (pattern.thousands && position > 1 && (position - 1) % 3 == 0) {
      text += settings.thousand_separator;
    }
  };
  bool integer_done = pattern.integer_places == 0 && integer_size == 0;
  const auto put_leading = [&](int places) {  // digits beyond the integer placeholders
    for (int position = integer_size; position > places; --position) {
      put_integer_digit(position);
    }
    integer_done = true;
  };
  int integer_index = 0;
  size_t fraction_index = 0;
  for (const Pattern::Token& token : pattern.tokens) {
    switch (token.kind) {
      case Pattern::Token::kLiteral:
        text += token.text;
        break;
      case Pattern::Token::kIntegerDigit: {
        // Digits without a placeholder of their own go ahead of the first one: 12345 under "0"
        // writes positions 5 to 2 here and position 1 below.
        if (!integer_done) {
          put_leading(pattern.integer_places);
        }
        const int position = pattern.integer_places - integer_index++;
        if (position <= integer_size) {
          put_integer_digit(position);
        }
        break;
      }
      case Pattern::Token::kPoint:
        // Reached only when the pattern has no integer placeholder, as ".00" with 12.5, which must
        // still show 12 before the point.
        if (!integer_done) {
          put_leading(0);
        }
        if (!fraction.empty()) {
          text += settings.decimal_separator;
        }
        break;
      case Pattern::Token::kFractionDigit:
        // Fraction digits beyond the last placeholder would be lost here, which is why the number
        // must come through RoundFor first.
        if (fraction_index < fraction.size()) {
          text += fraction[fraction_index];
        }
        ++fraction_index;
        break;
      case Pattern::Token::kExponent:
        text += token.text + ExponentText(exponent, pattern.exponent_digits, pattern.exponent_sign);
        break;
    }
  }
  return text;
}

// Rounds `number` as the pattern shows it.
DecimalDigits RoundFor(const Pattern& pattern, DecimalDigits number) {
  if (pattern.scientific) {
    KeepSignificant(
        number, std::max(1, std::min(pattern.integer_places + pattern.fraction_places, kDoublePrecision)));
  } else {
    RoundToDecimals(number, pattern.fraction_places);
  }
  return number;
}

// Picks the section by sign, rounds the magnitude for it, and only then decides whether the value
// counts as zero. Thus -0.001 under "0.00" rounds to zero and prints "0.00" without a minus.
std::string FormatPicture(std::string_view text, const DecimalDigits& value, int precision, bool from_double,
                          const FormatSettings& settings) {
  const std::vector<std::string_view> sections = SplitSections(text);
  const auto section = [&](size_t index) -> std::string_view {
    return index < sections.size() ? sections[index] : std::string_view{};
  };
  const bool has_negative = !section(1).empty();
  const bool has_zero = !section(2).empty();

  const auto render = [&](std::string_view source, const DecimalDigits& number, bool minus) -> std::string {
    if (source.empty()) {
      DecimalDigits signed_number = number;
      signed_number.negative = minus;
      return General(signed_number, 15, 0, settings);
    }
    const Pattern pattern = ParsePattern(source);
    std::string body =
        HasPlaceholders(pattern) ? Fill(pattern, number, settings) : Fill(pattern, {}, settings);
    return minus ? "-" + body : body;
  };

  // The check looks at the first section even for negative values. A double of 1E18 has exponent
  // 19, above 18, and prints as "1E18"; 1E17 still uses the picture.
  if (from_double && !ParsePattern(section(0)).scientific && value.exponent > precision) {
    return General(value, 15, 0, settings);  // too large for a fixed picture
  }

  DecimalDigits magnitude = value;
  magnitude.negative = false;
  if (!value.IsZero()) {
    // A value with its own negative section is rendered without an added minus, since that section
    // brings its own marks: -5 under "0;(0)" is "(5)".
    const std::string_view source = value.negative && has_negative ? section(1) : section(0);
    const DecimalDigits rounded = source.empty() ? magnitude : RoundFor(ParsePattern(source), magnitude);
    if (!rounded.IsZero() || source.empty()) {
      return render(source, rounded, value.negative && !has_negative);
    }
  }
  // Zero, or a value that shows as zero: the zero section, else the first one without a sign.
  return has_zero ? render(section(2), {}, false) : render(section(0), {}, false);
}

}  // namespace

std::string FloatToStr(double value, const FormatSettings& settings) {
  return FloatToStrF(value, FloatFormat::kGeneral, 15, 0, settings);
}

std::string FloatToStrF(double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings) {
  if (!std::isfinite(value)) {
    return NonFinite(value);
  }
  return FormatNumber(DigitsOfDouble(value), format, std::clamp(precision, 1, kDoublePrecision), digits,
                      settings);
}

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& settings) {
  if (!std::isfinite(value)) {
    return NonFinite(value);
  }
  return FormatPicture(pattern, DigitsOfDouble(value), kDoublePrecision, true, settings);
}

std::string CurrToStr(Currency value, const FormatSettings& settings) {
  // The raw value counts ten-thousandths, so 12345 stands for 1.2345.
  return FormatNumber(DigitsOfScaled(value.Raw(), 4), FloatFormat::kGeneral, kCurrencyPrecision, 0, settings);
}

std::string CurrToStrF(Currency value, FloatFormat format, int digits, const FormatSettings& settings) {
  return FormatNumber(DigitsOfScaled(value.Raw(), 4), format, kCurrencyPrecision, digits, settings);
}

std::string FormatCurr(std::string_view pattern, Currency value, const FormatSettings& settings) {
  // Passing false keeps large amounts in the picture; the switch to the general form by size is
  // for doubles alone.
  return FormatPicture(pattern, DigitsOfScaled(value.Raw(), 4), kCurrencyPrecision, false, settings);
}

std::string FormatScaled(std::string_view pattern, std::int64_t mantissa, int scale,
                         const FormatSettings& settings) {
  const DecimalDigits digits = DigitsOfScaled(mantissa, scale);
  // FormatPicture would render an empty pattern with 15 significant digits, so it is bypassed here
  // to keep up to 19.
  if (pattern.empty()) {
    return FormatNumber(digits, FloatFormat::kGeneral, kCurrencyPrecision, 0, settings);
  }
  return FormatPicture(pattern, digits, kCurrencyPrecision, false, settings);
}

}  // namespace base
