#include "dbcomparer/model/routine.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/package.h"

namespace dbc {
namespace {

std::string ParamList(const std::vector<std::unique_ptr<TFldData>>& params, bool comment_domains) {
  std::string text = "(\r\n";
  for (std::size_t i = 0; i < params.size(); ++i) {
    text += (i == 0 ? "" : ",\r\n") + std::string("  ") + params[i]->GetParamSQL(comment_domains);
  }
  return text + ")";
}

TFldData* FindParam(const std::vector<std::unique_ptr<TFldData>>& params, const std::string& name) {
  for (const auto& param : params) {
    if (param->Name == name) {
      return param.get();
    }
  }
  return nullptr;
}

}  // namespace

// "^" would end the statement in a script that SET TERM gave that terminator.
std::string ExternalBodyLiteral(const std::string& body) {
  for (const char delimiter : std::string_view("!#~|@%&*+=?")) {
    const char close[] = {delimiter, '\'', '\0'};
    if (body.find(close) == std::string::npos) {
      return std::string("q'") + delimiter + body + close;
    }
  }
  return SqlLiteral(body);
}

void TPrcData::SetIsFunction(bool on) {
  IsFunction = on;
  Kind = on ? ObjKind::StoredFunction : ObjKind::Procedure;
}

TFldData* TPrcData::Adopt(std::vector<std::unique_ptr<TFldData>>& list, std::unique_ptr<TFldData> param) {
  param->ParentObject = this;
  param->ParentName = Name;
  param->Owner = Owner;
  list.push_back(std::move(param));
  return list.back().get();
}

TFldData* TPrcData::AddInput(std::unique_ptr<TFldData> param) {
  return Adopt(InputParams, std::move(param));
}

TFldData* TPrcData::AddOutput(std::unique_ptr<TFldData> param) {
  param->ParamDirection = 2;
  return Adopt(OutputParams, std::move(param));
}

void TPrcData::ClearParams() {
  InputParams.clear();
  OutputParams.clear();
}

std::string TPrcData::GetParamsSQL(bool comment_domains) const {
  std::string text;
  if (!InputParams.empty()) {
    text += ParamList(InputParams, comment_domains);
  }
  if (!OutputParams.empty()) {
    for (const auto& output : OutputParams) {
      output->ParamDirection = 2;
    }
    text += "\r\nRETURNS ";
    text += IsFunction ? OutputParams.front()->GetDefinitionSQL(false, comment_domains)
                       : ParamList(OutputParams, comment_domains);
  }
  return text;
}

std::string TPrcData::GetHeaderSQL(bool comment_domains) const {
  std::string text =
      std::string(Word()) + " " + GetFormattedName() + base::TrimRight(GetParamsSQL(comment_domains));
  if (IsFunction && Deterministic) {
    text += " DETERMINISTIC";
  }
  return text;
}

std::string TPrcData::FullText() const {
  std::string text = GetHeaderSQL(false) + "\r\n";
  if (!EntryPoint.empty()) {
    text += "EXTERNAL NAME " + SqlLiteral(EntryPoint) + " ENGINE " + EngineName;
    if (!Source.empty()) {
      text += "\r\nAS\r\n" + ExternalBodyLiteral(Source);
    }
    return text;
  }
  return text + "AS\r\n" + Source;
}

std::string TPrcData::GetEmptyBody() const {
  const char* statement = IsFunction ? "RETURN NULL" : (OutputParams.empty() ? "EXIT" : "SUSPEND");
  return std::string("BEGIN\r\n  ") + statement + ";\r\nEND";
}

std::string TPrcData::EmptyBodyText() const {
  return GetHeaderSQL(true) + "\r\nAS\r\n" + GetEmptyBody();
}

std::string TPrcData::GetDropSQL() const {
  return std::string("DROP ") + Word() + " " + GetFormattedName();
}

bool TPrcData::IsSameObject(const TDbObj* other) const {
  if (!TDbObj::IsSameObject(other)) {
    return false;
  }
  const auto& routine = static_cast<const TPrcData&>(*other);
  return routine.IsFunction == IsFunction && routine.PackageName == PackageName;
}

void TPrcData::LinkParams() {
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  Counterpart->AddState(osChildrenLinked);
  const auto& other = static_cast<const TPrcData&>(*Counterpart);
  for (const auto& input : InputParams) {
    if (TFldData* const match = FindParam(other.InputParams, input->Name)) {
      input->SetCounterpart(match);
    }
  }
  if (IsFunction) {
    if (!OutputParams.empty() && !other.OutputParams.empty()) {
      OutputParams.front()->SetCounterpart(other.OutputParams.front().get());
    }
    return;
  }
  for (const auto& output : OutputParams) {
    if (TFldData* const match = FindParam(other.OutputParams, output->Name)) {
      output->SetCounterpart(match);
    }
  }
}

TDiffSet TPrcData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TPrcData&>(*other_object);
  SetDiffBit(set, diff::kPackageName, PackageName == other.PackageName);
  SetDiffBit(set, diff::kDeterministic, Deterministic == other.Deterministic);
  SetDiffBit(set, diff::kInputCount, InputParams.size() == other.InputParams.size());
  SetDiffBit(set, diff::kOutputCount, OutputParams.size() == other.OutputParams.size());
  SetDiffBit(set, diff::kParams, GetParamsSQL(false) == other.GetParamsSQL(false));
  SetDiffBit(set, diff::kSource, Source == other.Source);
  if (OutputParams.size() == other.OutputParams.size()) {
    for (std::size_t i = 0; i < OutputParams.size(); ++i) {
      if (SetDiffBit(set, diff::kOutputNames, OutputParams[i]->Name == other.OutputParams[i]->Name)) {
        break;
      }
    }
  }
  if (!Has(osChildrenLinked)) {
    LinkParams();
  }
  return set;
}

