/*
 * Evaluates block expressions that use the number, comparison, random and array built-ins, and
 * compares each result with a text naming its kind and value, such as "int 7" or "error: Division
 * by zero". Most checks are rows given to ExpectRows: an expression, the expected text and, where
 * a variable must exist first, the statements that set it up. The random test also calls EvalBlock
 * directly, because it has to gather many draws before it can judge them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "builtin_eval.h"

namespace qvs {
namespace {

// Division cuts toward zero and the remainder takes the dividend's sign: -7 gives -3 and -1, and
// -3 * 2 - 1 is -7 again. The edge is the smallest value divided by -1: -2147483648 widens to "big
// 2147483648", but the smallest 64-bit value has no positive counterpart and must raise an error.
// Its remainder is still 0, a case C++ leaves undefined for the plain % operator.
TEST(NumberBuiltins, ArithmeticInSixtyFourBits) {
  // The bit functions work on integers bit by bit (6 is 110 and 3 is 011, so xor is 101 or 5) but
  // on booleans as logic, so the result's kind follows the arguments. Powers with no real result
  // give null, not an error.
  ExpectRows({
      {"qvsc_div(qvsc_Cast('10000000000', __typeInt64), 3)", "big 3333333333"},
      {"qvsc_div(qvsc_Cast('-2147483648', __typeInteger), -1)", "big 2147483648"},
      {"qvsc_div(-7, 2)", "int -3"},
      {"qvsc_mod(-7, 2)", "int -1"},
      {"qvsc_mod(qvsc_Cast('-9223372036854775808', __typeInt64), -1)", "int 0"},
      {"qvsc_div(7, 0)", "error: Division by zero"},
      {"qvsc_div(qvsc_Cast('-9223372036854775808', __typeInt64), -1)", "error: Integer overflow"},
      {"qvsc_div('x', 2)", "error: Could not convert variant of type (String) into type (Integer)"},
      {"qvsc_Power(2, 10)", "float 1024"},
      {"qvsc_Power(-8, 0.5)", "null"},
      {"qvsc_Power(0, -1)", "null"},
      {"qvsc_Power(NULL, 2)", "null"},
      {"qvsc_not(5)", "int -6"},
      {"qvsc_not(TRUE)", "bool false"},
      {"qvsc_and(6, 3)", "int 2"},
      {"qvsc_or(6, 3)", "int 7"},
      {"qvsc_xor(6, 3)", "int 5"},
      {"qvsc_xor(TRUE, TRUE)", "bool false"},
      {"qvsc_and(NULL, 1)", "null"},
  });
}

TEST(NumberBuiltins, ComparisonOfValues) {
  // The result is the sign of the comparison. A number and a numeric text compare by value, two
  // NULLs count as equal, and null means the two cannot be compared.
  ExpectRows({
      {"qvsc_CmpVals(1, 2)", "int -1"},
      {"qvsc_CmpVals('b', 'a')", "int 1"},
      {"qvsc_CmpVals(2, '2')", "int 0"},
      {"qvsc_CmpVals(NULL, NULL)", "int 0"},
      {"qvsc_CmpVals(1, 'x')", "null"},
  });
}

TEST(NumberBuiltins, RandomValuesStayInTheirRanges) {
  // Sets drop repeated draws, so one equality check proves both that no draw left the range and
  // that each value in it came up. With even draws, 400 rounds miss some face of the die with a
  // chance of about 1 in 10^31.
  std::set<std::string> dice;
  std::set<std::string> signed_range;
  for (int i = 0; i < 400; ++i) {
    dice.insert(EvalBlock("qvsc_Random2(1, 6)"));
    signed_range.insert(EvalBlock("qvsc_Random2(-2, 2)"));
  }
  EXPECT_EQ(dice, (std::set<std::string>{"int 1", "int 2", "int 3", "int 4", "int 5", "int 6"}));
  // Both bounds are reachable also when the range spans zero.
  EXPECT_EQ(signed_range, (std::set<std::string>{"int -2", "int -1", "int 0", "int 1", "int 2"}));
  // The two calls in each condition are separate draws, so both bounds are tested on different
  // values. The later rows narrow the range to one outcome, which makes a random function's result
  // exact: codes 66 to 66 at length 3 can only give 'BBB'.
  ExpectRows({
      {"qvsc_IIF(qvsc_Random(0) >= 0 AND qvsc_Random(0) < 1, 'ok', 'out')", "'ok'"},
      {"qvsc_IIF(qvsc_Random(3) >= 0 AND qvsc_Random(3) <= 2, 'ok', 'out')", "'ok'"},
      {"qvsc_RandomChar(65, 65)", "'A'"},
      {"qvsc_RandomString(3, 3, 66, 66)", "'BBB'"},
      {"qvsc_Length(qvsc_RandomString(0, 0, 65, 90))", "int 0"},
      {"qvsc_RandomVal(7)", "int 7"},
  });
}

TEST(NumberBuiltins, ArraysAndRecords) {
  const std::string abc = "A = qvsc_Array(1, 2, 3);";
  const std::string items = "qvsc_Concat(A[0], ',', A[1], ',', A[2])";
  // CmpRecords gives the index of the first differing element, or -1 when there is none: 1,2,3
  // against 1,5,3 gives 1. CmpRecords2 gives an order instead, decided at the first difference:
  // against 1,5,0 it is -1 because 2 < 5, and the last elements no longer count. A length that is
  // negative or not a number leaves the array at its three elements.
  ExpectRows({
      {"qvsc_Array('a', 'b', 'c')", "['a', 'b', 'c']"},
      {"A[0]", "'a'", "A = qvsc_Array('a', 'b', 'c');"},
      {"qvsc_High(A)", "int 2", abc},
      {"qvsc_High(5)", "int 0"},
      {"qvsc_High(A)", "int 0", "A = 5;"},
      {"qvsc_SetLength(A, 5)", "int 5", abc},
      {"qvsc_High(A)", "int 4", abc + "qvsc_SetLength(A, 5);"},
      {"qvsc_SetLength(A, -1)", "int 3", abc},
      {"qvsc_SetLength(A, 'x')", "int 3", abc},
      {"qvsc_SetLength(7, 2)", "int 0"},
      {items, "'3,1,2'", abc + "qvsc_ShiftRecord(A, 1);"},
      {items, "'2,3,1'", abc + "qvsc_ShiftRecord(A, -1);"},
      {"qvsc_ShiftRecord(9, 1)", "int 0"},
      {"qvsc_IndexOfValue(A, 2)", "int 1", abc},
      {"qvsc_IndexOfValue(A, 9)", "null", abc},
      {"qvsc_IndexOfValue(3, 3)", "null"},
      {"qvsc_CmpRecords(A, B)", "int -1", abc + "B = qvsc_Array(1, 2, 3);"},
      {"qvsc_CmpRecords(A, B)", "int 1", abc + "B = qvsc_Array(1, 5, 3);"},
      {"qvsc_CmpRecords(A, B)", "int 0", abc + "B = qvsc_Array('x', 2, 3);"},
      {"qvsc_CmpRecords(A, B)", "null", abc + "B = qvsc_Array(1, 2);"},
      {"qvsc_CmpRecords2(A, B)", "int 0", abc + "B = qvsc_Array(1, 2, 3);"},
      {"qvsc_CmpRecords2(A, B)", "int -1", abc + "B = qvsc_Array(1, 5, 0);"},
      {"qvsc_CmpRecords2(A, B)", "int 1", abc + "B = qvsc_Array(1, 1, 9);"},
      {"qvsc_CmpRecords2(A, B)", "null", abc + "B = qvsc_Array('x', 2, 3);"},
      {"qvsc_CmpRecords2(A, 5)", "null", abc},
  });
}

}  // namespace
}  // namespace qvs
