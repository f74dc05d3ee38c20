/*
 * Converts the tagged value between its kinds and applies the operators to it. type_ says which
 * payload is live; the conversions switch on it and raise VariantError for what they cannot turn.
 * Operators bring both operands to a common form: Number for arithmetic, where the higher kind
 * decides the result, LogicOperand for bit and Boolean work, and for comparison the most exact
 * form the two share. Arithmetic and logic give NULL for a NULL operand, while comparison places
 * NULL below the other values.
 */
#include "scriptrunner/block/vm/variant.h"

#include <cmath>
#include <limits>

#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/block/vm/variant_text.h"

namespace qvs {
namespace {

// Cases in the switches below end with a call to this and have no break, so it must not return.
[[noreturn]] void CannotConvert(VarType from, std::string_view to) {
  throw VariantError("Could not convert variant of type (" + std::string(VarTypeName(from)) +
                     ") into type (" + std::string(to) + ")");
}

[[noreturn]] void InvalidOperation() {
  throw VariantError("Invalid variant operation");
}

std::string_view TrimBlanks(std::string_view text) {
  // Only blanks and tabs go, not line breaks. The result is a view into the caller's text and
  // lives no longer than that text.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<double> TextToNumber(std::string_view text) {
  if (const auto integer = base::TryStrToInt64(TrimBlanks(text))) {
    // Beyond 2^53 the cast may lose the low digits: 9007199254740993 becomes 9007199254740992.
    // Callers that need the exact integer use ToInt64 or MarkedValue.
    return static_cast<double>(*integer);
  }
  return base::TryStrToFloat(text, BlockValueSettings());
}

std::optional<bool> TextToBoolean(std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  // The words are tried before numbers, in any case: " TRUE " is true, "0" is false, "2" is true,
  // and "yes" gives none.
  if (base::AsciiSameText(trimmed, "true")) {
    return true;
  }
  if (base::AsciiSameText(trimmed, "false")) {
    return false;
  }
  if (const auto number = TextToNumber(trimmed)) {
    return *number != 0;
  }
  return std::nullopt;
}

// Round half to even, refusing what no 64-bit integer holds.
std::optional<std::int64_t> RoundToInt64(double value) {
  const double rounded = std::nearbyint(value);
  // The test is written as a negation so that NaN, which fails both comparisons, is refused too.
  // The upper bound is exclusive because 2^63 is a double but no 64-bit integer.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(rounded);
}

[[noreturn]] void IntegerOverflow() {
  throw VariantError(std::string(base::kIntegerOverflowText));
}

// One operand of an arithmetic operator, brought to a common footing.
struct Number {
  // The order is the order of promotion: Arithmetic takes the larger kind of its two operands, so
  // moving an entry changes result types.
  enum Kind { kInt, kInt64, kDecimal, kDouble, kDate };
  Kind kind = kInt;
  std::int64_t integer = 0;  // kInt, kInt64
  base::Decimal decimal;     // kDecimal
  double real = 0;           // kDouble, kDate

