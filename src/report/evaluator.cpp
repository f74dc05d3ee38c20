/*
 * Computes expression trees recursively and checks their calls against the built-in table and the
 * registry. Evaluate keeps no state: fields, names, aggregates and format settings come from the
 * scope it is given. It indexes the arguments of built-in functions without counting them, so a
 * tree has to pass CheckFunctions first. Built-ins are tried before the registry in both, so a
 * registered function with a built-in's name is not called.
 */
#include "report/evaluator.h"

#include <array>

#include "report/formatting.h"

namespace report {
namespace {

struct BuiltIn {
  const char* name;
  std::size_t min_args;
  std::size_t max_args;
};

// Aggregates take the expression and optionally the name of the data band they add up.
constexpr std::array<BuiltIn, 8> kBuiltIns = {{
    {"IIF", 3, 3},
    {"SUM", 1, 2},
    {"COUNT", 0, 1},
    {"AVG", 1, 2},
    {"MIN", 1, 2},
    {"MAX", 1, 2},
    {"FORMATFLOAT", 2, 2},
    {"FORMATDATETIME", 2, 2},
}};

// Compares exactly, so the name must already be upper case. Null means the name has to be looked
// up in the registry.
const BuiltIn* FindBuiltIn(std::string_view upper) {
  for (const BuiltIn& b : kBuiltIns) {
    if (upper == b.name) {
      return &b;
    }
  }
  return nullptr;
}

// AND and OR are settled in Evaluate before it gets here; together with the unary operators they
// would end in the default branch.
Value Binary(Expr::Op op, const Value& a, const Value& b, const base::FormatSettings& settings) {
  switch (op) {
    case Expr::Op::kAdd:
      return Add(a, b, settings);
    case Expr::Op::kSub:
      return Subtract(a, b);
    case Expr::Op::kMul:
      return Multiply(a, b);
    case Expr::Op::kDiv:
      return Divide(a, b);
    case Expr::Op::kIntDiv:
      return IntDivide(a, b);
    case Expr::Op::kMod:
      return Modulo(a, b);
    case Expr::Op::kEq:
      return Value(Compare(a, b) == 0);
    case Expr::Op::kNe:
      return Value(Compare(a, b) != 0);
    case Expr::Op::kLt:
      return Value(Compare(a, b) < 0);
    case Expr::Op::kLe:
      return Value(Compare(a, b) <= 0);
    case Expr::Op::kGt:
      return Value(Compare(a, b) > 0);
    case Expr::Op::kGe:
      return Value(Compare(a, b) >= 0);
    default:
      throw ReportError("bad operator");
  }
}

}  // namespace

// Upper-cases the name itself, so callers may pass it as written. The list must agree with the
// aggregates in kBuiltIns: one added only there would pass CheckFunctions, but Evaluate would then
// look for it in the registry.
bool IsAggregate(std::string_view function_name) {
  const std::string upper = UpperAscii(function_name);
  return upper == "SUM" || upper == "COUNT" || upper == "AVG" || upper == "MIN" || upper == "MAX";
}

Value Evaluate(const Expr& expr, EvalScope& scope, const FunctionRegistry& functions) {
  switch (expr.kind) {
    case Expr::Kind::kLiteral:
      return expr.literal;
    case Expr::Kind::kField:
      return scope.Field(expr);
    case Expr::Kind::kName:
      return scope.Name(expr);
    case Expr::Kind::kUnary: {
      const Value operand = Evaluate(*expr.args[0], scope, functions);
      if (expr.op == Expr::Op::kNot) {
        return Value(!operand.AsBool());
      }
      return Negate(operand);
    }
    case Expr::Kind::kBinary: {
      const Value left = Evaluate(*expr.args[0], scope, functions);
      // The right side is evaluated only when the left does not decide the result, so "false and
      // x" never reaches a fault in x.
      if (expr.op == Expr::Op::kAnd && !left.AsBool()) {
        return Value(false);
      }
      if (expr.op == Expr::Op::kOr && left.AsBool()) {
        return Value(true);
      }
      const Value right = Evaluate(*expr.args[1], scope, functions);
      if (expr.op == Expr::Op::kAnd || expr.op == Expr::Op::kOr) {
        // Here the left side was true for AND or false for OR, so the right side alone gives the
        // answer.
        return Value(right.AsBool());
      }
      return Binary(expr.op, left, right, scope.Settings());
    }
    case Expr::Kind::kCall:
      break;
  }
  const std::string upper = UpperAscii(expr.name);
  // Has to come before the argument loop below, which would evaluate both branches.
  if (upper == "IIF") {
    const bool condition = Evaluate(*expr.args[0], scope, functions).AsBool();
    return Evaluate(*expr.args[condition ? 1 : 2], scope, functions);
  }
  // The call is passed on unevaluated, because its argument is added up over a data band and not
  // computed once here.
  if (IsAggregate(upper)) {
    return scope.Aggregate(expr);
  }
  std::vector<Value> args;
  args.reserve(expr.args.size());
  for (const auto& arg : expr.args) {
    args.push_back(Evaluate(*arg, scope, functions));
  }
  if (upper == "FORMATFLOAT") {
    // The picture is the first argument, the value the second.
    return Value(FormatNumber(args[0].AsString(), args[1], scope.Settings()));
  }
  if (upper == "FORMATDATETIME") {
    return Value(FormatDate(args[0].AsString(), args[1], scope.Settings()));
  }
  const UserFunction* function = functions.Find(expr.name);
  if (function == nullptr) {
    throw ReportError("unknown function '" + expr.name + "'");
  }
  // A function registered without a callback yields an empty Value, though its arguments have been
  // evaluated by then.
  return function->callback ? function->callback(args) : Value();
}

void CheckFunctions(const Expr& expr, const FunctionRegistry& functions) {
  WalkExpression(expr, [&](const Expr& node) {
    if (node.kind != Expr::Kind::kCall) {
      return;
    }
    const BuiltIn* builtin = FindBuiltIn(UpperAscii(node.name));
    if (builtin == nullptr) {
      // For registered functions only the name is checked, not the argument count.
      if (functions.Find(node.name) == nullptr) {
        throw ReportError("unknown function '" + node.name + "'");
      }
      return;
    }
    if (node.args.size() < builtin->min_args || node.args.size() > builtin->max_args) {
      // The message shows a range only where the limits differ: "1-2" for SUM, "3" for IIF.
      throw ReportError(
          "function '" + node.name + "' takes " + std::to_string(builtin->min_args) +
          (builtin->min_args == builtin->max_args ? "" : "-" + std::to_string(builtin->max_args)) +
          " arguments");
    }
  });
}

}  // namespace report
