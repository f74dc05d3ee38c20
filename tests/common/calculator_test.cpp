/*
 * Pins the calculator's arithmetic, error texts and variable substitution with tables of
 * expressions and expected outcomes. CreateCalculator turns a string into a calculator, and
 * Calculate then returns a double or throws. An unknown symbol already makes creation throw ECalc,
 * while a token that is not a number surfaces from Calculate as base::ConvertError.
 * CalcErrorForUser turns both kinds into the words shown to users.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/numbers/string_convert.h"
#include "common/core/text/calculator.h"

namespace common {
namespace {

TEST(Calculator, Results) {
  struct Case {
    const char* expression;
    double result;
  };
  // Powers group from the left: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512. The operands of mod are
  // rounded first, halves to even: 7,5 becomes 8 and 8 mod 2 is 0, while 6,5 becomes 6 and 6 mod 4
  // is 2. Blanks vanish even inside a number, so "1 2+1" is 12+1.
  const Case cases[] = {
      {"5+3", 8},         {"1-2*3+4", -1},    {"2^3^2", 64},      {"-3*2", -6},     {"(-3)*2", -6},
      {"+4", 4},          {"1,5*2", 3},       {"(12,5-2)*4", 42}, {"(7)mod(3)", 1}, {"(7,5)mod(2)", 0},
      {"(6,5)mod(4)", 2}, {"(-7)mod(3)", -1}, {"1 2+1", 13},      {"10/4", 2.5},    {"2*(3+(4-1))", 12},
      {"1E3+1", 1001},    {"\t8\r\n/2 ", 4},  {"2^0,5*2^0,5", 2}, {"8-2-1", 5},     {"((2))", 2},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CreateCalculator(c.expression)->Calculate(), c.result) << c.expression;
  }
}

// The calculator's own texts, and the words the programs show their users for each.
TEST(Calculator, Errors) {
  struct Case {
    const char* expression;
    const char* message;
    const char* for_user;
  };
  // In "(5)mod(0,4)" the divisor rounds to 0, hence a division by zero.
  const Case cases[] = {
      {"2*-3", "Invalid expression", "вираз записано з помилкою"},
      {"(1+2", "Invalid expression", "вираз записано з помилкою"},
      {"1+2)", "Closing parenthesis not found", "не вистачає дужки"},
      {"", "Invalid expression", "вираз записано з помилкою"},
      {"+", "Invalid expression", "вираз записано з помилкою"},
      {"1 2 (3)", "Invalid expression", "вираз записано з помилкою"},
      {"()", "Invalid expression", "вираз записано з помилкою"},
      {"1/0", "Division by zero", "ділення на нуль"},
      {"1/(2-2)", "Division by zero", "ділення на нуль"},
      {"(5)mod(0,4)", "Division by zero", "ділення на нуль"},
      {"10^400", "Floating point overflow", "число завелике"},
      {"(0-8)^(0,5)", "Invalid floating point operation", "результат не є числом"},
      {"(1E300)mod(7)", "Integer overflow", "число завелике"},
  };
  for (const Case& c : cases) {
    try {
      CreateCalculator(c.expression)->Calculate();
      // Without this line a row that throws nothing would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.expression;
    } catch (const ECalc& e) {
      EXPECT_STREQ(e.what(), c.message) << c.expression;
      EXPECT_EQ(CalcErrorForUser(e), c.for_user) << c.expression;
    }
  }
  try {
    CreateCalculator("2*x")->Calculate();
    ADD_FAILURE() << "no error for 2*x";
  } catch (const base::ConvertError& e) {
    EXPECT_EQ(CalcErrorForUser(e), "вираз містить щось, що не є числом");
  }
}

TEST(Calculator, TokenizingErrors) {
  struct Case {
    const char* expression;
    const char* message;
  };
  const Case cases[] = {
      {"1.5*2", "Invalid symbol in expression: ."},
      {"2+ж", "Invalid symbol in expression: ж"},
      {"3%2", "Invalid symbol in expression: %"},
  };
  for (const Case& c : cases) {
    try {
      CreateCalculator(c.expression);
      ADD_FAILURE() << "no error for " << c.expression;
    } catch (const ECalc& e) {
      EXPECT_STREQ(e.what(), c.message);
      // The fixed text before the symbol is 30 bytes long, so message + 30 points at the symbol
      // itself, also when it takes two bytes in UTF-8.
      EXPECT_EQ(CalcErrorForUser(e), std::string("недопустимий символ «") + (c.message + 30) + "»");
    }
  }
}

TEST(Calculator, TokensThatAreNoNumbersFailToConvert) {
  for (const char* expression : {"7 mod 3", "x+1", "1e+5", "1,2,3", ",", "1e"}) {
    EXPECT_THROW(CreateCalculator(expression)->Calculate(), base::ConvertError) << expression;
  }
}

TEST(Calculator, Variables) {
  auto calculator = CreateCalculator("Price*QTY+price");
  calculator->SetVariable("PRICE", 2.5);
  calculator->SetVariable("qty", -4);
  // Names match in any letter case, and one call replaces one occurrence.
  EXPECT_THROW(calculator->Calculate(), base::ConvertError);  // only the first "price" was replaced
  calculator->SetVariable("Price", 1);
  // 2.5 * -4 + 1 = -9.
  EXPECT_DOUBLE_EQ(calculator->Calculate(), -9);
  EXPECT_DOUBLE_EQ(calculator->Calculate(), -9);  // repeatable
  try {
    // Both occurrences are used up by now, so a third call finds nothing to replace.
    calculator->SetVariable("Price", 1);
    ADD_FAILURE();
  } catch (const ECalc& e) {
    EXPECT_STREQ(e.what(), "Variable \"Price\" not found.");
  }
  // Unlike SetVariable, this must not throw for an absent name.
  calculator->TrySetVariable("missing", 1);
  auto exact = CreateCalculator("a*3");
  exact->SetVariable("a", 0.1);
  EXPECT_DOUBLE_EQ(exact->Calculate(), 0.1 * 3);
}

TEST(Calculator, LocaleSeparator) {
  EXPECT_DOUBLE_EQ(TCalculator::CreateLocale("1.5*2", base::InvariantFormatSettings())->Calculate(), 3);
  EXPECT_THROW(TCalculator::CreateLocale("1,5*2", base::InvariantFormatSettings()), ECalc);
  EXPECT_DOUBLE_EQ(TCalculator::CreateLocale("1,5*2")->Calculate(), 3);
  EXPECT_DOUBLE_EQ(TCalculator::Create("1,5*2")->Calculate(), 3);
}

}  // namespace
}  // namespace common
