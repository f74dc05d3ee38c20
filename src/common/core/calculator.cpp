/*
 * Evaluates arithmetic typed as text. The TCalculator constructor splits the text into tokens,
 * SetVariable may then replace names by numbers, and Calculate works the tokens out with one stack
 * for operators and one for operands. Numbers are read and written with the same format settings,
 * so a value put in by SetVariable can be read back. Malformed input is reported by exceptions.
 * EvaluateCellText adds a shortcut for grid cells, where a leading sign continues from the cell's
 * current value.
 */
#include "common/core/calculator.h"

#include <cmath>
#include <limits>

#include "base/format_float.h"
#include "base/string_convert.h"
#include "base/utf8.h"

namespace common {

namespace {

// The whole UTF-8 character starting at `i`, so the message shows "ж" rather than half of it.
std::string CharacterAt(const std::string& text, std::size_t i) {
  return text.substr(i, base::Utf8CharBytes(text, i));
}

bool IsOperator(const std::string& token) {
  return token == "+" || token == "-" || token == "*" || token == "/" || token == "mod" || token == "^";
}

// Calculate stops at "(" before asking, so an opening parenthesis does not reach the throw.
int Priority(const std::string& op) {
  if (op == "+" || op == "-")
    return 1;
  if (op == "*" || op == "/" || op == "mod")
    return 2;
  if (op == "^")
    return 3;
  throw ECalc("Unknown operator '" + op + "'");
}

double Pop(std::vector<double>& stack) {
  if (stack.empty())
    throw ECalc("Invalid expression");
  const double value = stack.back();
  stack.pop_back();
  return value;
}

// Rounds half to even into an integer; values beyond the integer range are an error of the
// expression rather than undefined behaviour.
long long RoundToInteger(double value) {
  const double rounded = std::nearbyint(value);
  // The limits lie just inside the range of a 64-bit integer, about 9.22e18. The test is negated
  // so that NaN, which fails both comparisons, is refused too. Halves go to the even side: 2.5
  // gives 2 and 3.5 gives 4.
  if (!(rounded >= -9.2e18 && rounded <= 9.2e18))
    throw ECalc("Integer overflow");
  return static_cast<long long>(rounded);
}

// Stops a bad result at the operation that made it: "10^400" is an overflow, and "(-8)^0,5" has no
// real value.
double Checked(double result) {
  if (std::isnan(result))
    throw ECalc("Invalid floating point operation");
  if (std::isinf(result))
    throw ECalc("Floating point overflow");
  return result;
}

// Applies `op` to the operand stack; "(" left without its ")" pushes nothing.
void Apply(const std::string& op, std::vector<double>& results) {
  const double right = Pop(results);
  // With no operand left, a plus or minus takes 0 on its left, which is how a leading sign works:
  // "-5+3" becomes 0-5, then -5+3 = -2. Other operators must have both operands.
  const double left = results.empty() && (op == "+" || op == "-") ? 0.0 : Pop(results);
  if (op == "+") {
    results.push_back(Checked(left + right));
  } else if (op == "-") {
    results.push_back(Checked(left - right));
  } else if (op == "*") {
    results.push_back(Checked(left * right));
  } else if (op == "/") {
    if (right == 0.0)
      throw ECalc("Division by zero");
    results.push_back(Checked(left / right));
  } else if (op == "mod") {
    const long long divisor = RoundToInteger(right);
    if (divisor == 0)
      throw ECalc("Division by zero");
    const long long dividend = RoundToInteger(left);
    // Any remainder by -1 is zero, so it is given without dividing. Otherwise the sign follows the
    // dividend: -7 and 3 give -1.
    results.push_back(divisor == -1 ? 0.0 : static_cast<double>(dividend % divisor));
  } else if (op == "^") {
    results.push_back(Checked(std::pow(left, right)));
  }
}

}  // namespace

std::unique_ptr<TCalculator> TCalculator::Create(std::string_view expression) {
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
    if (!token.empty())
      tokens_.push_back(std::move(token));
    // A moved-from string has an unspecified value, so it is emptied before the next token.
    token.clear();
  };
  for (std::size_t i = 0; i < expression_.size(); ++i) {
    const char c = expression_[i];
    if ((c >= '0' && c <= '9') || (c == decimal_separator && c != '\0')) {
      token.push_back(c);
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Letters are lowered here and in SetVariable, so names match in any case. They join the
      // current token just as digits do, so a name may contain digits.
      token.push_back(static_cast<char>(c | 0x20));
    } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^') {
      flush();
      tokens_.emplace_back(1, c);
    } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      // Blanks are skipped without ending the token: "1 2" is 12.
    } else {
      throw ECalc("Invalid symbol in expression: " + CharacterAt(expression_, i));
    }
  }
  flush();
}

void TCalculator::SetVariable(std::string_view name, double value) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c | 0x20);
  }
  for (std::string& token : tokens_) {
    if (token == lowered) {
      // The number replaces the name as one token, so -5 stays a single operand and its minus is
      // not taken for an operator. The name is gone from that place afterwards.
      token = FromNumber(value);
      return;
    }
  }
  throw ECalc("Variable \"" + std::string(name) + "\" not found.");
}

void TCalculator::TrySetVariable(std::string_view name, double value) {
  try {
    SetVariable(name, value);
  } catch (const std::exception&) {
    // The caller asked not to be told.
  }
}

double TCalculator::Calculate() {
  std::vector<std::string> operators;  // back() is the top
  std::vector<double> results;
  for (const std::string& token : tokens_) {
    if (IsOperator(token)) {
      // Operators of equal rank are applied from left to right, powers included: "2^3^2" is 8^2 =
      // 64. A leading minus waits for the power: "-2^2" is -4.
      while (!operators.empty() && operators.back() != "(" && Priority(operators.back()) >= Priority(token)) {
        Apply(operators.back(), results);
        operators.pop_back();
      }
      operators.push_back(token);
    } else if (token == "(") {
      operators.push_back(token);
    } else if (token == ")") {
      for (;;) {
        if (operators.empty())
          throw ECalc("Closing parenthesis not found");
        if (operators.back() == "(")
          break;
        Apply(operators.back(), results);
        operators.pop_back();
      }
      operators.pop_back();
    } else {
      results.push_back(ToNumber(token));
    }
  }
  while (!operators.empty()) {
    Apply(operators.back(), results);
    operators.pop_back();
  }
  // One value must remain. Empty text leaves none, and operands without an operator between them
  // leave several.
  if (results.size() != 1)
    throw ECalc("Invalid expression");
  return results.front();
}

double TCalculator::ToNumber(const std::string& token) const {
  const double value = base::StrToFloat(token, format_settings_);
  // Tokens may consist of letters, so a text that converts to infinity or NaN is refused here
  // instead of spreading through the sums.
  if (!std::isfinite(value))
    throw base::ConvertError("'" + token + "' is not a valid floating point value");
  return value;
}

std::string TCalculator::FromNumber(double value) const {
  return base::FloatToStr(value, format_settings_);
}

double EvaluateCellText(std::string_view typed, double current, bool minus_adds) {
  std::string expression(typed);
  // With a current value of 10, "+5" becomes "10+5" and gives 15. "-3" gives 7 if minus_adds is
  // set; otherwise it is a plain -3 that replaces the value.
  if (expression.starts_with('+') || (minus_adds && expression.starts_with('-'))) {
    // The calculator reads "," as the decimal separator.
    expression = base::FloatToStr(current, base::UkrainianFormatSettings()) + expression;
  }
  return TCalculator::Create(expression)->Calculate();
}

}  // namespace common
