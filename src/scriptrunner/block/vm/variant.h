#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/currency.h"
#include "base/decimal.h"

namespace base {
struct FormatSettings;
}

namespace qvs {

// Raised by conversions and operators that the value kinds do not allow.
class VariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class VarType : std::uint8_t {
  kEmpty,
  kNull,
  kBoolean,
  kSmallInt,
  kInteger,
  kInt64,
  kSingle,
  kDouble,
  kDecimal,
  kDate,
  kString,
  kArray,
};

// Name of a kind as conversion errors show it ("Integer", "String", ...).
std::string_view VarTypeName(VarType type);

class Variant;

// A one-dimensional array of values with its low bound.
struct VariantArray {
  int low = 0;
  std::vector<Variant> elements;
  bool operator==(const VariantArray&) const;
};

// The value of the script runner: the run-time library's variant kinds plus the large-integer
// mark. A marked value is a string holding a 64-bit integer in decimal text; copies keep the mark.
// Dates are days since 1899-12-30 with the time as fraction. Exact numbers (NUMERIC, DECIMAL and
// money) are decimals that keep their scale.
class Variant {
 public:
  Variant() = default;  // empty (unassigned)
  Variant(bool value) : data_(value) {}
  Variant(std::int16_t value) : data_(value) {}
  Variant(std::int32_t value) : data_(value) {}
  Variant(std::int64_t value) : data_(value) {}
  Variant(float value) : data_(value) {}
  Variant(double value) : data_(value) {}
  Variant(std::string value) : data_(std::move(value)) {}
  Variant(std::string_view value) : data_(std::string(value)) {}
  Variant(const char* value) : data_(std::string(value)) {}
  Variant(VariantArray value) : data_(std::move(value)) {}
  Variant(base::Decimal value) : data_(value) {}
  Variant(base::Currency value) : data_(base::Decimal(value.Raw(), 4)) {}

  static Variant Null();
  static Variant Date(double serial);
  // The decimal text of n, marked.
  static Variant LargeInt(std::int64_t n);

  // The alternatives of Data stand in the order of VarType.
  VarType Type() const { return static_cast<VarType>(data_.index()); }
  bool IsEmpty() const { return Type() == VarType::kEmpty; }
  bool IsNull() const { return Type() == VarType::kNull; }
  bool IsString() const { return Type() == VarType::kString; }
  bool IsArray() const { return Type() == VarType::kArray; }
  // 16- or 32-bit integer, single or double: the kinds that index arrays directly.
  bool IsIndexNumber() const;

  // The value of an unmarked SMALLINT, INTEGER or BIGINT kind, none for any other: the machine's
  // fast road for integer arithmetic.
  std::optional<std::int64_t> PlainInteger() const {
    if (marked_) {
      return std::nullopt;
    }
    if (const auto* n = std::get_if<std::int32_t>(&data_)) {
      return *n;
    }
    if (const auto* n = std::get_if<std::int64_t>(&data_)) {
      return *n;
    }
    if (const auto* n = std::get_if<std::int16_t>(&data_)) {
      return *n;
    }
    return std::nullopt;
  }

  // In-place stores of the machine's integer and Boolean results: no new value where the old one
  // is of the same kind already.
  void SetInt32(std::int32_t n) { Set(n); }
  void SetInt64(std::int64_t n) { Set(n); }
  void SetBoolean(bool b) { Set(b); }

  // The Boolean held, none for any other kind.
  std::optional<bool> PlainBoolean() const {
    const bool* b = std::get_if<bool>(&data_);
    return b != nullptr ? std::optional<bool>(*b) : std::nullopt;
  }

  bool IsMarked() const { return marked_; }
  void SetMarked(bool marked) { marked_ = marked; }

  // Direct access; only valid for the matching kind.
  const std::string& StringValue() const { return std::get<std::string>(data_); }
  // The text to change in place: only for plain (unmarked) text, null otherwise.
  std::string* MutableText() { return marked_ ? nullptr : std::get_if<std::string>(&data_); }
  const VariantArray& ArrayValue() const { return std::get<VariantArray>(data_); }
  base::Decimal DecimalValue() const { return std::get<base::Decimal>(data_); }

  // Conversions with the run time's rules; a value that cannot be converted raises VariantError.
  bool ToBoolean() const;
  std::int32_t ToInt32() const;  // floats are rounded half to even, decimals half away from zero
  std::int64_t ToInt64() const;
  double ToDouble() const;
  double ToDateTime() const;
  // Text of the value; NULL and empty give empty text. Without settings: the block's settings.
  std::string ToString() const;
  std::string ToString(const base::FormatSettings& settings) const;

  // Same kind, same value and same mark.
  bool operator==(const Variant& other) const = default;

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct DateTag {
    double serial = 0;
    bool operator==(const DateTag&) const = default;
  };
  using Data = std::variant<std::monostate, NullTag, bool, std::int16_t, std::int32_t, std::int64_t, float,
                            double, base::Decimal, DateTag, std::string, VariantArray>;

  template <typename T>
  void Set(T value) {
    marked_ = false;
    if (T* held = std::get_if<T>(&data_)) {
      *held = value;
    } else {
      data_.template emplace<T>(value);
    }
  }

  Data data_;
  bool marked_ = false;
};

// Reads the 64-bit integer of a marked value (or of any integral text); raises VariantError.
std::int64_t MarkedValue(const Variant& value);

// The run time's variant operators. NULL in arithmetic gives NULL; an empty value counts as zero
// (or empty text next to text). Integers and decimals stay exact; a result beyond 64 bits raises
// VariantError with the server's "Integer overflow" text.
Variant VarAdd(const Variant& left, const Variant& right);
Variant VarSubtract(const Variant& left, const Variant& right);
Variant VarMultiply(const Variant& left, const Variant& right);
Variant VarDivide(const Variant& left, const Variant& right);  // real division
Variant VarNot(const Variant& value);                          // logical on Booleans, bitwise on integers
Variant VarAnd(const Variant& left, const Variant& right);
Variant VarOr(const Variant& left, const Variant& right);
Variant VarXor(const Variant& left, const Variant& right);

enum class VarOrder { kLess, kEqual, kGreater };
// NULL equals NULL and is less than any other value. Text compares with text byte by byte and is
// read as a number next to a number. Raises VariantError for values that cannot be compared.
VarOrder VarCompare(const Variant& left, const Variant& right);
bool VarEquals(const Variant& left, const Variant& right);

}  // namespace qvs
