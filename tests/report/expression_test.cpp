/*
 * Checks the expression language of report templates: texts are parsed by ParseExpression or
 * ParseText, examined by CheckFunctions and computed by Evaluate. Eval runs parsing and evaluation
 * in one go and takes fields and variables from TestScope, which stands in for the data of a real
 * report. Bad input has to end in a ReportError, and where a message is compared, a fragment of it
 * is enough.
 */
#include <gtest/gtest.h>

#include <map>

#include "report/evaluator.h"
#include "report/expression.h"
#include "report/function_registry.h"

namespace report {
namespace {

// Fields of one dataset "frdDetail" and the variable Page.
class TestScope : public EvalScope {
 public:
  // Names are compared in upper case, so an expression may spell them in any case. An unknown
  // dataset or field throws; it is not the same as EMPTY, a known field whose value is null.
  Value Field(const Expr& field) override {
    if (UpperAscii(field.dataset) != "FRDDETAIL") {
      throw ReportError("no dataset " + field.dataset);
    }
    static const std::map<std::string, Value> fields = {
        {"QTY", Value(3)},
        {"PRICE", Value(Money::FromRaw(125000))},  // 12.5
        {"NAME", Value("Кава")},
        {"EMPTY", Value()},
        {"DAY", Value(DateTime{45000.75})},  // 2023-03-15 18:00
    };
    const auto it = fields.find(UpperAscii(field.name));
    if (it == fields.end()) {
      throw ReportError("no field " + field.name);
    }
    return it->second;
  }
  Value Name(const Expr& name) override {
    if (UpperAscii(name.name) == "PAGE")
      return Value(2);
    throw ReportError("unknown variable '" + name.name + "'");
  }
  // The tests here parse an aggregate but do not evaluate one, so a fixed value is enough.
  Value Aggregate(const Expr&) override { return Value(0); }
};

// The parsed tree and a defaulted registry are temporaries that live until the return expression
// is finished, so Evaluate can use both. FormatFloat, FormatDateTime and IIF work even with that
// default registry.
Value Eval(const std::string& text, const FunctionRegistry& functions = {}) {
  TestScope scope;
  return Evaluate(*ParseExpression(text), scope, functions);
}

TEST(Expression, EvaluatesOperatorsFieldsAndLiterals) {
  struct Case {
    const char* text;
    Value expected;
  };
  // Some results traced: 7 div 2 + 7 mod 2 is 3 + 1 = 4, and 3 × 12.5 is 37.5, raw 375000. A null
  // operand makes the sum null, and an integer sum past the 64-bit range goes on as a double. IIF
  // computes just the branch it chooses: 3 > 5 is false, so the 1 / 0 in the other branch does not
  // throw.
  const Case cases[] = {
      {"1 + 2 * 3", Value(7)},
      {"(1 + 2) * 3", Value(9)},
      {"7 div 2 + 7 mod 2", Value(4)},
      {"7 / 2", Value(3.5)},
      {"-2 - -3", Value(1)},
      {"frdDetail.QTY * frdDetail.PRICE", Value(Money::FromRaw(375000))},
      {"frddetail.price + 0.25", Value(12.75)},
      {"frdDetail.\"PRICE\" - frdDetail.PRICE", Value(Money::FromRaw(0))},
      {"'№ ' + frdDetail.NAME + ', ' + Page", Value("№ Кава, 2")},
      {"'it''s'", Value("it's")},
      {"frdDetail.EMPTY + 1", Value()},
      {"frdDetail.QTY >= 3 and not (frdDetail.NAME = 'Чай')", Value(true)},
      {"1 < 2 or 1 / 0", Value(true)},  // the right side is not evaluated
      {"IIF(frdDetail.QTY > 5, 1 / 0, 'few')", Value("few")},
      {"iif(True, 'y', 'n') <> 'n'", Value(true)},
      {"frdDetail.PRICE > 12", Value(true)},
      {"Null = frdDetail.EMPTY", Value(true)},
      {"9223372036854775807 + 1", Value(9223372036854775808.0)},
      {"9223372036854775807 > frdDetail.PRICE", Value(true)},  // beyond the range of money
      {"-9223372036854775807 = frdDetail.PRICE", Value(false)},
      {"FormatFloat('#,##0.00', frdDetail.PRICE * 100)", Value("1,250.00")},
      {"FormatFloat('0.0', 7 / 2)", Value("3.5")},
      {"FormatDateTime('dd.mm.yyyy hh:nn', frdDetail.DAY)", Value("15.03.2023 18:00")},
      {"frdDetail.DAY + 1 > frdDetail.DAY", Value(true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text), c.expected) << c.text;
  }
}

TEST(Expression, BadTextIsAnErrorNamingThePlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Places count from 1 and an early end is reported one past the text: "1 +" has three
  // characters, so the place is 4.
  const Case cases[] = {
      {"1 +", "at 4: unexpected end"},       {"(1", "expected ')'"},
      {"'open", "unterminated quote"},       {"a.", "expected a field name"},
      {"1 # 2", "unexpected character '#'"}, {"1 2", "unexpected '2'"},
      {"and", "unexpected 'and'"},
  };
  for (const Case& c : cases) {
    try {
      ParseExpression(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
    }
  }
  // Deep nesting is refused before it can exhaust the stack, however it is written.
  const auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
      out += piece;
    }
    return out;
  };
  // Brackets are not the only way to nest: signs, "not" and a plain chain of additions are refused
  // as well. The IIF case opens 1001 calls and closes 1001, so its brackets balance and depth is
  // its only fault.
  for (const std::string& deep : {repeat("(", 100000) + "1", repeat("-", 100000) + "1",
                                  "1" + repeat("+1", 50000), repeat("not ", 50000) + "True",
                                  "IIF(1, 2, " + repeat("IIF(1, 2, ", 1000) + "3" + repeat(")", 1001)}) {
    try {
      ParseExpression(deep);
      ADD_FAILURE() << deep.substr(0, 20);
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << deep.substr(0, 20);
    }
  }
  // Two hundred brackets still have to parse, so the depth limit must not be lowered past that.
  EXPECT_EQ(Eval(std::string(200, '(') + "1" + std::string(200, ')')), Value(1));
  // Dates outside the calendar fail as report errors too, whether computed or formatted.
  for (const char* bad : {"'a' * 2", "1 / 0", "5 mod 0", "'x' < 1", "frdDetail.DAY + 1e300",
                          "frdDetail.DAY - 3000000", "FormatDateTime('yyyy', 1e300)"}) {
    EXPECT_THROW(Eval(bad), ReportError) << bad;
  }
}

TEST(Expression, TextSplitsIntoLiteralsAndBracketedExpressions) {
  // A doubled opening bracket stands for one plain bracket, so "[x] Sum: " is literal text. The
  // closing bracket inside the quoted 'a]b' does not end the expression, while an expression left
  // open is an error.
  const auto segments = ParseText("[[x] Sum: [SUM(frdDetail.A, 'a]b')] UAH");
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].literal, "[x] Sum: ");
  ASSERT_TRUE(segments[1].expression);
  EXPECT_EQ(segments[1].expression->name, "SUM");
  EXPECT_EQ(segments[1].expression->args[1]->literal, Value("a]b"));
  EXPECT_EQ(segments[2].literal, " UAH");
  EXPECT_THROW(ParseText("Total [1 + 2"), ReportError);
}

