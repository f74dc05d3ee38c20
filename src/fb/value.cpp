/*
 * Implements exact decimals as a 64-bit integer with a power-of-ten scale, so 12.34 is value 1234
 * at scale -2, and converts values from one kind to another. The As methods visit the stored
 * alternative and throw fb::Error where a kind has no sensible conversion. Parse and Rescaled
 * carry the decimal work: comparison goes through Rescaled, and AsInt64 uses both. Rescaled
 * rounds, while AsInt64 refuses to lose a fraction.
 */
#include "fb/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "fb/error.h"

namespace fb {
namespace {

constexpr std::int64_t kPowers[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000};
// The largest power of ten that fits an int64 and the last index of kPowers, so a shift must be
// checked against it before the lookup.
constexpr int kMaxDigits = 18;

[[noreturn]] void Overflow(const Numeric& n, int scale) {
  throw Error("numeric value " + n.ToString() + " does not fit at scale " + std::to_string(scale));
}

std::string Pad(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  }
  return text;
}

std::string FormatDate(const Date& d) {
  return Pad(d.year, 4) + "-" + Pad(d.month, 2) + "-" + Pad(d.day, 2);
}
std::string FormatTime(const Time& t) {
  return Pad(t.hour, 2) + ":" + Pad(t.minute, 2) + ":" + Pad(t.second, 2) + "." + Pad(t.fraction, 4);
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, which
// fits the buffer with room to spare.
std::string FormatDouble(double v) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), v);
  return std::string(buffer, ptr);
}

}  // namespace

std::string Numeric::ToString() const {
  if (scale >= 0) {
    std::string text = std::to_string(value);
    return scale == 0 ? text : text + std::string(static_cast<size_t>(scale), '0');
  }
  // Work on the unsigned magnitude so that INT64_MIN prints too.
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const size_t places = static_cast<size_t>(-scale);
  // Pads so that a digit is left before the point: value 5 at scale -2 becomes "005" and then
  // "0.05".
  if (digits.size() <= places) {
    digits.insert(0, places + 1 - digits.size(), '0');
  }
  digits.insert(digits.size() - places, ".");
  return negative ? "-" + digits : digits;
}

// The scale comes from the digits after the point, so "1.50" keeps value 150 at scale -2. "5." and
// ".5" are accepted, a lone "." is not.
Numeric Numeric::Parse(std::string_view text) {
  const std::string original(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  int scale = 0;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    digits += fraction;
    scale = -static_cast<int>(fraction.size());
  }
  // A second point or an exponent ends up among the digits and is rejected here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    throw Error("\"" + original + "\" is not a number");
  }
  // Accumulate negatively so that the full int64 range parses.
  std::int64_t value = 0;
  for (const char c : digits) {
    const int digit = c - '0';
    // Tests whether the next step would pass INT64_MIN before taking it. The division truncates
    // toward zero, which gives the exact limit: after 922337203685477580 a digit 8 still fits and
    // a 9 does not.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
      throw Error("\"" + original + "\" is out of range");
    }
    value = value * 10 - digit;
  }
  if (!negative) {
    // INT64_MIN has no positive counterpart, so 9223372036854775808 parses only with a minus sign.
    if (value == std::numeric_limits<std::int64_t>::min()) {
      throw Error("\"" + original + "\" is out of range");
    }
    value = -value;
  }
  return Numeric{value, scale};
}

// A smaller scale means more decimal places and multiplies exactly or throws; a larger one divides
// and rounds. 12.34 at scale -4 has value 123400, at scale -1 value 123.
Numeric Numeric::Rescaled(int new_scale) const {
  if (new_scale == scale) {
    return *this;
  }
  if (new_scale < scale) {
    const int shift = scale - new_scale;
    // Any nonzero value overflows at this distance, whereas zero fits every scale.
    if (shift > kMaxDigits) {
      if (value == 0) {
        return Numeric{0, new_scale};
      }
      Overflow(*this, new_scale);
    }
    std::int64_t result = 0;
    if (__builtin_mul_overflow(value, kPowers[shift], &result)) {
      Overflow(*this, new_scale);
    }
    return Numeric{result, new_scale};
  }
  const int shift = new_scale - scale;
  if (shift > kMaxDigits) {
    return Numeric{0, new_scale};
  }
  const std::int64_t divisor = kPowers[shift];
  std::int64_t quotient = value / divisor;
  const std::int64_t remainder = value % divisor;
  // Half away from zero; compare without doubling the remainder to avoid overflow.
  if (remainder >= divisor - remainder && remainder > 0) {
    ++quotient;
  } else if (-remainder >= divisor + remainder && remainder < 0) {
    --quotient;
  }
  return Numeric{quotient, new_scale};
}

// Divides where the power is in the table because negative powers of ten are inexact as doubles: 3
// / 10 gives 0.3, but 3 * 0.1 gives 0.30000000000000004.
double Numeric::ToDouble() const {
  return scale <= 0 && -scale <= kMaxDigits
             ? static_cast<double>(value) / static_cast<double>(kPowers[-scale])
             : static_cast<double>(value) * std::pow(10.0, scale);
}

