#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_value.h"

namespace report {

// A parsed expression. Nodes are immutable and shared, so a parsed template can be run many times.
struct Expr {
  enum class Kind { kLiteral, kField, kName, kCall, kUnary, kBinary };
  enum class Op {
    kNone,
    kNeg,
    kNot,
    kOr,
    kAnd,
    kEq,
    kNe,
    kLt,
    kLe,
    kGt,
    kGe,
    kAdd,
    kSub,
    kMul,
    kDiv,
    kIntDiv,
    kMod
  };

  Kind kind = Kind::kLiteral;
  Op op = Op::kNone;
  Value literal;
  std::string dataset;  // kField
  std::string name;     // kField: the field; kName: the variable; kCall: the function as written
  std::vector<std::shared_ptr<const Expr>> args;  // kCall arguments, kUnary/kBinary operands
  int depth = 1;                                  // levels of the tree below and including this node
};

// Deeper expressions are refused, so that evaluating one never exhausts the stack.
inline constexpr int kMaxExpressionDepth = 256;
using ExprPtr = std::shared_ptr<const Expr>;

// Parses one expression; errors name the expression and the position.
ExprPtr ParseExpression(std::string_view text);

// A piece of an object's text: literal text, or an expression in square brackets.
struct TextSegment {
  std::string literal;
  ExprPtr expression;  // null for literal text
};

// Splits "Sum: [SUM(frdDetail.SUMM)] UAH" into literal and expression pieces; "[[" is a literal "[".
std::vector<TextSegment> ParseText(std::string_view text);

// Calls every function in the tree with each node, parents first.
template <typename Visit>
void WalkExpression(const Expr& expr, Visit&& visit) {
  visit(expr);
  for (const auto& arg : expr.args) {
    WalkExpression(*arg, visit);
  }
}

// ASCII upper case; names of functions, datasets and fields compare in this form.
std::string UpperAscii(std::string_view text);

}  // namespace report
