/*
 * Checks the value type that block code computes with: copying and assigning, conversion to C++
 * types, operators and ordering. The three short helpers at the top build operands, and most tests
 * walk a table in which each row states its own expectation. Table results are compared with
 * Variant's own equality, so the first two tests, which pin down copying, assignment and the mark,
 * support what the later ones conclude. Failures are expected as VariantError.
 */
#include "scriptrunner/block/vm/variant.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using qvs::Variant;
using qvs::VarType;

Variant I(std::int32_t n) {
  return Variant(n);
}
Variant D(double d) {
  return Variant(d);
}
// The value is the mantissa divided by ten to the power of the scale, so Dec(1234, 2) is 12.34.
// The scale is part of what is tested: Dec(3000, 3) is 3.000 with three decimals.
Variant Dec(std::int64_t mantissa, int scale) {
  return Variant(base::Decimal(mantissa, scale));
}

TEST(Variant, MarkTravelsWithCopiesAndCountsInEquality) {
  // The magnitude is 2^53 + 1, which a double cannot hold. A detour through floating point would
  // end in 992 and fail the checks below.
  const Variant marked = Variant::LargeInt(-9007199254740993);
  const Variant copy = marked;
  EXPECT_TRUE(copy.IsMarked());
  EXPECT_EQ(copy.StringValue(), "-9007199254740993");
  EXPECT_EQ(qvs::MarkedValue(copy), -9007199254740993);
  // The digits are the same and only the mark differs, so equality has to look at the mark as well
  // as the text.
  EXPECT_NE(copy, Variant("-9007199254740993"));
}

// Every kind replaces every other kind by copy and by move, and a value takes an element of its
// own array (which the assignment frees on the way).
TEST(Variant, AssignmentsBetweenKindsKeepValueAndMark) {
  // One value per kind, plus a marked one. The long text and the array own memory, so replacing
  // them or replacing others with them exercises the release of the old contents. The 13 entries
  // give 169 pairs, including each kind assigned over itself.
  const std::vector<Variant> values = {Variant(),
                                       Variant::Null(),
                                       Variant(true),
                                       Variant(std::int16_t{7}),
                                       I(-3),
                                       Variant(std::int64_t{1} << 40),
                                       Variant(1.5f),
                                       D(2.25),
                                       Dec(1234, 2),
                                       Variant::Date(45000.5),
                                       Variant("text long enough to leave the small buffer"),
                                       Variant::LargeInt(-9007199254740993),
                                       Variant(qvs::VariantArray{1, {I(1), Variant("two")}})};
  for (const Variant& from : values) {
    for (const Variant& to : values) {
      // The target starts out holding `to`, so the next line is an assignment over live contents
      // and not a construction.
      Variant copied = to;
      copied = from;
      EXPECT_EQ(copied, from);
      Variant moved = to;
      // The move takes from a separate copy, because `from` is still needed for the comparison
      // after it.
      Variant source = from;
      moved = std::move(source);
      EXPECT_EQ(moved, from);
      EXPECT_EQ(moved.IsMarked(), from.IsMarked());
    }
  }
  // The assignment's source lives inside the array that its target owns. The element must be
  // secured before the array is released, otherwise the text would be read from freed memory; it
  // is long so that it really sits on the heap.
  Variant array(qvs::VariantArray{0, {Variant("first element, long enough to allocate"), I(2)}});
  array = array.ArrayValue().elements[0];
  EXPECT_EQ(array, Variant("first element, long enough to allocate"));
}

TEST(Variant, Conversions) {
  EXPECT_EQ(Variant(2.5).ToInt32(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).ToInt32(), 4);
  EXPECT_EQ(Variant(" 42").ToInt32(), 42);
  EXPECT_EQ(Variant("1.5").ToDouble(), 1.5);
  // True counts as -1 in numbers, not 1. The comparison test depends on the difference: False
  // still sorts before True there.
  EXPECT_EQ(Variant(true).ToInt32(), -1);
  EXPECT_TRUE(Variant("TRUE").ToBoolean());
  EXPECT_FALSE(Variant("0").ToBoolean());
  EXPECT_EQ(Dec(12345, 4).ToDouble(), 1.2345);
  // The same 2.5 gives 2 as a double and 3 as a decimal, so the kind of the operand decides the
  // rounding.
  EXPECT_EQ(Dec(25, 1).ToInt64(), 3);  // decimals round half away from zero, as the server's
  EXPECT_EQ(Dec(-35, 1).ToInt64(), -4);
  // Empty converts to 0, while Null is refused by the numeric and Boolean conversions below and
  // only its text form is accepted.
  EXPECT_EQ(Variant().ToInt32(), 0);
  EXPECT_EQ(Variant::Null().ToString(), "");
  EXPECT_EQ(Variant(false).ToString(), "False");
  EXPECT_EQ(Variant(0.1).ToString(), "0.1");
  EXPECT_EQ(Variant(1e15).ToString(), "1E15");
  EXPECT_EQ(Variant(1.5e-7).ToString(), "1.5E-7");
  EXPECT_EQ(Dec(-125, 2).ToString(), "-1.25");
  EXPECT_EQ(Dec(-12500, 4).ToString(), "-1.2500");  // every decimal of the scale
  // The whole part counts days and the fraction is the time of day: 45000 is 15 March 2023 and .5
  // is noon.
  EXPECT_EQ(Variant::Date(45000.5).ToString(), "15.03.2023 12:00:00");
  EXPECT_EQ(Variant("15.03.2023").ToDateTime(), 45000.0);

  // Text that is no number, Null, and two numbers outside the 32-bit range, one a double and one
  // given as text. None may be clipped to the nearest limit.
  const Variant cannot[] = {Variant("abc"), Variant::Null(), Variant(1e30), Variant("99999999999")};
  for (const Variant& v : cannot) {
    EXPECT_THROW(v.ToInt32(), qvs::VariantError) << v.ToString();
  }
  EXPECT_THROW(Variant::Null().ToBoolean(), qvs::VariantError);
  // EXPECT_THROW cannot look at the message, hence the catch. The text names both the source and
  // the target kind, and scripts see the same wording when a cast fails.
  try {
    (void)Variant("x").ToDouble();
  } catch (const qvs::VariantError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
  }
}