TEST(Expression, UserFunctionsMatchCaseInsensitivelyAndUnknownOnesAreNamed) {
  FunctionRegistry functions;
  // The callback receives the evaluated arguments and reads them with at(), which throws when the
  // argument is absent.
  functions.Register({"GetInitials", "function GetInitials(s: string): string", "Tornel", "",
                      [](const auto& args) { return Value("[" + args.at(0).AsString() + "]"); }});
  functions.Register({"LastPaymentID", "function LastPaymentID: Integer", "Tornel", "", nullptr});
  EXPECT_EQ(Eval("GETINITIALS('Шевченко Тарас')", functions), Value("[Шевченко Тарас]"));
  EXPECT_EQ(Eval("lastpaymentid()", functions), Value());  // no callback: empty result
  ASSERT_NE(functions.Find("getinitials"), nullptr);
  EXPECT_EQ(functions.Find("getinitials")->category, "Tornel");

  // Registering again under another case replaces the function.
  functions.Register({"GETINITIALS", "", "", "", [](const auto&) { return Value(1); }});
  // Three registrations leave two entries, as the third took the place of the first. Functions
  // such as FormatFloat, which work without being registered, are not in this list.
  EXPECT_EQ(functions.List().size(), 2u);
  EXPECT_EQ(Eval("GetInitials('x')", functions), Value(1));

  // CheckFunctions also descends into arguments, so it finds a wrong name in a branch that
  // evaluation might skip. The check after the loop shows that it refuses a wrong number of
  // arguments as well: IIF with two.
  for (const char* text : {"NoSuchFn(1)", "IIF(1, 2, NoSuchFn())"}) {
    try {
      CheckFunctions(*ParseExpression(text), functions);
      ADD_FAILURE() << text;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find("unknown function 'NoSuchFn'"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(CheckFunctions(*ParseExpression("IIF(1, 2)"), functions), ReportError);
}

}  // namespace
}  // namespace report
