/*
 * Computes the value of one byte code operator from its Variant operands. ApplyOperator tries the
 * integer track first and falls back to GeneralOperator, which switches on the operator and hands
 * the work to the helpers here or to the Var functions. Marked operands take paths of their own in
 * addition, negation, multiplication, comparison and logic, where 64-bit sums and products that
 * overflow throw VariantError instead of wrapping. ConcatInPlace stands apart: it changes its left
 * operand rather than returning a new value.
 */
#include "scriptrunner/block/vm/operators.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/numbers/decimal.h"
#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/integer_track.h"

namespace qvs {
namespace {

[[noreturn]] void IntegerOverflow() {
  throw VariantError(std::string(base::kIntegerOverflowText));
}

// 64-bit arithmetic of marked values is checked, as the server's BIGINT arithmetic.
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    IntegerOverflow();
  }
  return sum;
}
std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    IntegerOverflow();
  }
  return product;
}

// A marked value is negated by a checked product, so the smallest 64-bit value throws: its
// positive counterpart does not fit in 64 bits.
Variant Negate(const Variant& value) {
  if (value.IsMarked()) {
    return Variant::LargeInt(CheckedMultiply(MarkedValue(value), -1));
  }
  return VarMultiply(Variant(std::int32_t{-1}), value);
}

Variant Add(const Variant& left, const Variant& right) {
  if (left.IsMarked() && right.IsMarked()) {
    return Variant::LargeInt(CheckedAdd(MarkedValue(left), MarkedValue(right)));
  }
  if (!left.IsMarked() && !right.IsMarked()) {
    return VarAdd(left, right);
  }
  // Exactly one side is marked from here on, and the type of the other side picks the arithmetic.
  const Variant& marked = left.IsMarked() ? left : right;
  const Variant& other = left.IsMarked() ? right : left;
  switch (other.Type()) {
    case VarType::kSmallInt:
    case VarType::kInteger:
      return Variant::LargeInt(CheckedAdd(MarkedValue(marked), other.ToInt64()));
    case VarType::kInt64:
    case VarType::kDecimal:  // exact, as the server adds BIGINT and NUMERIC
      return VarAdd(Variant(MarkedValue(marked)), other);
    case VarType::kSingle:
    case VarType::kDouble:
    case VarType::kDate: {
      const Variant as_double(static_cast<double>(MarkedValue(marked)));
      return Variant(
          VarAdd(left.IsMarked() ? as_double : left, left.IsMarked() ? right : as_double).ToDouble());
    }
    default: {
      // The operands are const, so the marks are cleared on copies before the ordinary addition
      // sees them.
      Variant plain_left = left;
      Variant plain_right = right;
      plain_left.SetMarked(false);
      plain_right.SetMarked(false);
      return VarAdd(plain_left, plain_right);
    }
  }
}

Variant Multiply(const Variant& left, const Variant& right) {
  // A plain INTEGER counts as integral here, but a SMALLINT or an unmarked BIGINT does not; a pair
  // containing one of those goes to VarMultiply.
  const auto integral = [](const Variant& v) { return v.IsMarked() || v.Type() == VarType::kInteger; };
  if (integral(left) && integral(right)) {
    const std::int64_t product = CheckedMultiply(MarkedValue(left), MarkedValue(right));
    // The size of the product decides its type, even for marked operands: 3 * 4 gives the INTEGER
    // 12, while 50000 * 50000 = 2500000000 exceeds 2147483647 and becomes a large integer.
    if (product >= std::numeric_limits<std::int32_t>::min() &&
        product <= std::numeric_limits<std::int32_t>::max()) {
      return Variant(static_cast<std::int32_t>(product));
    }
    return Variant::LargeInt(product);
  }
  return VarMultiply(left, right);
}

