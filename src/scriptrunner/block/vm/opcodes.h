#pragma once

#include <cstdint>
#include <string_view>

namespace qvs {

// Byte code is postfix: operands first, then what uses them. Operands after an opcode, by kind:
// ref = 4-byte reference (a variable or a built-in, 0 for none), i32/i64/f64 = numbers in host
// order, str = 4-byte length and the bytes, pos = 4-byte stream position.
enum class Opcode : std::uint8_t {
  kEnd = 0,     // closes an argument of a lazy form, an array index list or an IN list
  kVar = 1,     // ref: pushes the variable's value (NULL for none, a column in SQL)
  kFloat = 3,   // f64
  kString = 4,  // str
  kNull = 5,
  kArrayItem = 6,  // ref, index expressions, kEnd: pushes (or, as a target, names) an element
  kRowCount = 8,   // rows affected by the last statement
  kFalse = 9,
  kTrue = 10,
  kInteger = 11,       // i32
  kLargeInt = 12,      // i64
  kQualifiedVar = 13,  // ref: as kVar, for record columns (cursor.field)
  kDecimal = 14,       // i64 mantissa, 1-byte scale: an exact literal such as 0.10
  kOperator = 22,      // operator code; kIn and kNotIn add the pos after their list
  // The integer forms of + - * and the comparisons, written where both operands are declared
  // integers: the operator's integer track, guarded, with kOperator's road for any other value.
  kIntegerAdd = 23,
  kIntegerSubtract = 24,
  kIntegerMultiply = 25,
  kIntegerCompare = 26,  // operator code of the comparison
  kCall = 100,           // ref; i32 argument count for variable counts; DECODE adds a pos per argument
  kIif = 102,            // pos of the closing kCall; then the arguments, each ending with kEnd
  kCoalesce = 103,       // as kIif
  kDecode = 104,         // as kIif
};

enum class OperatorCode : std::uint8_t {
  kAdd = 20,
  kSubtract = 21,
  kDivide = 22,
  kMultiply = 23,
  kConcat = 24,
  kNegate = 25,
  kPlus = 26,
  kLess = 40,
  kLessEqual = 41,
  kGreater = 42,
  kGreaterEqual = 43,
  kNotEqual = 44,
  kEqual = 45,
  kNot = 46,
  kAnd = 47,
  kOr = 48,
  kNotLess = 49,
  kNotGreater = 50,
  kIsNull = 51,
  kIsNotNull = 52,
  kIn = 53,
  kNotIn = 54,
};

// The operators that have an integer form.
constexpr bool HasIntegerTrack(OperatorCode op) {
  switch (op) {
    case OperatorCode::kAdd:
    case OperatorCode::kSubtract:
    case OperatorCode::kMultiply:
    case OperatorCode::kLess:
    case OperatorCode::kLessEqual:
    case OperatorCode::kGreater:
    case OperatorCode::kGreaterEqual:
    case OperatorCode::kNotEqual:
    case OperatorCode::kEqual:
    case OperatorCode::kNotLess:
    case OperatorCode::kNotGreater:
      return true;
    default:
      return false;
  }
}

// The integer form of an operator that has one (HasIntegerTrack).
constexpr Opcode IntegerFormOf(OperatorCode op) {
  switch (op) {
    case OperatorCode::kAdd:
      return Opcode::kIntegerAdd;
    case OperatorCode::kSubtract:
      return Opcode::kIntegerSubtract;
    case OperatorCode::kMultiply:
      return Opcode::kIntegerMultiply;
    default:
      return Opcode::kIntegerCompare;
  }
}

// The opcodes that push a literal.
constexpr bool IsLiteral(Opcode code) {
  return (code >= Opcode::kFloat && code <= Opcode::kNull) || code == Opcode::kFalse ||
         code == Opcode::kTrue || code == Opcode::kInteger || code == Opcode::kLargeInt ||
         code == Opcode::kDecimal;
}

constexpr bool IsIntegerForm(Opcode code) {
  return code >= Opcode::kIntegerAdd && code <= Opcode::kIntegerCompare;
}

// The opcode's name as byte code listings and errors show it; empty for a code that is no opcode.
std::string_view OpcodeName(Opcode code);
// The operator as the block language writes it; empty for a code that is no operator.
std::string_view OperatorText(OperatorCode op);

}  // namespace qvs
