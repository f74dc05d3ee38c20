/*
 * Writes the DECLARE and ALTER statements of an external function. The comparer's style takes
 * argument and result text from the fields' own writers, while the extracted style builds it here
 * with the passing mechanisms. The argument text also serves the comparison of two functions, so a
 * change to its format affects both sides alike.
 */
#include "dbcomparer/model/external_function.h"

#include "base/text/ascii_case.h"

namespace dbc {
namespace {

// An argument or result as an extracted script writes it: BLOBs without their sub-type, a
// character set only on text that is not OCTETS.
std::string ExtractedArgument(const TFldData& argument, const DdlStyle& style) {
  using enum fb::FieldTypeCode;
  const fb::FieldTypeCode type = argument.RawFieldType;
  const bool text_type = type == kChar || type == kVarchar || type == kCstring;
  // Both tests must hold: sub-type 1 with another character set name is still treated as ordinary
  // text.
  const bool octets = argument.SubType == 1 && argument.CharsetName == "OCTETS";
  return (type == kBlob ? std::string("BLOB") : argument.Ddl().GetTypeText(false)) +
         style.CharsetClause(argument.CharsetName, !text_type || octets);
}

}  // namespace

std::string ExternalFunctionDdl::GetArgumentsSQL() const {
  std::string text;
  for (std::size_t i = 0; i < function_.Arguments.size(); ++i) {
    // The separator goes before each argument but the first, so no trailing comma has to be
    // removed. The first one gets its indent from GetCreateSQL.
    text += (i == 0 ? "" : ",\r\n    ") + function_.Arguments[i]->Ddl().GetCreateSQL();
  }
  return text;
}

std::string ExternalFunctionDdl::GetCreateSQL() const {
  std::string sql = "DECLARE EXTERNAL FUNCTION " + GetFormattedName() + "\r\n";
  // A function without arguments goes straight from its name to RETURNS, with no blank line
  // between.
  if (!function_.Arguments.empty()) {
    sql += "    " + GetArgumentsSQL() + "\r\n";
  }
  sql += "    RETURNS " + function_.ReturnValue->Ddl().GetCreateSQL() + (function_.FreeIt ? " FREE_IT" : "") +
         "\r\n";
  sql += "    ENTRY_POINT " + SqlLiteral(function_.EntryPoint) + "\r\n    MODULE_NAME " +
         SqlLiteral(function_.ModuleName);
  return sql;
}

std::string ExternalFunctionDdl::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string arguments;
  for (const auto& argument : function_.Arguments) {
    arguments +=
        (arguments.empty() ? "" : ",\r\n") + std::string("    ") + ExtractedArgument(*argument, style);
    // At most one suffix is written, and BY DESCRIPTOR wins over NULL when both flags are set.
    if (argument->ByDescriptor) {
      arguments += " BY DESCRIPTOR";
    } else if (argument->ExplicitNull) {
      arguments += " NULL";
    }
  }
  const TFldData& result = *function_.ReturnValue;
  std::string returns;
  // A positive number means that the result comes back through that argument: 2 gives RETURNS
  // PARAMETER 2, and neither a type nor a mechanism follows.
  if (result.ReturnsParameter > 0) {
    returns = "PARAMETER " + std::to_string(result.ReturnsParameter);
  } else {
    returns = ExtractedArgument(result, style);
    // The mechanisms exclude one another in the text: FREE_IT comes first, then BY VALUE, then BY
    // DESCRIPTOR.
    if (function_.FreeIt) {
      returns += " FREE_IT";
    } else if (result.ByValue) {
      returns += " BY VALUE";
    } else if (result.ByDescriptor) {
      returns += " BY DESCRIPTOR";
    }
  }
  return "DECLARE EXTERNAL FUNCTION " + style.Name(function_, function_.Name) + "\r\n" + arguments +
         "\r\n    RETURNS " + returns + "\r\n    ENTRY_POINT " + SqlLiteral(function_.EntryPoint) +
         " MODULE_NAME " + SqlLiteral(function_.ModuleName);
}

std::string ExternalFunctionDdl::GetAlterSQLFrom(TDbObj& master_object, bool restoring) {
  ObjectDdl::GetAlterSQLFrom(master_object, restoring);
  // The base call has just run the comparison again, so this state is current. Without it the
  // function has to be recreated, and there is no ALTER text.
  if (!function_.Has(osCompared)) {
    return {};
  }
  const auto& master = static_cast<const TUdfData&>(master_object);
  std::string clauses;
  if (HasDiff(function_.Differences, diff::kEntryPoint)) {
    // The values come from the master, because the statement turns this function into the master.
    clauses += "  ENTRY_POINT " + SqlLiteral(master.EntryPoint) + "\r\n";
  }
  if (HasDiff(function_.Differences, diff::kModuleName)) {
    clauses += "  MODULE_NAME " + SqlLiteral(master.ModuleName) + "\r\n";
  }
  if (clauses.empty()) {
    return {};
  }
  // Each clause carries its own indent and line break. Trim takes off the outer ones and the
  // literal before it puts the first indent back, so one clause or two give the same layout.
  return "ALTER EXTERNAL FUNCTION " + GetFormattedName() + "\r\n  " + base::Trim(clauses);
}

}  // namespace dbc