// A comparison or logic operator with a marked value on at least one side.
Variant MarkedCompareOrLogic(OperatorCode op, const Variant& left, const Variant& right) {
  const bool ordering = IsOrdering(op);
  // Logic is bitwise on 64-bit values. Callers pass only NOT, AND, OR or a comparison, so the
  // default is OR. NOT ignores its second argument.
  const auto logic = [&](std::int64_t a, std::int64_t b) {
    switch (op) {
      case OperatorCode::kNot:
        return Variant::LargeInt(~a);
      case OperatorCode::kAnd:
        return Variant::LargeInt(a & b);
      default:
        return Variant::LargeInt(a | b);
    }
  };
  const auto as_int64 = [&](std::int64_t a, std::int64_t b) {
    return ordering ? Variant(FromOrder(op, OrderOf(a, b))) : logic(a, b);
  };
  const auto as_double = [&](double a, double b) {
    // Bits can only be combined on integers, so the fraction is dropped first: 6.9 takes part as
    // 6.
    return ordering ? Variant(FromOrder(op, OrderOf(a, b)))
                    : logic(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
  };

  if (left.IsMarked() && right.IsMarked()) {
    return as_int64(MarkedValue(left), MarkedValue(right));
  }
  const bool marked_left = left.IsMarked();
  const Variant& plain = marked_left ? right : left;
  const std::int64_t marked = MarkedValue(marked_left ? left : right);
  // Restores the written order of the operands, which the split into marked and plain lost: a
  // plain 3 < a marked 5 must compare 3 with 5, not 5 with 3.
  const auto ordered = [&](std::int64_t plain_value) {
    return marked_left ? as_int64(marked, plain_value) : as_int64(plain_value, marked);
  };
  switch (plain.Type()) {
    case VarType::kString:
      return ordered(MarkedValue(plain));
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kSingle:
      return ordered(plain.ToInt32());
    case VarType::kDouble:
    case VarType::kDate:
      return marked_left ? as_double(static_cast<double>(marked), plain.ToDouble())
                         : as_double(plain.ToDouble(), static_cast<double>(marked));
    case VarType::kInt64:
      return ordered(plain.ToInt64());
    case VarType::kDecimal: {
      // Compared exactly on either side.
      if (!ordering) {
        return logic(marked, plain.ToInt64());
      }
      const auto order = base::Decimal(marked, 0) <=> plain.DecimalValue();
      // The order was taken as marked against plain, so it is reversed when the marked value is on
      // the right: for 4.5 < marked 5, 5 is the greater, which yields -1, and the comparison is
      // true.
      return Variant(
          FromOrder(op, marked_left ? (order < 0 ? -1 : order > 0) : (order > 0 ? -1 : order < 0)));
    }
    case VarType::kNull:
      if (!ordering) {
        return Variant::Null();
      }
      // NULL sorts below every marked value.
      return Variant(FromOrder(op, marked_left ? 1 : -1));
    default:
      return Variant();
  }
}

Variant CompareOrLogic(OperatorCode op, const Variant& left, const Variant& right) {
  if (left.IsMarked() || right.IsMarked()) {
    return MarkedCompareOrLogic(op, left, right);
  }
  switch (op) {
    case OperatorCode::kNot:
      return VarNot(left);
    case OperatorCode::kAnd:
      return VarAnd(left, right);
    case OperatorCode::kOr:
      return VarOr(left, right);
    case OperatorCode::kEqual:
      return Variant(VarEquals(left, right));
    case OperatorCode::kNotEqual:
      return Variant(!VarEquals(left, right));
    default: {
      // Only <, <=, >, >=, !< and !> get here, since equality has its own test above. An outcome
      // other than kLess or kGreater counts as 0.
      const VarOrder order = VarCompare(left, right);
      return Variant(FromOrder(op, order == VarOrder::kLess ? -1 : (order == VarOrder::kGreater ? 1 : 0)));
    }
  }
}

}  // namespace

// Appends the right operand's text to the left one's in place: the left operand is a value of the
// stack, never a variable's. False where the general road must run.
bool ConcatInPlace(Variant& left, const Variant& right) {
  std::string* text = left.MutableText();
  // These checks come before any append, so a false return leaves the left operand as it was. A
  // NULL on the right must take the general road, where it makes the whole result NULL.
  if (text == nullptr || right.IsNull() || right.IsArray()) {
    return false;
  }
  if (right.IsString()) {
    text->append(right.StringValue());
  } else if (const auto n = right.PlainInteger()) {
    text->append(std::to_string(*n));
  } else {
    text->append(right.ToString());
  }
  return true;
}

Variant ApplyOperator(OperatorCode op, const Variant& left, const Variant& right) {
  // The track declines what it cannot settle, so 2 * 3 ends here, while 50000 * 50000 goes on to
  // Multiply for its wider result.
  if (Variant result; IntegerTrack(op, left, right, result)) {
    return result;
  }
  return GeneralOperator(op, left, right);
}

Variant GeneralOperator(OperatorCode op, const Variant& left, const Variant& right) {
  switch (op) {
    case OperatorCode::kAdd:
      return Add(left, right);
    case OperatorCode::kSubtract:
      // Two plain integers are subtracted as they are: the negation of the smallest INTEGER would
      // widen the difference to BIGINT (-2147483648 - -2147483648 is 0, an INTEGER).
      if (left.PlainInteger() && right.PlainInteger()) {
        return VarSubtract(left, right);
      }
      return Add(left, Negate(right));
    case OperatorCode::kDivide:
      return VarDivide(left, right);
    case OperatorCode::kMultiply:
      return Multiply(left, right);
    case OperatorCode::kConcat:
      if (left.IsNull() || right.IsNull()) {
        return Variant::Null();
      }
      return Variant(left.ToString() + right.ToString());
    case OperatorCode::kNegate:
      return Negate(left);
    case OperatorCode::kPlus:
      return left;
    case OperatorCode::kNot:
      // The 0 stands in for the operand NOT lacks. Being a plain integer, it steers a marked value
      // into the integer branch, where marked 5 becomes ~5 = -6.
      return CompareOrLogic(op, left, Variant(std::int32_t{0}));
    case OperatorCode::kIsNull:
      return Variant(left.IsNull());
    case OperatorCode::kIsNotNull:
      return Variant(!left.IsNull());
    default:
      // The range runs over codes 40 to 48, and !< and !> (49 and 50) are named separately because
      // they lie past kOr. IN and NOT IN have no case here, so they end in the ByteCodeError.
      if ((op >= OperatorCode::kLess && op <= OperatorCode::kOr) || op == OperatorCode::kNotLess ||
          op == OperatorCode::kNotGreater) {
        return CompareOrLogic(op, left, right);
      }
      throw ByteCodeError("unknown operator " + std::to_string(static_cast<int>(op)));
  }
}

}  // namespace qvs
