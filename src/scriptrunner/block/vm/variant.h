#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/numbers/currency.h"
#include "base/numbers/decimal.h"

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
//
// A tagged union rather than std::variant: the machine copies and moves values all the time, and
// for the scalar kinds that is a copy of a few bytes here, where std::variant goes through a table
// of functions.
//
// Its width is a constructor and an accessor per kind plus the conversions between kinds; the
// value must stay one class, so it is over the usual size on purpose.
class Variant {
 public:
  Variant() noexcept : scalar_() {}  // empty (unassigned)
  Variant(bool value) noexcept : type_(VarType::kBoolean) { scalar_.boolean = value; }
  Variant(std::int16_t value) noexcept : type_(VarType::kSmallInt) { scalar_.small = value; }
  Variant(std::int32_t value) noexcept : type_(VarType::kInteger) { scalar_.integer = value; }
  Variant(std::int64_t value) noexcept : type_(VarType::kInt64) { scalar_.large = value; }
  Variant(float value) noexcept : type_(VarType::kSingle) { scalar_.single = value; }
  Variant(double value) noexcept : type_(VarType::kDouble) { scalar_.real = value; }
  Variant(std::string value) : text_(std::move(value)), type_(VarType::kString) {}
  Variant(std::string_view value) : text_(value), type_(VarType::kString) {}
  Variant(const char* value) : text_(value), type_(VarType::kString) {}
  Variant(VariantArray value);
  Variant(base::Decimal value) noexcept : type_(VarType::kDecimal) { scalar_.decimal = value; }
  Variant(base::Currency value) noexcept : Variant(base::Decimal(value.Raw(), 4)) {}

  Variant(const Variant& other) : type_(other.type_), marked_(other.marked_) { ConstructFrom(other); }
  Variant(Variant&& other) noexcept : type_(other.type_), marked_(other.marked_) {
    ConstructFrom(std::move(other));
  }
  // Scalars over scalars inline: the machine's common case.
  Variant& operator=(const Variant& other) {
    if (IsScalar(type_) && IsScalar(other.type_)) {
      scalar_ = other.scalar_;
      type_ = other.type_;
      marked_ = other.marked_;
      return *this;
    }
    return AssignOther(other);
  }
  Variant& operator=(Variant&& other) noexcept {
    if (IsScalar(type_) && IsScalar(other.type_)) {
      scalar_ = other.scalar_;
      type_ = other.type_;
      marked_ = other.marked_;
      return *this;
    }
    return AssignOther(std::move(other));
  }
  ~Variant() { Destroy(); }

  static Variant Null();
  static Variant Date(double serial);
  // The decimal text of n, marked.
  static Variant LargeInt(std::int64_t n);

  VarType Type() const { return type_; }
  bool IsEmpty() const { return Type() == VarType::kEmpty; }
  bool IsNull() const { return Type() == VarType::kNull; }
  bool IsString() const { return Type() == VarType::kString; }
  bool IsArray() const { return Type() == VarType::kArray; }
  // 16- or 32-bit integer, single or double: the kinds that index arrays directly.
  bool IsIndexNumber() const;

  // The value of an unmarked SMALLINT, INTEGER or BIGINT kind, none for any other: the machine's
  // fast road for integer arithmetic.
  [[gnu::always_inline]] std::optional<std::int64_t> PlainInteger() const {
    if (marked_) {
      return std::nullopt;
    }
    switch (type_) {
      case VarType::kInteger:
        return scalar_.integer;
      case VarType::kInt64:
        return scalar_.large;
      case VarType::kSmallInt:
        return scalar_.small;
      default:
        return std::nullopt;
    }
  }

  // The value of an unmarked INTEGER, none for any other kind: the integer track's common case.
  std::optional<std::int32_t> PlainInt32() const {
    return type_ == VarType::kInteger && !marked_ ? std::optional<std::int32_t>(scalar_.integer)
                                                  : std::nullopt;
  }
  // In-place stores of the machine's integer and Boolean results: no new value where the old one
  // is of the same kind already.
  void SetInt32(std::int32_t n) {
    BecomeScalar(VarType::kInteger);
    scalar_.integer = n;
  }
  void SetInt64(std::int64_t n) {
    BecomeScalar(VarType::kInt64);
    scalar_.large = n;
  }
  void SetBoolean(bool b) {
    BecomeScalar(VarType::kBoolean);
    scalar_.boolean = b;
  }

  // The Boolean held, none for any other kind.
  std::optional<bool> PlainBoolean() const {
    return type_ == VarType::kBoolean ? std::optional<bool>(scalar_.boolean) : std::nullopt;
  }

  bool IsMarked() const { return marked_; }
  void SetMarked(bool marked) { marked_ = marked; }

  // Direct access; only valid for the matching kind (std::bad_variant_access otherwise).
  const std::string& StringValue() const {
    Expect(VarType::kString);
    return text_;
  }
  // The text to change in place: only for plain (unmarked) text, null otherwise.
  std::string* MutableText() { return !marked_ && type_ == VarType::kString ? &text_ : nullptr; }
  const VariantArray& ArrayValue() const {
    Expect(VarType::kArray);
    return array_;
  }
  base::Decimal DecimalValue() const {
    Expect(VarType::kDecimal);
    return scalar_.decimal;
  }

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
  bool operator==(const Variant& other) const;

 private:
  // The kinds held in `scalar_`: everything but text and arrays.
  static bool IsScalar(VarType type) { return type != VarType::kString && type != VarType::kArray; }
  union Scalar {
    Scalar() : large(0) {}
    bool boolean;
    std::int16_t small;
    std::int32_t integer;
    std::int64_t large;
    float single;
    double real;  // also the serial of a date
    base::Decimal decimal;
  };

  // Constructs the value of `other` (of this value's kind) into the uninitialised storage.
  void ConstructFrom(const Variant& other) {
    if (type_ == VarType::kString) {
      new (&text_) std::string(other.text_);
    } else if (type_ == VarType::kArray) {
      CopyArray(other);
    } else {
      new (&scalar_) Scalar(other.scalar_);
    }
  }
  void ConstructFrom(Variant&& other) noexcept {
    if (type_ == VarType::kString) {
      new (&text_) std::string(std::move(other.text_));
    } else if (type_ == VarType::kArray) {
      MoveArray(std::move(other));
    } else {
      new (&scalar_) Scalar(other.scalar_);
    }
  }
  // Arrays are rare: out of line.
  void CopyArray(const Variant& other);
  void MoveArray(Variant&& other) noexcept;
  void Destroy() noexcept {
    if (type_ == VarType::kString) {
      text_.~basic_string();
    } else if (type_ == VarType::kArray) {
      DestroyArray();
    }
  }
  void DestroyArray() noexcept;
  Variant& AssignOther(const Variant& other);
  Variant& AssignOther(Variant&& other) noexcept;
  void BecomeScalar(VarType type) {
    if (!IsScalar(type_)) {
      Destroy();
      new (&scalar_) Scalar();
    }
    type_ = type;
    marked_ = false;
  }
  void Expect(VarType type) const {
    if (type_ != type) {
      throw std::bad_variant_access();
    }
  }

  union {
    Scalar scalar_;
    std::string text_;
    VariantArray array_;
  };
  VarType type_ = VarType::kEmpty;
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
