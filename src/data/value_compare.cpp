#include "data/value_compare.h"

#include <cstdint>
#include <variant>

#include "base/collation.h"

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
    const int scale = std::min(x.scale, y.scale);
    try {
      return Sign(x.Rescaled(scale).value, y.Rescaled(scale).value);
    } catch (...) {
      // Too large to rescale exactly: fall back to floating point.
    }
  }
  return Sign(a.AsDouble(), b.AsDouble());
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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
  return a.AsString().compare(b.AsString());
}

std::string UpperText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c0 = static_cast<unsigned char>(text[i]);
    if (c0 < 0x80) {
      out += static_cast<char>(c0 >= 'a' && c0 <= 'z' ? c0 - 32 : c0);
      ++i;
      continue;
    }
    if ((c0 & 0xE0) == 0xC0 && i + 1 < text.size()) {
      char32_t c = (char32_t{c0} & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      if (c >= 0x430 && c <= 0x44F) {
        c -= 0x20;
      } else if (c >= 0x450 && c <= 0x45F) {
        c -= 0x50;
      } else if (c == 0x491) {
        c = 0x490;
      }
      AppendUtf8(out, c);
      i += 2;
      continue;
    }
    out += static_cast<char>(c0);
    ++i;
  }
  return out;
}

}  // namespace data