  double AsDouble() const {
    switch (kind) {
      case kInt:
      case kInt64:
        return static_cast<double>(integer);
      case kDecimal:
        return decimal.ToDouble();
      default:
        return real;
    }
  }
  // Meant for integer and decimal kinds only. For a kDouble or kDate it would read `integer`,
  // which is 0 there; Arithmetic calls it only when kDecimal is the highest kind.
  base::Decimal AsDecimal() const { return kind == kDecimal ? decimal : base::Decimal(integer, 0); }
};

Number ToNumber(const Variant& value) {
  // Integers up to 32 bits and Booleans share kInt, with true counting as -1. Marked text is an
  // exact 64-bit integer, while any other text becomes a double, so "2" + 3 gives the Double 5.
  // NULL and arrays are settled by Arithmetic before they get here.
  switch (value.Type()) {
    case VarType::kEmpty:
      return {Number::kInt, 0, {}, 0};
    case VarType::kBoolean:
    case VarType::kSmallInt:
    case VarType::kInteger:
      return {Number::kInt, value.ToInt64(), {}, 0};
    case VarType::kInt64:
      return {Number::kInt64, value.ToInt64(), {}, 0};
    case VarType::kDecimal:
      return {Number::kDecimal, 0, value.DecimalValue(), 0};
    case VarType::kSingle:
    case VarType::kDouble:
      return {Number::kDouble, 0, {}, value.ToDouble()};
    case VarType::kDate:
      return {Number::kDate, 0, {}, value.ToDouble()};
    case VarType::kString:
      if (value.IsMarked()) {
        return {Number::kInt64, MarkedValue(value), {}, 0};
      }
      return {Number::kDouble, 0, {}, value.ToDouble()};
    default:
      InvalidOperation();
  }
}

Variant IntegerResult(std::int64_t value, bool wide) {
  // A result of narrow operands widens only when it must: 2147483647 + 1 gives the Int64
  // 2147483648. With an Int64 operand the result stays Int64 even when it is small.
  if (!wide && value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return Variant(static_cast<std::int32_t>(value));
  }
  return Variant(value);
}

enum class ArithOp { kAdd, kSubtract, kMultiply };

// Exact where the kinds allow; an exact result beyond 64 bits is an error, as the server's.
Variant Arithmetic(const Variant& left, const Variant& right, ArithOp op) {
  // NULL is tested before arrays, so NULL with an array gives NULL and not an error.
  if (left.IsNull() || right.IsNull()) {
    return Variant::Null();
  }
  if (left.IsArray() || right.IsArray()) {
    InvalidOperation();
  }
  const Number a = ToNumber(left);
  const Number b = ToNumber(right);
  const Number::Kind kind = std::max(a.kind, b.kind);
  if (kind <= Number::kInt64) {
    std::int64_t result = 0;
    bool overflow = false;
    switch (op) {
      case ArithOp::kAdd:
        // Signed overflow is undefined in C++, so the compiler's checked operations are used. They
        // work in 64 bits, where two 32-bit operands cannot overflow.
        overflow = __builtin_add_overflow(a.integer, b.integer, &result);
        break;
      case ArithOp::kSubtract:
        overflow = __builtin_sub_overflow(a.integer, b.integer, &result);
        break;
      case ArithOp::kMultiply:
        overflow = __builtin_mul_overflow(a.integer, b.integer, &result);
        break;
    }
    if (overflow) {
      IntegerOverflow();
    }
    return IntegerResult(result, kind == Number::kInt64);
  }
  if (kind == Number::kDecimal) {
    try {
      switch (op) {
        case ArithOp::kAdd:
          return Variant(a.AsDecimal() + b.AsDecimal());
        case ArithOp::kSubtract:
          return Variant(a.AsDecimal() - b.AsDecimal());
        case ArithOp::kMultiply:
          return Variant(a.AsDecimal() * b.AsDecimal());
      }
    } catch (const base::DecimalOverflow& error) {
      throw VariantError(error.what());
    }
  }
  // One operand here is a double or a date, so a Decimal or Int64 on the other side gives up its
  // exactness.
  const double x = a.AsDouble();
  const double y = b.AsDouble();
  const double result = op == ArithOp::kAdd ? x + y : op == ArithOp::kSubtract ? x - y : x * y;
  // A date moved by a number stays a date; anything else about dates is a plain number.
  if (kind == Number::kDate && op != ArithOp::kMultiply && !(op == ArithOp::kSubtract && a.kind == b.kind)) {
    // Two dates subtracted do not come here: serials 10.5 and 8 give the plain Double 2.5. A date
    // times a number is a Double as well.
    return Variant::Date(result);
  }
  return Variant(result);
}

bool IsTextLike(const Variant& value) {
  // Empty counts as text so that VarAdd can join it to a string as "".
  return value.IsString() || value.IsEmpty();
}

// True is held as -1, all bits set, so the complement of true is 0, which is false. `wide` asks
// for an Int64 result.
struct LogicOperand {
  bool is_boolean = false;
  bool wide = false;
  std::int64_t bits = 0;
};

LogicOperand ToLogicOperand(const Variant& value) {
  switch (value.Type()) {
    case VarType::kBoolean:
      return {true, false, value.ToBoolean() ? -1 : 0};
    case VarType::kEmpty:
      return {false, false, 0};
    case VarType::kSmallInt:
    case VarType::kInteger:
      return {false, false, value.ToInt64()};
    case VarType::kString: {
      const std::string_view text = TrimBlanks(value.StringValue());
      // The words make a Boolean operand. Other text must read as a number, or ToInt64 throws; it
      // counts as wide only when the number needs more than 32 bits.
      if (base::AsciiSameText(text, "true") || base::AsciiSameText(text, "false")) {
        return {true, false, base::AsciiSameText(text, "true") ? -1 : 0};
      }
      const std::int64_t n = value.ToInt64();
      return {false,
              n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max(),
              n};
    }
    case VarType::kArray:
    case VarType::kNull:
      InvalidOperation();
    default: {
      // Doubles and dates are rounded to an integer first, so 2.6 takes part as 3. An Int64 is
      // wide whatever its value.
      const std::int64_t n = value.ToInt64();
      return {false,
              value.Type() == VarType::kInt64 || n < std::numeric_limits<std::int32_t>::min() ||
                  n > std::numeric_limits<std::int32_t>::max(),
              n};
    }
  }
}

Variant LogicResult(const LogicOperand& a, const LogicOperand& b, std::int64_t bits) {
  // VarNot is what brings Booleans here; the two-operand operators return their Boolean results
  // before calling this.
  if (a.is_boolean || b.is_boolean) {
    return Variant(bits != 0);
  }
  return IntegerResult(bits, a.wide || b.wide);
}

int Order(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}
int Order(std::int64_t a, std::int64_t b) {
  // Compared rather than subtracted, since the difference of two 64-bit integers can overflow.
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsIntegral(VarType type) {
  return type == VarType::kBoolean || type == VarType::kSmallInt || type == VarType::kInteger ||
         type == VarType::kInt64 || type == VarType::kEmpty;
}

}  // namespace

bool VariantArray::operator==(const VariantArray& other) const {
  // The lower bound counts: equal elements under different bounds make unequal arrays.
  return low == other.low && elements == other.elements;
}

std::string_view VarTypeName(VarType type) {
  switch (type) {
    case VarType::kEmpty:
      return "Empty";
    case VarType::kNull:
      return "Null";
    case VarType::kBoolean:
      return "Boolean";
    case VarType::kSmallInt:
      return "Smallint";
    case VarType::kInteger:
      return "Integer";
    case VarType::kInt64:
      return "Int64";
    case VarType::kSingle:
      return "Single";
    case VarType::kDouble:
      return "Double";
    case VarType::kDecimal:
      return "Decimal";
    case VarType::kDate:
      return "Date";
    case VarType::kString:
      return "String";
    case VarType::kArray:
      return "Array Variant";
  }
  return "Unknown";
}

Variant::Variant(VariantArray value) : array_(std::move(value)), type_(VarType::kArray) {}

void Variant::CopyArray(const Variant& other) {
  // Placement new expects storage without a live payload; a text or array still there would never
  // be destroyed.
  new (&array_) VariantArray(other.array_);
}

void Variant::MoveArray(Variant&& other) noexcept {
  // The source keeps a moved-from array that is still alive, so its owner must destroy it as
  // usual.
  new (&array_) VariantArray(std::move(other.array_));
}

void Variant::DestroyArray() noexcept {
  // After this the storage is raw until another payload is built in it.
  array_.~VariantArray();
}

Variant& Variant::AssignOther(const Variant& other) {
  if (this == &other) {
    return *this;
  }
  // Both sides hold a live std::string, so plain assignment works. Any other pairing may need one
  // payload destroyed and another built.
  if (type_ == VarType::kString && other.type_ == VarType::kString) {
    text_ = other.text_;  // keeps the capacity the text has
  } else {
    // Through a copy: `other` may live inside this value's array.
    *this = Variant(other);
    return *this;
  }
  type_ = other.type_;
  marked_ = other.marked_;
  return *this;
}

Variant& Variant::AssignOther(Variant&& other) noexcept {
  if (this == &other) {
    return *this;
  }
  if (type_ == VarType::kString && other.type_ == VarType::kString) {
    text_ = std::move(other.text_);
  } else {
    // Moved out first: `other` may live inside this value's array.
    Variant taken(std::move(other));
    // The old payload goes while type_ still names it. The new type is set next, and the payload
    // is then built from `taken`, which no longer depends on `other`.
    Destroy();
    type_ = taken.type_;
    marked_ = taken.marked_;
    ConstructFrom(std::move(taken));
    return *this;
  }
  type_ = other.type_;
  marked_ = other.marked_;
  return *this;
}

bool Variant::operator==(const Variant& other) const {
  // Stricter than VarEquals: kind and mark must match as well, so an Integer 1 and an Int64 1
  // differ here although VarEquals finds them equal.
  if (type_ != other.type_ || marked_ != other.marked_) {
    return false;
  }
  switch (type_) {
    case VarType::kEmpty:
    case VarType::kNull:
      return true;
    case VarType::kBoolean:
      return scalar_.boolean == other.scalar_.boolean;
    case VarType::kSmallInt:
      return scalar_.small == other.scalar_.small;
    case VarType::kInteger:
      return scalar_.integer == other.scalar_.integer;
    case VarType::kInt64:
      return scalar_.large == other.scalar_.large;
    case VarType::kSingle:
      return scalar_.single == other.scalar_.single;
    case VarType::kDouble:
    case VarType::kDate:
      return scalar_.real == other.scalar_.real;
    case VarType::kDecimal:
      return scalar_.decimal == other.scalar_.decimal;
    case VarType::kString:
      return text_ == other.text_;
    case VarType::kArray:
      return array_ == other.array_;
  }
  return false;
}

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::kNull;
  return v;
}

Variant Variant::Date(double serial) {
  Variant v;
  v.type_ = VarType::kDate;
  v.scalar_.real = serial;
  return v;
}

Variant Variant::LargeInt(std::int64_t n) {
  // A large integer is held as its decimal text and its type stays kString, so code that treats
  // text and numbers differently must ask IsMarked first. MarkedValue reads the number back.
  Variant v(std::to_string(n));
  v.marked_ = true;
  return v;
}

bool Variant::IsIndexNumber() const {
  const VarType type = Type();
  // Int64, Decimal, Boolean and Date do not count, so TVar treats them as no index.
  return type == VarType::kSmallInt || type == VarType::kInteger || type == VarType::kSingle ||
         type == VarType::kDouble;
}

bool Variant::ToBoolean() const {
  switch (Type()) {
    case VarType::kEmpty:
      return false;
    case VarType::kBoolean:
      return scalar_.boolean;
    case VarType::kString:
      if (const auto b = TextToBoolean(StringValue())) {
        return *b;
      }
      CannotConvert(Type(), "Boolean");
    case VarType::kNull:
    case VarType::kArray:
      CannotConvert(Type(), "Boolean");
    case VarType::kDecimal:
      // A decimal is zero exactly when its mantissa is, whatever the scale: 0.00 is false and 0.01
      // is true.
      return DecimalValue().Mantissa() != 0;
    default:
      return ToDouble() != 0;
  }
}

std::int64_t Variant::ToInt64() const {
  switch (Type()) {
    case VarType::kEmpty:
      return 0;
    case VarType::kBoolean:
      return scalar_.boolean ? -1 : 0;
    case VarType::kSmallInt:
      return scalar_.small;
    case VarType::kInteger:
      return scalar_.integer;
    case VarType::kInt64:
      return scalar_.large;
    case VarType::kDecimal:
      return DecimalValue().ToInt64();
    case VarType::kSingle:
    case VarType::kDouble:
    case VarType::kDate:
      // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. NaN and values outside 64 bits
      // raise the error.
      if (const auto n = RoundToInt64(ToDouble())) {
        return *n;
      }
      CannotConvert(Type(), "Int64");
    case VarType::kString: {
      // Integer text is read directly, since a double would lose digits beyond 2^53. Only text
      // that is no integer goes through a double and is rounded, "2.5" to 2.
      if (const auto n = base::TryStrToInt64(TrimBlanks(StringValue()))) {
        return *n;
      }
      if (const auto real = base::TryStrToFloat(StringValue(), BlockValueSettings())) {
        if (const auto n = RoundToInt64(*real)) {
          return *n;
        }
      }
      CannotConvert(Type(), "Int64");
    }
    default:
      CannotConvert(Type(), "Int64");
  }
}

std::int32_t Variant::ToInt32() const {
  std::int64_t n = 0;
  // The error is raised again with Integer as the target, so the message names the conversion the
  // caller asked for.
  try {
    n = ToInt64();
  } catch (const VariantError&) {
    CannotConvert(Type(), "Integer");
  }
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
    CannotConvert(Type(), "Integer");
  }
  return static_cast<std::int32_t>(n);
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::kEmpty:
      return 0;
    case VarType::kBoolean:
      return scalar_.boolean ? -1 : 0;
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kInt64:
      return static_cast<double>(ToInt64());
    case VarType::kSingle:
      return scalar_.single;
    case VarType::kDouble:
      return scalar_.real;
    case VarType::kDecimal:
      return DecimalValue().ToDouble();
    case VarType::kDate:
      return scalar_.real;
    case VarType::kString:
      // The number may be written as an integer or in the block's float form. Empty text, like
      // other text that neither reader takes, ends in the error.
      if (const auto n = TextToNumber(StringValue())) {
        return *n;
      }
      CannotConvert(Type(), "Double");
    default:
      CannotConvert(Type(), "Double");
  }
}

