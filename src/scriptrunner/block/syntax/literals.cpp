/*
 * Turns the text of number and string literals into values and words the messages for numbers that
 * are refused. The functions share no state and report a refusal as an empty optional, so the
 * scanner can record a finding and go on. QLiteralCloser tells the scanner what ends a q-string,
 * while DequoteLiteral strips the delimiters by position alone.
 */
#include "scriptrunner/block/syntax/literals.h"

#include <limits>

#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"

namespace qvs {
namespace {

// A bare "0x" is no prefix; it is then read as decimal and refused at the x.
bool IsHexPrefix(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::optional<IntegerLiteral> ConvertIntegerLiteral(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const bool hex = IsHexPrefix(text);
  const std::uint64_t base = hex ? 16 : 10;
  const std::string_view digits = hex ? text.substr(2) : text;
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = hex ? base::HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    // Tests before multiplying, so value never wraps. At 1844674407370955161 a next digit 5 just
    // fits 64 bits, while 6 lowers the quotient to 1844674407370955160 and is refused.
    if (digit < 0 || value > (kMax - static_cast<std::uint64_t>(digit)) / base) {
      return std::nullopt;
    }
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;
  // Hex digits are taken as a bit pattern, so 0xFFFFFFFFFFFFFFFF gives -1, and the signed limit
  // below applies to decimal text only.
  if (hex) {
    return IntegerLiteral{static_cast<std::int64_t>(value), false};
  }
  if (value == kSignedLimit) {
    return IntegerLiteral{std::numeric_limits<std::int64_t>::min(), true};
  }
  if (value > kSignedLimit) {
    return std::nullopt;
  }
  return IntegerLiteral{static_cast<std::int64_t>(value), false};
}

std::string InvalidIntegerLiteralMessage(std::string_view text) {
  // Hexadecimal text is shown with "$" in place of "0x": 0x1F appears as $1F.
  const std::string shown = IsHexPrefix(text) ? "$" + std::string(text.substr(2)) : std::string(text);
  return "'" + shown + "' is not a valid integer value";
}

std::optional<double> ConvertNumericLiteral(std::string_view text) {
  return base::TryStrToFloat(text, base::InvariantFormatSettings());
}

std::string InvalidNumericLiteralMessage(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid floating point value";
}

char QLiteralCloser(char open) {
  switch (open) {
    case '(':
      return ')';
    case '<':
      return '>';
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      return open;
  }
}

std::string DequoteLiteral(std::string_view text) {
  if (text.size() >= 5 && (text[0] == 'q' || text[0] == 'Q') && text[1] == '\'') {
    // Drops three characters in front and two behind: q'[abc]' has 8, so 3 remain from offset 3.
    // The shortest form, q'[]', has 5 and gives an empty string.
    return std::string(text.substr(3, text.size() - 5));
  }
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') {
    return std::string(text);
  }
  std::string out;
  const std::string_view inner = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    // Skips the second quote of a pair, so that four quotes in a row inside the literal give two.
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') {
      ++i;
    }
  }
  return out;
}

}  // namespace qvs
