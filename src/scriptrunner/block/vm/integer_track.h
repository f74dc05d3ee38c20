#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "scriptrunner/block/vm/opcodes.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// Inline: the machine runs the integer track on every integer operator.

inline bool IsOrdering(OperatorCode op) {
  return op == OperatorCode::kLess || op == OperatorCode::kLessEqual || op == OperatorCode::kGreater ||
         op == OperatorCode::kGreaterEqual || op == OperatorCode::kNotLess ||
         op == OperatorCode::kNotGreater || op == OperatorCode::kEqual || op == OperatorCode::kNotEqual;
}

// The result of a comparison operator from the order of its operands (-1, 0, 1).
[[gnu::always_inline]] inline bool FromOrder(OperatorCode op, int order) {
  switch (op) {
    case OperatorCode::kLess:
      return order < 0;
    case OperatorCode::kLessEqual:
    case OperatorCode::kNotGreater:
      return order <= 0;
    case OperatorCode::kGreater:
      return order > 0;
    case OperatorCode::kGreaterEqual:
    case OperatorCode::kNotLess:
      return order >= 0;
    case OperatorCode::kEqual:
      return order == 0;
    default:  // OperatorCode::kNotEqual
      return order != 0;
  }
}

template <typename T>
inline int OrderOf(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

inline bool FitsInt32(std::int64_t n) {
  return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// The integer track of the integer form `kForm` (for kIntegerCompare, of the comparison `op`):
// + - * and the comparisons of two plain integers without the general conversions, into `out`
// (which may be `left` itself). False, and `out` untouched, where the general road must compute:
// a value of another kind, NULL or marked, an overflow, a product of two INTEGERs beyond 32 bits.
// What it does compute is GeneralOperator's value (verification checks it).
template <Opcode kForm>
[[gnu::always_inline]] inline bool IntegerTrackOf(OperatorCode op, const Variant& left, const Variant& right,
                                                  Variant& out) {
  static_assert(IsIntegerForm(kForm));
  // Two INTEGERs, the loops' counters: no 64-bit overflow is possible.
  if (const std::optional<std::int32_t> a = left.PlainInt32(), b = right.PlainInt32(); a && b) {
    const std::int64_t x = *a;
    const std::int64_t y = *b;
    if constexpr (kForm == Opcode::kIntegerCompare) {
      out.SetBoolean(FromOrder(op, OrderOf(x, y)));
      return true;
    } else {
      const std::int64_t n = kForm == Opcode::kIntegerAdd        ? x + y
                             : kForm == Opcode::kIntegerSubtract ? x - y
                                                                 : x * y;
      if (FitsInt32(n)) {
        out.SetInt32(static_cast<std::int32_t>(n));
        return true;
      }
      if constexpr (kForm == Opcode::kIntegerMultiply) {
        return false;  // a product of two INTEGERs beyond 32 bits becomes a large integer
      }
      out.SetInt64(n);
      return true;
    }
  }
  const std::optional<std::int64_t> a = left.PlainInteger();
  const std::optional<std::int64_t> b = right.PlainInteger();
  if (!a || !b) {
    return false;
  }
  if constexpr (kForm == Opcode::kIntegerCompare) {
    out.SetBoolean(FromOrder(op, OrderOf(*a, *b)));
    return true;
  } else {
    // 32 bits unless an operand was a BIGINT or the result needs more.
    const bool wide = left.Type() == VarType::kInt64 || right.Type() == VarType::kInt64;
    std::int64_t n = 0;
    if constexpr (kForm == Opcode::kIntegerAdd) {
      if (__builtin_add_overflow(*a, *b, &n)) {
        return false;
      }
    } else if constexpr (kForm == Opcode::kIntegerSubtract) {
      if (__builtin_sub_overflow(*a, *b, &n)) {
        return false;
      }
    } else if (__builtin_mul_overflow(*a, *b, &n) ||
               (left.Type() == VarType::kInteger && right.Type() == VarType::kInteger && !FitsInt32(n))) {
      return false;
    }
    if (!wide && FitsInt32(n)) {
      out.SetInt32(static_cast<std::int32_t>(n));
    } else {
      out.SetInt64(n);
    }
    return true;
  }
}

// The same for an operator known only when it runs; false for one without an integer track.
inline bool IntegerTrack(OperatorCode op, const Variant& left, const Variant& right, Variant& out) {
  switch (op) {
    case OperatorCode::kAdd:
      return IntegerTrackOf<Opcode::kIntegerAdd>(op, left, right, out);
    case OperatorCode::kSubtract:
      return IntegerTrackOf<Opcode::kIntegerSubtract>(op, left, right, out);
    case OperatorCode::kMultiply:
      return IntegerTrackOf<Opcode::kIntegerMultiply>(op, left, right, out);
    default:
      return IsOrdering(op) && IntegerTrackOf<Opcode::kIntegerCompare>(op, left, right, out);
  }
}

}  // namespace qvs
