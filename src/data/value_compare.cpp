/*
 * Ranks two cell values by trying the cases in turn: NULL, numbers, values of the same stored
 * type, and last both as text. The order of the tests matters, because the later cases rely on
 * NULLs and pairs of numbers having been dealt with.
 */
#include "data/value_compare.h"

#include <cstdint>
#include <variant>

#include "base/text/collation.h"
#include "base/text/utf8.h"

namespace data {
namespace {

int Sign(auto a, auto b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsNumber(const fb::Value& v) {
  return v.Is<std::int16_t>() || v.Is<std::int32_t>() || v.Is<std::int64_t>() || v.Is<fb::Numeric>() ||
         v.Is<float>() || v.Is<double>();
}

bool IsExact(const fb::Value& v) {
  return IsNumber(v) && !v.Is<float>() && !v.Is<double>();
}

int CompareNumbers(const fb::Value& a, const fb::Value& b) {
  if (IsExact(a) && IsExact(b)) {
    const fb::Numeric x = a.AsNumeric();
    const fb::Numeric y = b.AsNumeric();
    // With negative scales the smaller one keeps the most decimals: 15 at scale -1 and 125 at
    // scale -2 meet at -2 as 150 and 125, so the result is 1.
    const int scale = std::min(x.scale, y.scale);
    try {
      return Sign(x.Rescaled(scale).value, y.Rescaled(scale).value);
    } catch (...) {
      // Too large to rescale exactly: fall back to floating point.
    }
  }
  return Sign(a.AsDouble(), b.AsDouble());
}

}  // namespace

int CompareValues(const fb::Value& a, const fb::Value& b) {
  if (a.IsNull() || b.IsNull()) {
    return Sign(!a.IsNull(), !b.IsNull());
  }
  if (IsNumber(a) && IsNumber(b)) {
    return CompareNumbers(a, b);
  }
  if (a.storage().index() == b.storage().index()) {
    return std::visit(
        [&](const auto& x) -> int {
          using T = std::decay_t<decltype(x)>;
          const T& y = std::get<T>(b.storage());
          if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, fb::Numeric>) {
            return 0;  // NULL and numbers are handled above
          } else if constexpr (std::is_same_v<T, std::string>) {
            return base::AnsiCompareStr(x, y);
          } else {
            return Sign(x, y);
          }
        },
        a.storage());
  }
  // Mixed types, such as a number and a text, end here and use a plain string compare, not
  // AnsiCompareStr.
  return a.AsString().compare(b.AsString());
}

std::string UpperText(std::string_view text) {
  return base::Utf8UpperCase(text);
}

}  // namespace data