double Variant::ToDateTime() const {
  if (IsString()) {
    if (const auto serial = TextToDateTime(StringValue(), BlockValueSettings())) {
      return *serial;
    }
    CannotConvert(Type(), "Date");
  }
  if (IsNull() || IsArray()) {
    CannotConvert(Type(), "Date");
  }
  return ToDouble();
}

std::string Variant::ToString() const {
  return ToString(BlockValueSettings());
}

std::string Variant::ToString(const base::FormatSettings& settings) const {
  // NULL gives an empty text, whereas the numeric, Boolean and date conversions raise an error for
  // it. A marked value gives its digits, and the mark is not part of the result.
  switch (Type()) {
    case VarType::kEmpty:
    case VarType::kNull:
      return {};
    case VarType::kBoolean:
      return scalar_.boolean ? "True" : "False";
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kInt64:
      return std::to_string(ToInt64());
    case VarType::kSingle:
    case VarType::kDouble:
      return FloatToText(ToDouble(), settings);
    case VarType::kDecimal:
      return DecimalValue().ToString(settings.decimal_separator);
    case VarType::kDate:
      return DateTimeToText(ToDouble(), settings);
    case VarType::kString:
      return StringValue();
    case VarType::kArray:
      CannotConvert(Type(), "String");
  }
  return {};
}