// Compares at the finer of the two scales, where nothing is rounded, so 1.5 equals 1.50. If one
// side overflows there, the other already has that scale and fits, so the two cannot be equal.
bool Numeric::operator==(const Numeric& other) const {
  const int common = std::min(scale, other.scale);
  try {
    return Rescaled(common).value == other.Rescaled(common).value;
  } catch (const Error&) {
    return false;
  }
}

void Value::ThrowWrongKind() const {
  throw Error("the value is " + std::string(KindName(*this)) + ", not the kind asked for");
}

std::int64_t Value::AsInt64() const {
  return std::visit(
      [this](const auto& v) -> std::int64_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
          return static_cast<std::int64_t>(v);
        } else if constexpr (std::is_same_v<T, Numeric>) {
          const Numeric whole = v.Rescaled(0);
          // Rescaled rounds, so comparing with the source exposes a lost fraction: 12.00 passes as
          // 12, but 12.50 becomes 13 and throws.
          if (!(whole == v)) {
            throw Error("value " + v.ToString() + " is not a whole number");
          }
          return whole.value;
        } else if constexpr (std::is_floating_point_v<T>) {
          // The negated comparison also catches NaN, and the bound catches infinities. It lies
          // just below 2^63, which keeps the cast defined.
          if (!(std::trunc(v) == v) || std::fabs(v) > 9.2e18) {
            throw Error("value " + FormatDouble(v) + " is not a whole number");
          }
          return static_cast<std::int64_t>(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Text takes the exact route through Numeric: "12.00" gives 12, "12.5" and "1e3" throw.
          return Value(Numeric::Parse(v)).AsInt64();
        } else {
          throw Error("cannot use " + std::string(KindName(*this)) + " as an integer");
        }
      },
      storage_);
}

double Value::AsDouble() const {
  return std::visit(
      [this](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_floating_point_v<T>) {
          return static_cast<double>(v);
        } else if constexpr (std::is_same_v<T, Numeric>) {
          return v.ToDouble();
        } else if constexpr (std::is_same_v<T, std::string>) {
          double result = 0;
          const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), result);
          // The whole text has to be consumed. Exponents are accepted, but from_chars takes no
          // leading blank or '+'.
          if (ec != std::errc() || ptr != v.data() + v.size()) {
            throw Error("\"" + v + "\" is not a number");
          }
          return result;
        } else {
          throw Error("cannot use " + std::string(KindName(*this)) + " as a number");
        }
      },
      storage_);
}

Numeric Value::AsNumeric() const {
  return std::visit(
      [this](const auto& v) -> Numeric {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
          return Numeric{static_cast<std::int64_t>(v), 0};
        } else if constexpr (std::is_same_v<T, Numeric>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return Numeric::Parse(v);
        } else {
          // Floating-point values land here too: they are refused and not rounded to a guessed
          // scale.
          throw Error("cannot use " + std::string(KindName(*this)) + " as an exact number");
        }
      },
      storage_);
}

bool Value::AsBool() const {
  if (const bool* b = std::get_if<bool>(&storage_)) {
    return *b;
  }
  if (IsNull()) {
    throw Error("cannot use NULL as a boolean");
  }
  // Numbers and numeric text count as true when nonzero. What AsInt64 refuses, such as 0.5 or the
  // text "true", throws.
  return AsInt64() != 0;
}

std::string Value::AsString() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // NULL and an empty string look the same in the result; callers that care must ask
          // IsNull.
          return {};
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_integral_v<T>) {
          return std::to_string(v);
        } else if constexpr (std::is_floating_point_v<T>) {
          return FormatDouble(v);
        } else if constexpr (std::is_same_v<T, Numeric>) {
          return v.ToString();
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, Bytes>) {
          return v.data;
        } else if constexpr (std::is_same_v<T, Date>) {
          return FormatDate(v);
        } else if constexpr (std::is_same_v<T, Time>) {
          return FormatTime(v);
        } else if constexpr (std::is_same_v<T, Timestamp>) {
          return FormatDate(v.date) + " " + FormatTime(v.time);
        } else {
          char text[32];
          // The blob id as two hexadecimal halves: high 0 and low 26 give "00000000:0000001a", 17
          // characters.
          std::snprintf(text, sizeof(text), "%08x:%08x", v.high, v.low);
          return text;
        }
      },
      storage_);
}

std::string_view KindName(const Value& value) {
  // Indexed by the position of the stored alternative, so the names must follow the order of the
  // variant's types.
  static constexpr std::string_view kNames[] = {"NULL",    "BOOLEAN", "SMALLINT",         "INTEGER", "BIGINT",
                                                "NUMERIC", "FLOAT",   "DOUBLE PRECISION", "VARCHAR", "OCTETS",
                                                "DATE",    "TIME",    "TIMESTAMP",        "BLOB"};
  return kNames[value.storage().index()];
}

}  // namespace fb
