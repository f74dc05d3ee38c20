#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace fb {

// Exact scaled number: value * 10^scale, scale <= 0 (Firebird's NUMERIC/DECIMAL).
struct Numeric {
  std::int64_t value = 0;
  int scale = 0;

  // Exact decimal text, "-12.3400" for {-123400, -4}.
  std::string ToString() const;
  // Parses "-12.34", "12", "1e3" is refused; the scale follows the digits after the point.
  static Numeric Parse(std::string_view text);
  // The same number at another scale; rounds half away from zero when digits are dropped and
  // throws fb::Error when the result does not fit in 64 bits.
  Numeric Rescaled(int new_scale) const;
  double ToDouble() const;
  // Numeric equality: 1.50 == 1.5.
  bool operator==(const Numeric& other) const;
};

struct Date {
  int year = 1;
  int month = 1;
  int day = 1;
  auto operator<=>(const Date&) const = default;
};

// Fraction in 1/10000 s, as Firebird keeps it.
struct Time {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int fraction = 0;
  auto operator<=>(const Time&) const = default;
};

struct Timestamp {
  Date date;
  Time time;
  auto operator<=>(const Timestamp&) const = default;
};

// Binary data: OCTETS text and non-text blobs. Never converted between character sets.
struct Bytes {
  std::string data;
  auto operator<=>(const Bytes&) const = default;
};

// A blob stored in the database and not yet read; see BlobReader/BlobWriter.
struct BlobId {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  auto operator<=>(const BlobId&) const = default;
};

// One column or parameter value. Text (std::string) is UTF-8; the layer converts it from and to the
// connection character set.
class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, Numeric, float,
                               double, std::string, Bytes, Date, Time, Timestamp, BlobId>;

  Value() = default;
  Value(std::nullptr_t) {}
  template <typename T>
  requires std::same_as<T, bool> Value(T v) : storage_(v) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Value(T v) : storage_(FromIntegral(v)) {}
  Value(float v) : storage_(v) {}
  Value(double v) : storage_(v) {}
  Value(Numeric v) : storage_(v) {}
  Value(std::string v) : storage_(std::move(v)) {}
  Value(std::string_view v) : storage_(std::string(v)) {}
  Value(const char* v) : storage_(std::string(v)) {}
  Value(Bytes v) : storage_(std::move(v)) {}
  Value(Date v) : storage_(v) {}
  Value(Time v) : storage_(v) {}
  Value(Timestamp v) : storage_(v) {}
  Value(BlobId v) : storage_(v) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(storage_); }
  const Storage& storage() const { return storage_; }

  template <typename T>
  bool Is() const {
    return std::holds_alternative<T>(storage_);
  }
  // The stored alternative; throws fb::Error when the value holds another kind.
  template <typename T>
  const T& Get() const {
    if (const T* p = std::get_if<T>(&storage_)) {
      return *p;
    }
    ThrowWrongKind();
  }

  // Conversions for callers that do not care about the exact kind; they throw fb::Error when the
  // value cannot be represented (NULL, text that is no number, a fraction for an integer, ...).
  std::int64_t AsInt64() const;
  double AsDouble() const;
  Numeric AsNumeric() const;
  bool AsBool() const;
  // Text form: numbers in C locale, dates "yyyy-mm-dd", times "hh:mm:ss.ffff", bytes as they are;
  // NULL gives "".
  std::string AsString() const;

  bool operator==(const Value& other) const = default;

 private:
  template <typename T>
  static Storage FromIntegral(T v) {
    if constexpr (sizeof(T) <= 2 && std::is_signed_v<T>) {
      return static_cast<std::int16_t>(v);
    } else if constexpr (sizeof(T) <= 4 && std::is_signed_v<T>) {
      return static_cast<std::int32_t>(v);
    } else {
      return static_cast<std::int64_t>(v);
    }
  }
  [[noreturn]] void ThrowWrongKind() const;

  Storage storage_;
};

// Name of the kind held, for messages ("NULL", "INTEGER", "VARCHAR", ...).
std::string_view KindName(const Value& value);

}  // namespace fb
