#include "dbcomparer/model/package.h"

#include <sstream>

namespace dbc {

TPrcData* TPkgData::AddRoutine(std::unique_ptr<TPrcData> routine) {
  routine->Package = this;
  routine->PackageName = Name;
  Routines.push_back(std::move(routine));
  return Routines.back().get();
}

TPrcData* TPkgData::FindRoutine(const std::string& name) const {
  for (const auto& routine : Routines) {
    if (routine->Name == name) {
      return routine.get();
    }
  }
  return nullptr;
}

void TPkgData::LinkRoutines() {
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  Counterpart->AddState(osChildrenLinked);
  const auto& other = static_cast<const TPkgData&>(*Counterpart);
  for (const auto& routine : Routines) {
    if (TPrcData* const match = other.FindRoutine(routine->Name)) {
      routine->SetCounterpart(match);
    }
  }
}

bool TPkgData::HasDomainParams() const {
  auto domain_typed = [](const std::unique_ptr<TFldData>& param) {
    return param->TypeOf || (!param->DomainName.empty() && !param->Name.starts_with("RDB$"));
  };
  for (const auto& routine : Routines) {
    if (routine->IsPrivate) {
      continue;
    }
    for (const auto* params : {&routine->InputParams, &routine->OutputParams}) {
      for (const auto& param : *params) {
        if (domain_typed(param)) {
          return true;
        }
      }
    }
  }
  return false;
}

std::string TPkgData::GetHeaderSQL(bool empty_bodies) const {
  std::string sql = "CREATE OR ALTER PACKAGE " + GetFormattedName() + "\r\nAS\r\n";
  if (!empty_bodies || !HasDomainParams()) {
    return sql + Header;
  }
  // Domain-typed parameters are written with their base types so that the header needs no domain.
  std::string declarations;
  for (const auto& routine : Routines) {
    if (!routine->IsPrivate) {
      declarations += routine->GetHeaderSQL(true) + ";\r\n\r\n";
    }
  }
  std::string indented;
  std::istringstream lines(declarations);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    indented += "  " + line + "\r\n";
  }
  while (!indented.empty() &&
         (indented.back() == ' ' || indented.back() == '\r' || indented.back() == '\n')) {
    indented.pop_back();
  }
  return sql + "BEGIN\r\n" + indented + "\r\nEND";
}

std::string TPkgData::ExtractedHeadSQL(const DdlStyle& style, bool with_security) const {
  std::string text = std::string(VerbText(style.verb)) + " PACKAGE " + style.Name(*this, Name) + "\r\n";
  if (with_security && SqlSecurity != 0) {
    text += SqlSecurityText(SqlSecurity) + "\r\n";
  }
  return text + "AS\r\n";
}

std::string TPkgData::GetBodySQL() const {
  return "RECREATE PACKAGE BODY " + GetFormattedName() + "\r\nAS\r\n" + Source;
}

std::string TPkgData::GetCreateSQL() const {
  std::string sql = GetHeaderSQL(false);
  if (!Source.empty()) {
    sql += "\r\n^\r\n\r\n" + GetBodySQL();
  }
  return sql;
}

std::string TPkgData::GetAlterSQLFrom(TDbObj& master, bool /*restoring*/) {
  return master.IsPackage() ? static_cast<TPkgData&>(master).GetBodySQL() : std::string();
}

TDiffSet TPkgData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TPkgData&>(*other_object);
  SetDiffBit(set, diff::kPackageBody, Source == other.Source);
  SetDiffBit(set, diff::kParams, Header == other.Header);
  if (!Has(osChildrenLinked)) {
    LinkRoutines();
  }
  for (const auto& routine : Routines) {
    routine->CompareWithCounterpart();
  }
  return set;
}

void TPkgData::MarkDependents() {
  TDbObj::MarkDependents();
  if (IsMasterSide() && Source.empty() && HasDiff(Differences, diff::kPackageBody)) {
    SetDropBody(true);
  }
  if (IsAlter()) {
    SetHeaderChanged(HasDiff(Differences, diff::kParams));
    SetBodyChanged(HasDiff(Differences, diff::kPackageBody));
    SetRecreate(Has(osBodyChanged));
  }
}

void TPkgData::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& routine : Routines) {
    routine->AddDescriptionStatements(list, only_changed);
  }
}

}  // namespace dbc
