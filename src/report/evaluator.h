#pragma once

#include "report/expression.h"
#include "report/function_registry.h"
#include "report/report_value.h"

namespace report {

// What an expression can see while a report runs.
class EvalScope {
 public:
  virtual ~EvalScope() = default;
  virtual Value Field(const Expr& field) = 0;     // Dataset.Field
  virtual Value Name(const Expr& name) = 0;       // a variable (Page, TotalPages, Line, a template variable)
  virtual Value Aggregate(const Expr& call) = 0;  // SUM, COUNT, AVG, MIN, MAX
  // Separators and names for numbers and dates turned into text.
  virtual const base::FormatSettings& Settings() const { return base::InvariantFormatSettings(); }
};

bool IsAggregate(std::string_view function_name);

// Evaluates an expression; IIF evaluates only the branch it takes.
Value Evaluate(const Expr& expr, EvalScope& scope, const FunctionRegistry& functions);

// Fails with the name of the first function that is neither built in nor registered, or with a wrong
// argument count of a built-in one; run before a report starts so that a typo fails at once.
void CheckFunctions(const Expr& expr, const FunctionRegistry& functions);

}  // namespace report
