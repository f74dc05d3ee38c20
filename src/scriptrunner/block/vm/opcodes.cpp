/*
 * Turns opcodes and operator codes into display text through two constexpr tables. OpcodeName and
 * OperatorText each hand their table to TextOf, which scans it row by row. The static_asserts
 * check the row order and the last row while compiling, so a misordered table stops the build.
 */
#include "scriptrunner/block/vm/opcodes.h"

#include <array>
#include <cstddef>

namespace qvs {
namespace {

template <typename Code>
struct Row {
  Code code;
  std::string_view text;
};

// Demands strictly rising codes, so a duplicate row fails as well as a misplaced one.
template <typename Code, std::size_t N>
constexpr bool InCodeOrder(const std::array<Row<Code>, N>& rows) {
  for (std::size_t i = 1; i < N; ++i) {
    if (rows[i - 1].code >= rows[i].code) {
      return false;
    }
  }
  return true;
}

// Looked up by code; the tables are short and sorted.
template <typename Code, std::size_t N>
constexpr std::string_view TextOf(const std::array<Row<Code>, N>& rows, Code code) {
  for (const Row<Code>& row : rows) {
    if (row.code == code) {
      return row.text;
    }
  }
  // A code without a row, such as opcode 2, gives an empty view rather than an error.
  return {};
}

using O = Opcode;
constexpr std::array<Row<Opcode>, 22> kOpcodes{{
    {O::kEnd, "END"},
    {O::kVar, "VAR"},
    {O::kFloat, "FLOAT"},
    {O::kString, "STRING"},
    {O::kNull, "NULL"},
    {O::kArrayItem, "ARRAY ITEM"},
    {O::kRowCount, "ROW_COUNT"},
    {O::kFalse, "FALSE"},
    {O::kTrue, "TRUE"},
    {O::kInteger, "INTEGER"},
    {O::kLargeInt, "BIGINT"},
    {O::kQualifiedVar, "FIELD"},
    {O::kDecimal, "DECIMAL"},
    {O::kOperator, "OPERATOR"},
    {O::kIntegerAdd, "INTEGER ADD"},
    {O::kIntegerSubtract, "INTEGER SUBTRACT"},
    {O::kIntegerMultiply, "INTEGER MULTIPLY"},
    {O::kIntegerCompare, "INTEGER COMPARE"},
    {O::kCall, "CALL"},
    {O::kIif, "IIF"},
    {O::kCoalesce, "COALESCE"},
    {O::kDecode, "DECODE"},
}};
// If a row is removed while the size stays 22, the array ends in a zero-filled row; its code 0
// after 104 fails this check.
static_assert(InCodeOrder(kOpcodes), "one row per opcode, in code order");
static_assert(kOpcodes.back().code == O::kDecode, "a new opcode needs its row");

using P = OperatorCode;
// Unary and binary operators can share a text, as kNegate and kSubtract do, so a text does not
// lead back to one code.
constexpr std::array<Row<OperatorCode>, 22> kOperators{{
    {P::kAdd, "+"},        {P::kSubtract, "-"},    {P::kDivide, "/"},        {P::kMultiply, "*"},
    {P::kConcat, "||"},    {P::kNegate, "-"},      {P::kPlus, "+"},          {P::kLess, "<"},
    {P::kLessEqual, "<="}, {P::kGreater, ">"},     {P::kGreaterEqual, ">="}, {P::kNotEqual, "<>"},
    {P::kEqual, "="},      {P::kNot, "NOT"},       {P::kAnd, "AND"},         {P::kOr, "OR"},
    {P::kNotLess, "!<"},   {P::kNotGreater, "!>"}, {P::kIsNull, "IS NULL"},  {P::kIsNotNull, "IS NOT NULL"},
    {P::kIn, "IN"},        {P::kNotIn, "NOT IN"},
}};
static_assert(InCodeOrder(kOperators), "one row per operator, in code order");
static_assert(kOperators.back().code == P::kNotIn, "a new operator needs its row");

}  // namespace

std::string_view OpcodeName(Opcode code) {
  return TextOf(kOpcodes, code);
}

std::string_view OperatorText(OperatorCode op) {
  return TextOf(kOperators, op);
}

}  // namespace qvs