std::int64_t MarkedValue(const Variant& value) {
  if (value.IsString()) {
    // Only integer text is accepted: "2.5" raises here, while ToInt64 would round it.
    if (const auto n = base::TryStrToInt64(TrimBlanks(value.StringValue()))) {
      return *n;
    }
    CannotConvert(VarType::kString, "Int64");
  }
  return value.ToInt64();
}

Variant VarAdd(const Variant& left, const Variant& right) {
  // Joining needs two text-like operands and at least one real string: "2" + "3" is "23", while
  // "2" + 3 is arithmetic. Two Empty values give the integer 0, and NULL with text gives NULL.
  if (IsTextLike(left) && IsTextLike(right) && (left.IsString() || right.IsString())) {
    return Variant(left.ToString() + right.ToString());
  }
  return Arithmetic(left, right, ArithOp::kAdd);
}

Variant VarSubtract(const Variant& left, const Variant& right) {
  return Arithmetic(left, right, ArithOp::kSubtract);
}

Variant VarMultiply(const Variant& left, const Variant& right) {
  return Arithmetic(left, right, ArithOp::kMultiply);
}

Variant VarDivide(const Variant& left, const Variant& right) {
  // NULL comes before the zero test, so NULL divided by 0 is NULL.
  if (left.IsNull() || right.IsNull()) {
    return Variant::Null();
  }
  if (left.IsArray() || right.IsArray()) {
    InvalidOperation();
  }
  // Division is done in doubles whatever the operands, so 7 / 2 is 3.5. An Empty divisor counts as
  // 0 and raises the error.
  const double divisor = right.ToDouble();
  if (divisor == 0) {
    throw VariantError("Floating point division by zero");
  }
  return Variant(left.ToDouble() / divisor);
}

