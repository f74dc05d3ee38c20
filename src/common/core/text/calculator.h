#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers/format_settings.h"

namespace common {

// An error of the expression. Its text is the calculator's own (English); UserText words it for the
// programs' users.
class ECalc : public std::runtime_error {
 public:
  enum class Kind {
    kInvalidExpression,
    kUnknownOperator,
    kInvalidSymbol,
    kUnknownVariable,
    kNoClosingParenthesis,
    kDivisionByZero,
    kIntegerOverflow,
    kFloatOverflow,
    kInvalidFloatOperation,
  };
  // `detail`: the operator, symbol or variable the error names.
  explicit ECalc(Kind kind, std::string detail = {});

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

 private:
  Kind kind_;
  std::string detail_;
};

// The calculator's error (ECalc, or the conversion error of a token that is no number) in Ukrainian.
std::string CalcErrorForUser(const std::exception& error);

class ICalculator {
 public:
  virtual ~ICalculator() = default;
  // Replaces the first token equal to `name` (ignoring case) by `value`.
  virtual void SetVariable(std::string_view name, double value) = 0;
  virtual void TrySetVariable(std::string_view name, double value) = 0;
  virtual double Calculate() = 0;
};

// Evaluates small arithmetic expressions typed into numeric cells: + - * / mod ^ and parentheses,
// all left-associative, unary + and - where no left operand exists. A token that is no number
// raises base::ConvertError when the expression is calculated.
class TCalculator : public ICalculator {
 public:
  // The user's number format with the decimal separator ",".
  static std::unique_ptr<TCalculator> Create(std::string_view expression);
  // The user's number format as it is.
  static std::unique_ptr<TCalculator> CreateLocale(
      std::string_view expression, const base::FormatSettings& settings = base::DefaultFormatSettings());

  TCalculator(std::string_view expression, base::FormatSettings settings);

  void SetVariable(std::string_view name, double value) override;
  void TrySetVariable(std::string_view name, double value) override;
  double Calculate() override;

  const std::vector<std::string>& Tokens() const { return tokens_; }

 private:
  double ToNumber(const std::string& token) const;
  std::string FromNumber(double value) const;

  std::string expression_;
  base::FormatSettings format_settings_;
  std::vector<std::string> tokens_;
};

std::unique_ptr<ICalculator> CreateCalculator(std::string_view expression);

// What a typed amount or price becomes: a text starting with "+" (or with "-" when minus_adds)
// adds to the cell's value; the result is the calculator's (raises ECalc or base::ConvertError on
// a malformed text).
double EvaluateCellText(std::string_view typed, double current, bool minus_adds = false);

}  // namespace common
