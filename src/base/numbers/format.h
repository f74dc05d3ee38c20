#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/numbers/currency.h"
#include "base/numbers/format_settings.h"

namespace base {

// One argument of Format. Integers, floating point numbers, Currency, text and pointers.
class FormatArg {
 public:
  enum class Kind { kInt32, kInt64, kUInt64, kDouble, kCurrency, kText, kPointer };

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T value) {
    if constexpr (std::signed_integral<T>) {
      kind_ = sizeof(T) <= 4 ? Kind::kInt32 : Kind::kInt64;
      int_ = value;
    } else if constexpr (sizeof(T) < 4) {
      kind_ = Kind::kInt32;
      int_ = value;
    } else if constexpr (sizeof(T) == 4) {
      kind_ = Kind::kInt64;
      int_ = value;
    } else {
      kind_ = Kind::kUInt64;
      uint_ = value;
    }
  }
  FormatArg(bool) = delete;
  FormatArg(double value) : kind_(Kind::kDouble), double_(value) {}
  FormatArg(float value) : kind_(Kind::kDouble), double_(value) {}
  FormatArg(Currency value) : kind_(Kind::kCurrency), currency_(value) {}
  FormatArg(std::string_view value) : kind_(Kind::kText), text_(value) {}
  FormatArg(const std::string& value) : kind_(Kind::kText), text_(value) {}
  FormatArg(const char* value) : kind_(Kind::kText), text_(value == nullptr ? "" : value) {}
  FormatArg(const char& value) : kind_(Kind::kText), text_(&value, 1) {}
  FormatArg(const void* value) : kind_(Kind::kPointer), pointer_(value) {}

  Kind kind() const { return kind_; }
  int64_t Int() const { return int_; }
  uint64_t UInt() const { return uint_; }
  double Double() const { return double_; }
  Currency Money() const { return currency_; }
  std::string_view Text() const { return text_; }
  const void* Pointer() const { return pointer_; }

 private:
  Kind kind_;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double double_ = 0;
  Currency currency_;
  std::string_view text_;
  const void* pointer_ = nullptr;
};

// The run-time library's Format: "%" [index ":"] ["-"] [width] ["." precision] type, where index,
// width and precision may be "*" (taken from the next argument) and type is one of d u e f g n m p s x
// (either case), and "%%" is a percent sign. Width and precision count characters, not bytes.
// A missing or unsuitable argument raises ConvertError.
std::string FormatV(std::string_view format, std::span<const FormatArg> args, const FormatSettings& settings);

template <typename... Args>
std::string Format(const FormatSettings& settings, std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatV(format, list, settings);
}

// With the default (Ukrainian) settings.
template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  return Format(DefaultFormatSettings(), format, args...);
}

}  // namespace base
