/*
 * Evaluates arithmetic typed by a user. The constructor cuts the text into tokens, SetVariable
 * overwrites a token with a number, and Calculate works through the tokens with one stack of
 * operators and one of operands. Variables therefore have to be set before Calculate. Errors of
 * the expression are thrown as ECalc and tokens that are no number as base::ConvertError;
 * CalcErrorForUser words both in Ukrainian.
 */
#include "common/core/text/calculator.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/text/utf8.h"

namespace common {

namespace {

// The whole UTF-8 character starting at `i`, so the message shows "ж" rather than half of it.
std::string CharacterAt(const std::string& text, std::size_t i) {
  return text.substr(i, base::Utf8CharBytes(text, i));
}

// Comparing with lower-case "mod" is enough, because the constructor has already lower-cased the
// letters.
bool IsOperator(const std::string& token) {
  return token == "+" || token == "-" || token == "*" || token == "/" || token == "mod" || token == "^";
}

// A higher number binds tighter. "(" has no priority and would throw here, so Calculate tests for
// it before asking.
int Priority(const std::string& op) {
  if (op == "+" || op == "-")
    return 1;
  if (op == "*" || op == "/" || op == "mod")
    return 2;
  if (op == "^")
    return 3;
  throw ECalc(ECalc::Kind::kUnknownOperator, op);
}

// An empty stack means that an operator lacks an operand, as in "2*", and is an error of the
// expression.
double Pop(std::vector<double>& stack) {
  if (stack.empty())
    throw ECalc(ECalc::Kind::kInvalidExpression);
  const double value = stack.back();
  stack.pop_back();
  return value;
}

// Rounds half to even into an integer; values beyond the integer range are an error of the
// expression rather than undefined behaviour.
long long RoundToInteger(double value) {
  const double rounded = std::nearbyint(value);
  // The limits lie just inside the range of long long (about 9.22e18), so the cast below is
  // defined. Written as a negation, the test rejects NaN too.
  if (!(rounded >= -9.2e18 && rounded <= 9.2e18))
    throw ECalc(ECalc::Kind::kIntegerOverflow);
  return static_cast<long long>(rounded);
}

// Stops a NaN or infinite result at the operation that made it, before it can spread into the
// following ones.
double Checked(double result) {
  if (std::isnan(result))
    throw ECalc(ECalc::Kind::kInvalidFloatOperation);
  if (std::isinf(result))
    throw ECalc(ECalc::Kind::kFloatOverflow);
  return result;
}

// Applies `op` to the operand stack; "(" left without its ")" pushes nothing.
void Apply(const std::string& op, std::vector<double>& results) {
  // The right operand was pushed last, so it comes off first.
  const double right = Pop(results);
  // A sign with nothing left on the operand stack is unary and counts from 0: "-5" is 0 - 5. For
  // other operators the empty stack is an error.
  const double left = results.empty() && (op == "+" || op == "-") ? 0.0 : Pop(results);
  if (op == "+") {
    results.push_back(Checked(left + right));
  } else if (op == "-") {
    results.push_back(Checked(left - right));
  } else if (op == "*") {
    results.push_back(Checked(left * right));
  } else if (op == "/") {
    if (right == 0.0)
      throw ECalc(ECalc::Kind::kDivisionByZero);
    results.push_back(Checked(left / right));
  } else if (op == "mod") {
    const long long divisor = RoundToInteger(right);
    if (divisor == 0)
      throw ECalc(ECalc::Kind::kDivisionByZero);
    const long long dividend = RoundToInteger(left);
    // Every integer divides by -1 without remainder, so 0 is given directly. Otherwise the
    // remainder has the sign of the dividend: -7 and 3 give -1.
    results.push_back(divisor == -1 ? 0.0 : static_cast<double>(dividend % divisor));
  } else if (op == "^") {
    // Checked matters here: a negative base with a fractional exponent gives NaN, and 0 to the
    // power -1 gives infinity, reported as kFloatOverflow.
    results.push_back(Checked(std::pow(left, right)));
  }
}

std::string EnglishText(ECalc::Kind kind, const std::string& detail) {
  switch (kind) {
    case ECalc::Kind::kInvalidExpression:
      return "Invalid expression";
    case ECalc::Kind::kUnknownOperator:
      return "Unknown operator '" + detail + "'";
    case ECalc::Kind::kInvalidSymbol:
      return "Invalid symbol in expression: " + detail;
    case ECalc::Kind::kUnknownVariable:
      return "Variable \"" + detail + "\" not found.";
    case ECalc::Kind::kNoClosingParenthesis:
      return "Closing parenthesis not found";
    case ECalc::Kind::kDivisionByZero:
      return "Division by zero";
    case ECalc::Kind::kIntegerOverflow:
      return "Integer overflow";
    case ECalc::Kind::kFloatOverflow:
      return "Floating point overflow";
    case ECalc::Kind::kInvalidFloatOperation:
      return "Invalid floating point operation";
  }
  return "Invalid expression";
}

std::string UkrainianText(ECalc::Kind kind, const std::string& detail) {
  switch (kind) {
    case ECalc::Kind::kInvalidExpression:
      return "вираз записано з помилкою";
    case ECalc::Kind::kUnknownOperator:
      return "невідома дія «" + detail + "»";
    case ECalc::Kind::kInvalidSymbol:
      return "недопустимий символ «" + detail + "»";
    case ECalc::Kind::kUnknownVariable:
      return "невідома змінна «" + detail + "»";
    case ECalc::Kind::kNoClosingParenthesis:
      return "не вистачає дужки";
    case ECalc::Kind::kDivisionByZero:
      return "ділення на нуль";
    case ECalc::Kind::kIntegerOverflow:
    case ECalc::Kind::kFloatOverflow:
      return "число завелике";
    case ECalc::Kind::kInvalidFloatOperation:
      return "результат не є числом";
  }
  return "вираз записано з помилкою";
}

}  // namespace

// The base class is initialised first, so EnglishText reads `detail` before it is moved into the
// member.
ECalc::ECalc(Kind kind, std::string detail)
    : std::runtime_error(EnglishText(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

// Exceptions of other types keep their own text, untranslated.
std::string CalcErrorForUser(const std::exception& error) {
  if (const auto* calc = dynamic_cast<const ECalc*>(&error)) {
    return UkrainianText(calc->kind(), calc->detail());
  }
  if (dynamic_cast<const base::ConvertError*>(&error) != nullptr) {
    return "вираз містить щось, що не є числом";
  }
  return error.what();
}

std::unique_ptr<TCalculator> TCalculator::Create(std::string_view expression) {
  // The settings are a copy, so the comma applies to this calculator only.
  base::FormatSettings settings = base::DefaultFormatSettings();
  settings.decimal_separator = ",";
  return std::make_unique<TCalculator>(expression, std::move(settings));
}

std::unique_ptr<TCalculator> TCalculator::CreateLocale(std::string_view expression,
                                                       const base::FormatSettings& settings) {
  return std::make_unique<TCalculator>(expression, settings);
}

std::unique_ptr<ICalculator> CreateCalculator(std::string_view expression) {
  return TCalculator::Create(expression);
}

TCalculator::TCalculator(std::string_view expression, base::FormatSettings settings)
    : expression_(expression), format_settings_(std::move(settings)) {
  // A separator of more than one byte cannot be an operand character here.
  const char decimal_separator =
      format_settings_.decimal_separator.size() == 1 ? format_settings_.decimal_separator[0] : '\0';
  std::string token;
  const auto flush = [&] {
    // A moved-from string has an unspecified value, hence the clear afterwards.
    if (!token.empty())
      tokens_.push_back(std::move(token));
    token.clear();
  };
  for (std::size_t i = 0; i < expression_.size(); ++i) {
    const char c = expression_[i];
    // Digits and letters collect in the same token, so "12,5*(x+1E3)" becomes "12,5", "*", "(",
    // "x", "+", "1e3", ")". Whether an operand is a number is decided only in ToNumber.
    if ((c >= '0' && c <= '9') || (c == decimal_separator && c != '\0')) {
      token.push_back(c);
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Setting bit 0x20 turns an ASCII capital into its small letter and leaves small letters
      // alone.
      token.push_back(static_cast<char>(c | 0x20));
    } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^') {
      flush();
      tokens_.emplace_back(1, c);
    } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      // Blanks are skipped without ending the token: "1 2" is 12.
    } else {
      throw ECalc(ECalc::Kind::kInvalidSymbol, CharacterAt(expression_, i));
    }
  }
  flush();
}

// Only a whole token matches, and only the first one is replaced: a name used twice needs two
// calls, and a call that finds no token left throws.
void TCalculator::SetVariable(std::string_view name, double value) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c | 0x20);
  }
  for (std::string& token : tokens_) {
    if (token == lowered) {
      // Written with the same settings that ToNumber reads with. A negative value stays one token
      // such as "-5", which IsOperator does not take for a minus.
      token = FromNumber(value);
      return;
    }
  }
  throw ECalc(ECalc::Kind::kUnknownVariable, std::string(name));
}

