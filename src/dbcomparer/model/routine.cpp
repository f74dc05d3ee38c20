/*
 * Holds stored procedures and functions with their parameters, compares them with their
 * counterparts and passes interface changes on to dependants. CompareWith pairs the parameters if
 * that is still undone, then MarkDependents reads the stored differences. Parameters are owned by
 * the routine and carry a pointer back to it.
 */
#include "dbcomparer/model/routine.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/package.h"

namespace dbc {
namespace {

TFldData* FindParam(const std::vector<std::unique_ptr<TFldData>>& params, const std::string& name) {
  for (const auto& param : params) {
    if (param->Name == name) {
      return param.get();
    }
  }
  return nullptr;
}

}  // namespace

TPrcData::TPrcData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Procedure;
  SetDdl(std::make_unique<RoutineDdl>(*this));
}

// "^" would end the statement in a script that SET TERM gave that terminator.
std::string ExternalBodyLiteral(const std::string& body) {
  // Takes the first delimiter whose closing pair, the delimiter and a quote, is absent from the
  // body. The body it!'s contains !' and so gets #, giving q'#it!'s#'. If each delimiter is ruled
  // out, an ordinary literal is written.
  for (const char delimiter : std::string_view("!#~|@%&*+=?")) {
    const char close[] = {delimiter, '\'', '\0'};
    if (body.find(close) == std::string::npos) {
      return std::string("q'") + delimiter + body + close;
    }
  }
  return SqlLiteral(body);
}

// Flag and Kind must change together, since both tell functions from procedures; set them through
// this method.
void TPrcData::SetIsFunction(bool on) {
  IsFunction = on;
  Kind = on ? ObjKind::StoredFunction : ObjKind::Procedure;
}

// Takes ownership and copies the routine's Name and Owner, so both must be set before parameters
// are added.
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

bool TPrcData::IsSameObject(const TDbObj* other) const {
  if (!TDbObj::IsSameObject(other)) {
    return false;
  }
  const auto& routine = static_cast<const TPrcData&>(*other);
  // Routines of the same name in two packages are different objects, and so are a function and a
  // procedure.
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
  // A function has one result, so it is paired by position, even when the names differ. A
  // procedure's outputs are paired by name below.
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
  // Compares the declarations as written text, which catches changes of type that the counts miss.
  SetDiffBit(set, diff::kParams, Ddl().GetParamsSQL(false) == other.Ddl().GetParamsSQL(false));
  SetDiffBit(set, diff::kSource, Source == other.Source);
  // Names are compared by position, which has a meaning only for equal counts; otherwise
  // kOutputCount already reports the change. One mismatch sets the bit, so the loop stops there.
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

void TPrcData::MarkDependents() {
  TDbObj::MarkDependents();
  // Only what callers rely on counts here: the number of parameters and the names of outputs. A
  // change in the source alone leaves dependants untouched.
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
      // Indexes and constraints are not altered in place: this side's object is marked for
      // dropping, and its counterpart, when there is one, for creation.
      dependant->SetDrop(true);
      if (dependant->Counterpart != nullptr) {
        dependant->Counterpart->SetCreate(true);
      }
    }
  }
}

bool TPrcData::HasColumnTypedParams() const {
  for (const auto* params : {&InputParams, &OutputParams}) {
    for (const auto& param : *params) {
      // TypeOf alone may refer to a domain, so the column must be named too.
      if (param->TypeOf && !param->TypeOfColumn.empty()) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace dbc
