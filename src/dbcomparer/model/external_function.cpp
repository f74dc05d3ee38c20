#include "dbcomparer/model/external_function.h"
#include "base/text/ascii_case.h"

namespace dbc {

TUdfData::TUdfData(TObjs* owner) : TDbObj(owner), ReturnValue(std::make_unique<TFldData>(owner)) {
  Kind = ObjKind::Udf;
  ReturnValue->ParentObject = this;
}

TFldData* TUdfData::AddArgument(std::unique_ptr<TFldData> argument) {
  argument->ParentObject = this;
  argument->Owner = Owner;
  Arguments.push_back(std::move(argument));
  return Arguments.back().get();
}

std::string TUdfData::GetArgumentsSQL() const {
  std::string text;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    text += (i == 0 ? "" : ",\r\n    ") + Arguments[i]->GetCreateSQL();
  }
  return text;
}

std::string TUdfData::GetCreateSQL() const {
  std::string sql = "DECLARE EXTERNAL FUNCTION " + GetFormattedName() + "\r\n";
  if (!Arguments.empty()) {
    sql += "    " + GetArgumentsSQL() + "\r\n";
  }
  sql += "    RETURNS " + ReturnValue->GetCreateSQL() + (FreeIt ? " FREE_IT" : "") + "\r\n";
  sql += "    ENTRY_POINT " + SqlLiteral(EntryPoint) + "\r\n    MODULE_NAME " + SqlLiteral(ModuleName);
  return sql;
}

namespace {

// An argument or result as an extracted script writes it: BLOBs without their sub-type, a
// character set only on text that is not OCTETS.
std::string ExtractedArgument(const TFldData& argument, const DdlStyle& style) {
  using enum fb::FieldTypeCode;
  const fb::FieldTypeCode type = argument.RawFieldType;
  const bool text_type = type == kChar || type == kVarchar || type == kCstring;
  const bool octets = argument.SubType == 1 && argument.CharsetName == "OCTETS";
  return (type == kBlob ? std::string("BLOB") : argument.GetTypeText(false)) +
         style.CharsetClause(argument.CharsetName, !text_type || octets);
}

}  // namespace

std::string TUdfData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string arguments;
  for (const auto& argument : Arguments) {
    arguments +=
        (arguments.empty() ? "" : ",\r\n") + std::string("    ") + ExtractedArgument(*argument, style);
    if (argument->ByDescriptor) {
      arguments += " BY DESCRIPTOR";
    } else if (argument->ExplicitNull) {
      arguments += " NULL";
    }
  }
  const TFldData& result = *ReturnValue;
  std::string returns;
  if (result.ReturnsParameter > 0) {
    returns = "PARAMETER " + std::to_string(result.ReturnsParameter);
  } else {
    returns = ExtractedArgument(result, style);
    if (FreeIt) {
      returns += " FREE_IT";
    } else if (result.ByValue) {
      returns += " BY VALUE";
    } else if (result.ByDescriptor) {
      returns += " BY DESCRIPTOR";
    }
  }
  return "DECLARE EXTERNAL FUNCTION " + style.Name(*this, Name) + "\r\n" + arguments + "\r\n    RETURNS " +
         returns + "\r\n    ENTRY_POINT " + SqlLiteral(EntryPoint) + " MODULE_NAME " + SqlLiteral(ModuleName);
}

TDiffSet TUdfData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  RemoveState(osCompared);
  const auto& other = static_cast<const TUdfData&>(*other_object);
  SetDiffBit(set, diff::kEntryPoint, EntryPoint == other.EntryPoint);
  SetDiffBit(set, diff::kModuleName, ModuleName == other.ModuleName);
  SetDiffBit(set, diff::kFreeIt, FreeIt == other.FreeIt);
  SetDiffBit(set, diff::kInputCount, Arguments.size() == other.Arguments.size());
  SetDiffBit(set, diff::kReturnValue, ReturnValue->GetCreateSQL() == other.ReturnValue->GetCreateSQL());
  SetDiffBit(set, diff::kArguments, GetArgumentsSQL() == other.GetArgumentsSQL());
  if (!HasDiff(set, diff::kInputCount) && !HasDiff(set, diff::kArguments) &&
      !HasDiff(set, diff::kReturnValue) && !HasDiff(set, diff::kFreeIt)) {
    AddState(osCompared);
  }
  return set;
}

std::string TUdfData::GetAlterSQLFrom(TDbObj& master_object, bool restoring) {
  TDbObj::GetAlterSQLFrom(master_object, restoring);
  if (!Has(osCompared)) {
    return {};
  }
  const auto& master = static_cast<const TUdfData&>(master_object);
  std::string clauses;
  if (HasDiff(Differences, diff::kEntryPoint)) {
    clauses += "  ENTRY_POINT " + SqlLiteral(master.EntryPoint) + "\r\n";
  }
  if (HasDiff(Differences, diff::kModuleName)) {
    clauses += "  MODULE_NAME " + SqlLiteral(master.ModuleName) + "\r\n";
  }
  if (clauses.empty()) {
    return {};
  }
  return "ALTER EXTERNAL FUNCTION " + GetFormattedName() + "\r\n  " + base::Trim(clauses);
}

void TUdfData::MarkDependents() {
  if (IsTargetSide() && IsAlter() && !Has(osCompared)) {
    SetDrop(true);
    if (Counterpart != nullptr) {
      Counterpart->SetCreate(true);
      Counterpart->AddState(osAllDescriptions);
      Counterpart->AddState(osRecreated);
    }
  }
  TDbObj::MarkDependents();
}

}  // namespace dbc