Variant VarNot(const Variant& value) {
  if (value.IsNull()) {
    return Variant::Null();
  }
  const LogicOperand a = ToLogicOperand(value);
  // For numbers this is the bit complement, so 5 becomes -6; for a Boolean -1 becomes 0, which is
  // false.
  return LogicResult(a, a, ~a.bits);
}

Variant VarAnd(const Variant& left, const Variant& right) {
  // NULL wins even over false, so false AND NULL is NULL.
  if (left.IsNull() || right.IsNull()) {
    return Variant::Null();
  }
  const LogicOperand a = ToLogicOperand(left);
  const LogicOperand b = ToLogicOperand(right);
  // One Boolean operand makes the whole operation logical; otherwise bits are combined, and 6 AND
  // 3 is 2.
  if (a.is_boolean || b.is_boolean) {
    return Variant(left.ToBoolean() && right.ToBoolean());
  }
  return LogicResult(a, b, a.bits & b.bits);
}

Variant VarOr(const Variant& left, const Variant& right) {
  // NULL wins here too: true OR NULL is NULL.
  if (left.IsNull() || right.IsNull()) {
    return Variant::Null();
  }
  const LogicOperand a = ToLogicOperand(left);
  const LogicOperand b = ToLogicOperand(right);
  if (a.is_boolean || b.is_boolean) {
    return Variant(left.ToBoolean() || right.ToBoolean());
  }
  return LogicResult(a, b, a.bits | b.bits);
}

