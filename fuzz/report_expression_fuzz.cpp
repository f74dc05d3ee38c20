// Parses arbitrary text as a report expression and as object text with bracketed expressions.
// Errors must be report errors, and every parsed tree keeps its recorded depth within the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "report/expression.h"
#include "report/value.h"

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
