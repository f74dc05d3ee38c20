// Parses arbitrary text as a report expression and as object text with bracketed expressions, and
// evaluates what parses against fields and variables of every kind of value. Errors must be report
// errors, and every parsed tree keeps its recorded depth within the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "report/evaluator.h"
#include "report/expression.h"
#include "report/function_registry.h"
#include "report/report_value.h"

namespace {

void CheckTree(const report::Expr& expr) {
  int below = 0;
  for (const auto& arg : expr.args) {
    FUZZ_CHECK(arg != nullptr);
    CheckTree(*arg);
    below = std::max(below, arg->depth);
  }
  FUZZ_CHECK(expr.depth == below + 1);
  FUZZ_CHECK(expr.depth <= report::kMaxExpressionDepth);
  switch (expr.kind) {
    case report::Expr::Kind::kUnary:
      FUZZ_CHECK(expr.args.size() == 1);
      break;
    case report::Expr::Kind::kBinary:
      FUZZ_CHECK(expr.args.size() == 2);
      break;
    case report::Expr::Kind::kLiteral:
    case report::Expr::Kind::kField:
    case report::Expr::Kind::kName:
      FUZZ_CHECK(expr.args.empty());
      break;
    case report::Expr::Kind::kCall:
      break;
  }
}

// Fields and variables take a kind of value from the first letter of their name.
class Scope : public report::EvalScope {
 public:
  report::Value Field(const report::Expr& field) override { return ByName(field.name); }
  report::Value Name(const report::Expr& name) override { return ByName(name.name); }
  report::Value Aggregate(const report::Expr&) override { return report::Money::FromRaw(-123456789); }

 private:
  static report::Value ByName(const std::string& name) {
    switch (name.empty() ? ' ' : name[0]) {
      case 'I':
      case 'i':
        return std::int64_t{INT64_MAX};
      case 'N':
      case 'n':
        return std::int64_t{-7};
      case 'M':
      case 'm':
        return report::Money::Max();
      case 'D':
      case 'd':
        return report::DateTime{46000.75};
      case 'F':
      case 'f':
        return -2.5e300;
      case 'S':
      case 's':
        return "12,5";
      case 'B':
      case 'b':
        return report::Bytes{"\x89PNG"};
      case 'T':
      case 't':
        return true;
      default:
        return report::Value();
    }
  }
};

void Evaluate(const report::Expr& expr) {
  static const report::FunctionRegistry kFunctions;
  Scope scope;
  try {
    report::CheckFunctions(expr, kFunctions);
    (void)report::Evaluate(expr, scope, kFunctions).AsString(base::UkrainianFormatSettings());
  } catch (const report::ReportError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const report::ExprPtr expr = report::ParseExpression(text);
    FUZZ_CHECK(expr != nullptr);
    CheckTree(*expr);
    Evaluate(*expr);
  } catch (const report::ReportError&) {
  }
  try {
    for (const report::TextSegment& segment : report::ParseText(text)) {
      if (segment.expression) {
        CheckTree(*segment.expression);
      }
    }
  } catch (const report::ReportError&) {
  }
  return 0;
}
