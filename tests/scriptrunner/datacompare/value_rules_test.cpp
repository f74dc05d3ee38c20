// The rules a comparison stands on without a database: the order of keys, the sameness of values,
// the literals that carry them back, the order of the tables and the hash expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/error.h"
#include "scriptrunner/datacompare/cell_compare.h"
#include "scriptrunner/datacompare/comparer_options.h"
#include "scriptrunner/datacompare/job_order.h"
#include "scriptrunner/toolbox/sql_literals.h"

namespace qvs {
namespace {

using fb::Value;

// Keys sort by value, not by storage: 150 at scale -2 and 15 at scale -1 are both 1.5. The pair
// ending in 580 and 581 differs in its eighteenth digit, more than a double can hold, so comparing
// through floating point would call them equal. A null sorts before 0, and a date counts as its
// midnight.
TEST(KeyOrder, FollowsValuesWhateverTheirStorage) {
  struct Case {
    Value master;
    Value target;
    // Sign of master against target. "ё" gives 1 against "я" because its bytes D1 91 follow D1 8F,
    // whatever the alphabet says.
    int order;
  };
  const std::vector<Case> cases = {
      {Value(std::int16_t{5}), Value(std::int64_t{5}), 0},
      {Value(fb::Numeric{150, -2}), Value(fb::Numeric{15, -1}), 0},
      {Value(fb::Numeric{922337203685477580, -4}), Value(fb::Numeric{922337203685477581, -4}), -1},
      {Value(fb::Numeric{-9223372036854775807 - 1, -4}), Value(std::int64_t{-922337203685477}), -1},
      {Value(fb::Numeric{10001, -4}), Value(1), 1},
      {Value(2.5), Value(fb::Numeric{25, -1}), 0},
      {Value(), Value(0), -1},
      {Value(), Value(), 0},
      // Text by UTF-8 bytes, the shorter padded with blanks: a tab sorts before the padding.
      {Value("B"), Value("a"), -1},
      {Value("a"), Value("a  "), 0},
      {Value("a\t"), Value("a"), -1},
      {Value("ё"), Value("я"), 1},
      // OCTETS are padded with zero bytes.
      {Value(fb::Bytes{"A"}), Value(fb::Bytes{std::string("A\0", 2)}), 0},
      {Value(fb::Bytes{"A"}), Value(fb::Bytes{"A "}), -1},
      {Value(fb::Date{2024, 3, 5}), Value(fb::Timestamp{{2024, 3, 5}, {0, 0, 0, 1}}), -1},
      {Value(fb::Time{10, 0, 0, 1}), Value(fb::Time{10, 0, 0, 0}), 1},
      {Value(false), Value(true), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareKeyValues(c.master, c.target), c.order)
        << c.master.AsString() << " : " << c.target.AsString();
    // Swapping the sides must negate the result, which catches a rule applied to one operand only.
    EXPECT_EQ(CompareKeyValues(c.target, c.master), -c.order)
        << c.master.AsString() << " : " << c.target.AsString();
  }
  EXPECT_THROW(CompareKeyValues(Value(1), Value(fb::Date{2024, 1, 1})), fb::Error);
}

// Stricter than key order: "a" with and without trailing blanks is one key, but one value only
// when the text is fixed. A null differs from an empty string even then. Numerics still go by
// value, so 1.50 is the same as 1.5.
TEST(SameValue, IsExactExceptForThePaddingOfFixedText) {
  struct Case {
    Value master;
    Value target;
    bool fixed;
    bool same;
  };
  const std::vector<Case> cases = {
      {Value(), Value(""), false, false},
      {Value(""), Value(), true, false},
      {Value(), Value(), false, true},
      {Value("a"), Value("a "), false, false},
      {Value("a"), Value("a   "), true, true},
      {Value("Привіт"), Value("Привит"), false, false},
      {Value(fb::Numeric{150, -2}), Value(fb::Numeric{15, -1}), false, true},
      {Value(fb::Numeric{922337203685477580, -4}), Value(fb::Numeric{922337203685477581, -4}), false, false},
      {Value(0.1), Value(0.1000000000000001), false, false},
      {Value(fb::Timestamp{{2024, 1, 1}, {1, 2, 3, 1}}), Value(fb::Timestamp{{2024, 1, 1}, {1, 2, 3, 2}}),
       false, false},
      {Value(fb::Bytes{std::string("\x01\x02", 2)}), Value(fb::Bytes{std::string("\x01\x03", 2)}), false,
       false},
      {Value(true), Value(true), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameValue(c.master, c.target, c.fixed), c.same)
        << c.master.AsString() << " : " << c.target.AsString();
  }
}

TEST(SqlLiterals, ReadBackAsTheSameValue) {
  EXPECT_EQ(DateLiteralText({2024, 3, 5}), "5-MAR-2024");
  EXPECT_EQ(DateLiteralText({1, 12, 31}), "31-DEC-0001");
  EXPECT_EQ(TimeLiteralText({9, 5, 3, 0}), "09:05:03");
  EXPECT_EQ(TimeLiteralText({23, 59, 59, 1}), "23:59:59.0001");
  // The lowest 64-bit integer has no positive counterpart in its type, so a formatter that negates
  // it first would overflow.
  EXPECT_EQ(NumberLiteral(Value(fb::Numeric{-9223372036854775807 - 1, -4})), "-922337203685477.5808");
  EXPECT_EQ(NumberLiteral(Value(fb::Numeric{1200, -4})), "0.1200");
  EXPECT_EQ(NumberLiteral(Value(std::int64_t{-9223372036854775807 - 1})), "-9223372036854775808");
  // Firebird reads these exactly; the bits of the edge values are checked against the server in
  // the synchronisation tests.
  EXPECT_EQ(NumberLiteral(Value(0.1)), "1e-1");
  EXPECT_EQ(NumberLiteral(Value(1.0 / 3.0)), "3333333333333333e-16");
  // The shortest decimal digits of this value, 9758738803124023, are odd and above 2^53, so they
  // are not an exact double themselves. An integer below 2^53 times a power of two carries the
  // bits without decimal rounding.
  EXPECT_EQ(NumberLiteral(Value(-9.758738803124023e+05)), "-2095673200481193e0 * POWER(2e0, -31)");
  EXPECT_EQ(NumberLiteral(Value(1.5)), "15e-1");
  EXPECT_EQ(NumberLiteral(Value(218.0)), "218");
  // The exponent keeps the literal floating point; an integer zero would lose the sign.
  EXPECT_EQ(NumberLiteral(Value(-0.0)), "-0e0");
  EXPECT_EQ(NumberLiteral(Value(1e22)), "1e22");
  // This is 2^63 + 2048, the next double above 2^63, which equals (2^52 + 1) * 2^11.
  EXPECT_EQ(NumberLiteral(Value(9223372036854777856.0)), "4503599627370497e0 * POWER(2e0, 11)");
  EXPECT_EQ(NumberLiteral(Value(2.2250738585072014e-308)), "1e0 * POWER(2e0, -1022)");
  // Widened to double, this float would read 0.10000000149011612; the literal takes the shortest
  // digits that round back to the float.
  EXPECT_EQ(NumberLiteral(Value(0.1f)), "1e-1");
  EXPECT_EQ(NumberLiteral(Value(3.4028234663852886e+38f)), "16777215e0 * POWER(2e0, 104)");
  EXPECT_EQ(NumberLiteral(Value(false)), "FALSE");
  EXPECT_EQ(HexLiteral(std::string("\x00\xff\x1b", 3)), "x'00FF1B'");
  // Text is refused even when it looks like a number.
  EXPECT_THROW(NumberLiteral(Value("1")), fb::Error);
}

TEST(ReferenceOrder, PutsReferencedTablesFirstAndKeepsTheRest) {
  struct Case {
    std::vector<std::string> tables;
    // The first table of a pair refers to the second, so the second must come earlier. A reference
    // to itself or to a table not in the list has no effect, and a cycle still yields each table
    // once.
    std::vector<std::pair<std::string, std::string>> references;
    // Positions in the tables list, not names: {2, 0, 1} means C, A, B.
    std::vector<std::size_t> order;
  };
  const std::vector<Case> cases = {
      {{"A", "B", "C"}, {{"A", "C"}}, {2, 0, 1}},
      // A chain that one pass of moves would leave half ordered.
      {{"LINES", "ORDERS", "GOODS"}, {{"LINES", "ORDERS"}, {"ORDERS", "GOODS"}}, {2, 1, 0}},
      {{"A", "B"}, {{"A", "A"}}, {0, 1}},
      {{"A", "B", "C"}, {{"A", "B"}, {"B", "A"}}, {1, 0, 2}},
      {{"A", "B"}, {{"A", "OTHER"}}, {0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferenceOrder(c.tables, c.references), c.order) << c.tables.front();
  }
}

// A bare name becomes a call on the field, while a template has each %field_name% replaced in
// either case of letters. A blank setting falls back to hash. The one options object is changed
// between calls, so the expression must be built from the current setting.
TEST(HashExpression, FillsTheTemplate) {
  TxQVSDataComparerOptions options;
  EXPECT_EQ(options.HashExpression("PHOTO"), "hash(PHOTO)");
  options.HashFunction = "MD5";
  EXPECT_EQ(options.HashExpression("PHOTO"), "MD5(PHOTO)");
  options.HashFunction = "coalesce(crypt_hash(%field_name% using sha256), %Field_Name%)";
  EXPECT_EQ(options.HashExpression("X"), "coalesce(crypt_hash(X using sha256), X)");
  options.HashFunction = "   ";
  EXPECT_EQ(options.HashExpression("X"), "hash(X)");
}

}  // namespace
}  // namespace qvs
