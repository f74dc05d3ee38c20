/*
 * Turns one script expression into a short string that tables of expected results can compare. The
 * expression is wrapped in a small block, which is prepared and executed, and its output variable
 * is then described together with its kind. Problems come back as strings too, with a prefix for
 * syntax errors and another for errors while running, so a table can expect them like values.
 */
#include "builtin_eval.h"

#include <charconv>

#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {

std::string Describe(const Variant& value) {
  // The mark is tested before the kind, since the switch below would lose it.
  if (value.IsMarked()) {
    return "big " + value.StringValue();
  }
  switch (value.Type()) {
    case VarType::kNull:
    case VarType::kEmpty:
      return "null";
    case VarType::kBoolean:
      return value.ToBoolean() ? "bool true" : "bool false";
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kInt64:
      return "int " + std::to_string(value.ToInt64());
    case VarType::kSingle:
    case VarType::kDouble: {
      // to_chars writes the shortest digits that read back as the same double, at most 24
      // characters, and adds no terminating zero; the string is therefore built from both ends.
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, value.ToDouble()).ptr;
      return "float " + std::string(text, end);
    }
    case VarType::kDecimal:
      return "dec " + value.DecimalValue().ToString();
    case VarType::kDate:
      return "date " + base::FormatDateTime("yyyy-mm-dd", value.ToDouble());
    case VarType::kString:
      return "'" + value.StringValue() + "'";
    case VarType::kArray: {
      std::string out = "[";
      for (const Variant& element : value.ArrayValue().elements) {
        // Once an element has been added the text is longer than its opening bracket, which is
        // when a separator is due. Nested arrays are handled by the recursion.
        out += (out.size() > 1 ? ", " : "") + Describe(element);
      }
      return out + "]";
    }
    default:
      return "other";
  }
}

std::string EvalBlock(std::string_view expression, std::string_view prelude) {
  TQVSBlock block;
  std::string error;
  block.Events().on_error = [&error](TQVSBlock&, const TQVSProcStatement&, const std::exception& failure,
                                     bool) {
    if (error.empty()) {
      error = failure.what();
    }
  };
  block.SetText(
      "EXECUTE QVSBLOCK RETURNS (R VARIANT) AS\n"
      "DECLARE VARIABLE A VARIANT;\nDECLARE VARIABLE B VARIANT;\nDECLARE VARIABLE N INTEGER;\n"
      "BEGIN\n" +
      std::string(prelude) + "\nR = " + std::string(expression) + ";\nEND");
  block.Prepare();
  // A block that failed to prepare is never executed. The separate prefix keeps a mistyped test
  // expression distinguishable from an expected run-time error.
  if (!block.GetPrepared()) {
    return "syntax: " + block.SyntaxErrorMessage();
  }
  block.Execute();
  // An error wins over whatever R holds by then.
  if (!error.empty()) {
    return "error: " + error;
  }
  // An array result is spread over the items of R.
  const TVar& result = *block.GetOutputVars().front();
  if (!result.IsArray()) {
    return Describe(result.Value());
  }
  VariantArray items;
  for (int i = 0; i < result.GetItemCount(); ++i) {
    items.elements.push_back(result.GetItemByIndex(i));
  }
  return Describe(Variant(std::move(items)));
}

}  // namespace qvs