TEST(Variant, Arithmetic) {
  constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* what;
    Variant result;
    Variant expected;
  };
  // The operators run while the table is being built, so an unexpected exception ends the test
  // before the loop starts. Scales can be followed by hand: 1.5 * 2.00 multiplies 15 by 200 and
  // adds the scales 1 and 2, giving 3000 at scale 3, and 0.0001 + 1 becomes 10001 at scale 4.
  const Case cases[] = {
      {"int + int", qvs::VarAdd(I(2), I(3)), I(5)},
      {"int overflow widens", qvs::VarAdd(I(kMax32), I(1)), Variant(std::int64_t{2147483648})},
      {"int + double", qvs::VarAdd(I(1), D(0.5)), D(1.5)},
      {"text + text joins", qvs::VarAdd(Variant("a"), Variant("b")), Variant("ab")},
      {"text + number adds", qvs::VarAdd(Variant("1.5"), I(1)), D(2.5)},
      {"null + int", qvs::VarAdd(Variant::Null(), I(1)), Variant::Null()},
      {"empty + int", qvs::VarAdd(Variant(), I(1)), I(1)},
      {"decimal + int is exact", qvs::VarAdd(Dec(1, 4), I(1)), Dec(10001, 4)},
      {"decimal * decimal adds the scales", qvs::VarMultiply(Dec(15, 1), Dec(200, 2)), Dec(3000, 3)},
      {"decimal + double is a double", qvs::VarAdd(Dec(1, 1), D(0.5)), D(0.6)},
      {"date + int stays a date", qvs::VarAdd(Variant::Date(100.25), I(1)), Variant::Date(101.25)},
      {"date - date is days", qvs::VarSubtract(Variant::Date(101), Variant::Date(100)), D(1)},
      {"division is real", qvs::VarDivide(I(7), I(2)), D(3.5)},
      {"not on Boolean", qvs::VarNot(Variant(true)), Variant(false)},
      {"not on integer is bitwise", qvs::VarNot(I(1)), I(-2)},
      {"and on integers", qvs::VarAnd(I(6), I(3)), I(2)},
      {"or on Booleans", qvs::VarOr(Variant(false), Variant(true)), Variant(true)},
      {"and with null", qvs::VarAnd(Variant::Null(), Variant(true)), Variant::Null()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
  }
  EXPECT_THROW(qvs::VarAdd(Variant("abc"), I(1)), qvs::VariantError);
  EXPECT_THROW(qvs::VarDivide(I(1), I(0)), qvs::VariantError);
  // Results past 64 bits raise instead of wrapping or going floating.
  EXPECT_THROW(qvs::VarMultiply(Variant(std::numeric_limits<std::int64_t>::max()), I(2)), qvs::VariantError);
  // At scale 4 the integer operand would have to be multiplied by 10000, which no longer fits in
  // 64 bits.
  EXPECT_THROW(qvs::VarAdd(Dec(1, 4), Variant(std::numeric_limits<std::int64_t>::max())), qvs::VariantError);
  // Here the decimal's mantissa is already at the limit, and adding 1 means adding 10000 to it.
  EXPECT_THROW(qvs::VarAdd(Dec(std::numeric_limits<std::int64_t>::max(), 4), I(1)), qvs::VariantError);
  EXPECT_THROW(qvs::VarAdd(Variant(qvs::VariantArray{0, {I(1)}}), I(1)), qvs::VariantError);
}

TEST(Variant, Comparison) {
  using qvs::VarOrder;
  struct Case {
    Variant left;
    Variant right;
    VarOrder order;
  };
  // Text against a number compares as numbers, so "10" is above 9, but two texts compare by
  // character and "10" falls below "9". The long decimals and the 2^53 + 1 pair differ only in the
  // last digit; compared as doubles they would come out equal.
  const Case cases[] = {
      {I(1), D(1.0), VarOrder::kEqual},
      {Variant("10"), I(9), VarOrder::kGreater},
      {Variant("10"), Variant("9"), VarOrder::kLess},  // text against text
      {Variant::Null(), Variant::Null(), VarOrder::kEqual},
      {Variant::Null(), I(-5), VarOrder::kLess},
      {Variant(false), Variant(true), VarOrder::kLess},
      {Dec(10000, 4), I(1), VarOrder::kEqual},
      {Dec(999999999999999999, 2), Dec(999999999999999998, 2), VarOrder::kGreater},
      {Variant(std::int64_t{9007199254740993}), Variant(std::int64_t{9007199254740992}), VarOrder::kGreater},
      {Variant::Date(2), D(1.5), VarOrder::kGreater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvs::VarCompare(c.left, c.right), c.order) << c.left.ToString() << " vs " << c.right.ToString();
  }
  EXPECT_THROW(qvs::VarCompare(Variant("abc"), I(1)), qvs::VariantError);
}

}  // namespace