Variant VarXor(const Variant& left, const Variant& right) {
  if (left.IsNull() || right.IsNull()) {
    return Variant::Null();
  }
  const LogicOperand a = ToLogicOperand(left);
  const LogicOperand b = ToLogicOperand(right);
  // Both sides must be reduced to Booleans before they are compared: true XOR 2 is false, while
  // the bits -1 and 2 would give -3, which counts as true.
  if (a.is_boolean || b.is_boolean) {
    return Variant(left.ToBoolean() != right.ToBoolean());
  }
  return LogicResult(a, b, a.bits ^ b.bits);
}

VarOrder VarCompare(const Variant& left, const Variant& right) {
  const auto to_order = [](int order) {
    return order < 0 ? VarOrder::kLess : (order > 0 ? VarOrder::kGreater : VarOrder::kEqual);
  };
  if (left.IsArray() || right.IsArray()) {
    InvalidOperation();
  }
  const bool left_none = left.IsNull() || left.IsEmpty();
  const bool right_none = right.IsNull() || right.IsEmpty();
  if (left_none || right_none) {
    // NULL and Empty are equal to each other and below the rest. With NULL on the left and 5 on
    // the right the difference is 0 - 1, which means less.
    return to_order(static_cast<int>(right_none) - static_cast<int>(left_none));
  }
  const VarType lt = left.Type();
  const VarType rt = right.Type();
  if (lt == VarType::kString && rt == VarType::kString) {
    // Two texts compare byte by byte, so case counts and "10" comes before "9".
    return to_order(left.StringValue().compare(right.StringValue()));
  }
  if (lt == VarType::kBoolean || rt == VarType::kBoolean) {
    // False is below true, and text must read as a Boolean. A Boolean against a number goes on to
    // the numeric comparisons, where true equals -1 and not 1.
    if (lt == rt || lt == VarType::kString || rt == VarType::kString) {
      return to_order(static_cast<int>(left.ToBoolean()) - static_cast<int>(right.ToBoolean()));
    }
  }
  // Compared as 64-bit integers because doubles would make 9007199254740993 and 9007199254740992
  // equal.
  if (IsIntegral(lt) && IsIntegral(rt)) {
    return to_order(Order(left.ToInt64(), right.ToInt64()));
  }
  // A Decimal against a Decimal or an integer stays exact as well, the integer taken as a decimal
  // of scale 0.
  if ((lt == VarType::kDecimal || IsIntegral(lt)) && (rt == VarType::kDecimal || IsIntegral(rt))) {
    const auto exact = [](const Variant& v) {
      return v.Type() == VarType::kDecimal ? v.DecimalValue() : base::Decimal(v.ToInt64(), 0);
    };
    const auto order = exact(left) <=> exact(right);
    return to_order(order < 0 ? -1 : (order > 0 ? 1 : 0));
  }
  // What remains involves a float, a date, or text against a number. Dates take part by their
  // serial, and text that is no number raises an error.
  return to_order(Order(left.ToDouble(), right.ToDouble()));
}

bool VarEquals(const Variant& left, const Variant& right) {
  // Two NULLs are equal here, unlike in SQL, where comparing with NULL gives unknown.
  return VarCompare(left, right) == VarOrder::kEqual;
}

}  // namespace qvs