void TCalculator::TrySetVariable(std::string_view name, double value) {
  try {
    SetVariable(name, value);
  } catch (const std::exception&) {
    // The caller asked not to be told.
  }
}

// For "2+3*4" the operands 2, 3, 4 are stacked and "*" goes on top of the weaker "+"; at the end
// "*" gives 12 and "+" gives 14.
double TCalculator::Calculate() {
  std::vector<std::string> operators;  // back() is the top
  std::vector<double> results;
  for (const std::string& token : tokens_) {
    if (IsOperator(token)) {
      // ">=" applies an equal operator before the new one is stacked, which makes all of them
      // left-associative: "8-3-2" is 3 and "2^3^2" is 64. An open "(" shields the operators below
      // it.
      while (!operators.empty() && operators.back() != "(" && Priority(operators.back()) >= Priority(token)) {
        Apply(operators.back(), results);
        operators.pop_back();
      }
      operators.push_back(token);
    } else if (token == "(") {
      operators.push_back(token);
    } else if (token == ")") {
      for (;;) {
        // The stack runs out when ")" has no "(" before it.
        if (operators.empty())
          throw ECalc(ECalc::Kind::kNoClosingParenthesis);
        if (operators.back() == "(")
          break;
        Apply(operators.back(), results);
        operators.pop_back();
      }
      // Drops the "(" itself, which took part in no calculation.
      operators.pop_back();
    } else {
      results.push_back(ToNumber(token));
    }
  }
  // A "(" still on the stack takes operands off and gives none back, so "(5" ends as an invalid
  // expression.
  while (!operators.empty()) {
    Apply(operators.back(), results);
    operators.pop_back();
  }
  // An empty text leaves no result, and operands with no operator between them, as in "(1)(2)",
  // leave two.
  if (results.size() != 1)
    throw ECalc(ECalc::Kind::kInvalidExpression);
  return results.front();
}

// A variable that was never set arrives here as its name. Infinity and NaN are refused even if the
// conversion accepts them.
double TCalculator::ToNumber(const std::string& token) const {
  const double value = base::StrToFloat(token, format_settings_);
  if (!std::isfinite(value))
    throw base::ConvertError("'" + token + "' is not a valid floating point value");
  return value;
}

std::string TCalculator::FromNumber(double value) const {
  return base::FloatToStr(value, format_settings_);
}

// With 10 in the cell, "+5" is calculated as "10+5" and gives 15. "-5" gives 5 with minus_adds,
// and without it simply -5. Since the texts are joined before the calculation, priorities apply
// across them: "+5*2" gives 20.
double EvaluateCellText(std::string_view typed, double current, bool minus_adds) {
  std::string expression(typed);
  if (expression.starts_with('+') || (minus_adds && expression.starts_with('-'))) {
    // The calculator reads "," as the decimal separator.
    expression = base::FloatToStr(current, base::UkrainianFormatSettings()) + expression;
  }
  return TCalculator::Create(expression)->Calculate();
}

}  // namespace common