std::string TPrcData::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  TDbObj::GetAlterSQLFrom(master, restoring);
  return Has(osCompared) ? master.GetAlterSQL() : std::string();
}

void TPrcData::MarkDependents() {
  TDbObj::MarkDependents();
  const bool interface_changed = HasDiff(Differences, diff::kInputCount) ||
                                 HasDiff(Differences, diff::kOutputCount) ||
                                 HasDiff(Differences, diff::kOutputNames);
  if (!IsAlter() || !interface_changed) {
    return;
  }
  SetInterfaceChanged(true);
  for (const TDependObj& link : Dependants) {
    TDbObj* const dependant = link.Target;
    if (dependant->IsRecreatable()) {
      dependant->SetRecreate(true);
    } else if (dependant->IsIndex() || dependant->IsConstraint()) {
      dependant->SetDrop(true);
      if (dependant->Counterpart != nullptr) {
        dependant->Counterpart->SetCreate(true);
      }
    }
  }
}

TPrcData::ParamLists TPrcData::ExtractedParams(const DdlStyle& style, bool with_types) const {
  ParamLists lists;
  const auto add = [](std::string& list, const std::string& item) {
    list += (list.empty() ? "" : ",\r\n") + item;
  };
  for (const auto& input : InputParams) {
    const TFldData::ParamText text = input->ExtractedParamSQL(style);
    add(lists.inputs, with_types ? text.with_types : text.as_declared);
  }
  for (const auto& output : OutputParams) {
    const TFldData::ParamText text = output->ExtractedParamSQL(style);
    if (IsFunction) {
      lists.result = base::Trim(with_types ? text.with_types : text.as_declared) +
                     (Deterministic ? " DETERMINISTIC" : "");
      break;
    }
    add(lists.outputs, with_types ? text.with_types : text.as_declared);
  }
  return lists;
}

std::string TPrcData::ExtractedHeaderSQL(const DdlStyle& style, bool with_types) const {
  const ParamLists lists = ExtractedParams(style, with_types);
  std::string header = std::string(Word()) + " " + style.Name(*this, Name);
  if (!lists.inputs.empty()) {
    header += " (\r\n" + lists.inputs + ")";
  }
  if (IsFunction) {
    header += "\r\nRETURNS " + lists.result;
  } else if (!lists.outputs.empty()) {
    header += "\r\nRETURNS (\r\n" + lists.outputs + ")";
  }
  std::string as_part = "AS";
  if (!EngineName.empty() && !EntryPoint.empty()) {
    as_part = "EXTERNAL NAME " + SqlLiteral(EntryPoint) + "\r\nENGINE " + EngineName;
  }
  if (style.sql_security && SqlSecurity != 0) {
    as_part = SqlSecurityText(SqlSecurity) + "\r\n" + as_part;
  }
  return header + "\r\n" + as_part + "\r\n";
}

std::string TPrcData::ExtractedBodySQL() const {
  if (EngineName.empty() || EntryPoint.empty()) {
    return Source;
  }
  return base::Trim(Source).empty() ? std::string() : "AS\r\n" + ExternalBodyLiteral(Source);
}

std::string TPrcData::PackageDeclarationSQL(const DdlStyle& style) const {
  const ParamLists lists = ExtractedParams(style, true);
  std::string text = std::string("  ") + Word() + " " + style.Name(*this, Name);
  if (!lists.inputs.empty()) {
    text += " (\r\n" + lists.inputs + ")";
  }
  if (IsFunction) {
    text += "\r\n  RETURNS " + lists.result;
  } else if (!lists.outputs.empty()) {
    text += "\r\n  RETURNS (\r\n" + lists.outputs + ")";
  }
  return text + ";";
}

bool TPrcData::HasColumnTypedParams() const {
  for (const auto* params : {&InputParams, &OutputParams}) {
    for (const auto& param : *params) {
      if (param->TypeOf && !param->TypeOfColumn.empty()) {
        return true;
      }
    }
  }
  return false;
}

void TPrcData::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& input : InputParams) {
    input->AddDescriptionStatements(list, only_changed);
  }
  if (!IsFunction) {
    for (const auto& output : OutputParams) {
      output->AddDescriptionStatements(list, only_changed);
    }
  }
}

}  // namespace dbc
