#include "dbcomparer/model/view.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {
namespace {

// Removes a trailing word (any case) after trimming; false when the text does not end with it.
bool StripTrailingWord(std::string& text, std::string_view word) {
  text = base::Trim(text);
  if (text.size() < word.size() || base::Utf8UpperCase(text.substr(text.size() - word.size())) != word) {
    return false;
  }
  text.resize(text.size() - word.size());
  return true;
}

}  // namespace

TFldData* TViwData::AddColumn(std::unique_ptr<TFldData> column) {
  column->ParentObject = this;
  column->ParentName = Name;
  column->Owner = Owner;
  Columns.push_back(std::move(column));
  return Columns.back().get();
}

TFldData* TViwData::FindColumn(const std::string& name) const {
  for (const auto& column : Columns) {
    if (column->Name == name) {
      return column.get();
    }
  }
  return nullptr;
}

void TViwData::SetSource(const std::string& text) {
  WithCheckOption = false;
  if (text.size() > 17) {
    std::string rest = text;
    if (StripTrailingWord(rest, "OPTION") && StripTrailingWord(rest, "CHECK") &&
        StripTrailingWord(rest, "WITH")) {
      Source = base::Trim(rest);
      WithCheckOption = true;
      return;
    }
  }
  Source = text;
}

std::string TViwData::GetColumnListSQL() const {
  if (Columns.empty()) {
    return {};
  }
  std::string text = "(";
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    text += "\r\n    " + Columns[i]->GetFormattedName() + (i + 1 < Columns.size() ? "," : "");
  }
  return text + ")";
}

std::string TViwData::HeaderSQL(const DdlStyle& style) const {
  std::string columns;
  for (const auto& column : Columns) {
    columns += (columns.empty() ? "" : ",\r\n") + std::string("    ") + style.Name(*column, column->Name);
  }
  return std::string(VerbText(style.verb)) + " VIEW " + style.Name(*this, Name) + "(\r\n" + columns +
         ")\r\nAS";
}

std::string TViwData::Text(const std::string& verb) const {
  std::string sql = verb + " VIEW " + GetFormattedName() + " " + GetColumnListSQL() + "\r\nAS\r\n" + Source;
  if (WithCheckOption) {
    sql += "\r\nWITH CHECK OPTION";
  }
  return sql;
}

std::string TViwData::GetDummySelect() const {
  std::string text = "SELECT\r\n";
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    text += (i == 0 ? "" : ",\r\n") + std::string("    CAST(NULL AS ") +
            Columns[i]->GetDefinitionSQL(true, true) + ")";
  }
  return text + "\r\nFROM RDB$DATABASE";
}

std::string TViwData::GetDummyViewSQL(const std::string& prefix) const {
  std::string sql = base::Trim(prefix) + " VIEW " + GetFormattedName() + " " + GetColumnListSQL() +
                    "\r\nAS\r\n" + GetDummySelect();
  if (WithCheckOption) {
    sql += "\r\nWITH CHECK OPTION";
  }
  return sql;
}

void TViwData::LinkColumns() {
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  Counterpart->AddState(osChildrenLinked);
  const auto& other = static_cast<const TViwData&>(*Counterpart);
  for (const auto& column : Columns) {
    if (TFldData* const match = other.FindColumn(column->Name)) {
      column->SetCounterpart(match);
    }
  }
}

TDiffSet TViwData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TViwData&>(*other_object);
  SetDiffBit(set, diff::kSource, Source == other.Source);
  SetDiffBit(set, diff::kColumnCount, Columns.size() == other.Columns.size());
  SetDiffBit(set, diff::kColumns, GetColumnListSQL() == other.GetColumnListSQL());
  SetDiffBit(set, diff::kCheckOption, WithCheckOption == other.WithCheckOption);
  if (!Has(osChildrenLinked)) {
    LinkColumns();
  }
  for (const auto& column : Columns) {
    column->CompareWithCounterpart();
  }
  return set;
}

void TViwData::SetRecreate(bool on) {
  if (Has(osRecreate) == on) {
    return;
  }
  if (!on) {
    RemoveState(osRecreate);
    return;
  }
  // Marked first, so that a cycle through this view ends here.
  AddState(osRecreate);
  for (const TDependObj& link : Dependants) {
    TDbObj* const dependant = link.Target;
    if (dependant == this) {
      continue;
    }
    if (dependant->IsTrigger() && static_cast<const TTrgData*>(dependant)->RelationName == Name) {
      continue;
    }
    if (dependant->IsView() || dependant->Kind == ObjKind::Procedure || dependant->IsTrigger() ||
        dependant->IsPackage()) {
      dependant->SetRecreate(true);
    }
  }
}

void TViwData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsAlter()) {
    return;
  }
  SetRecreate(true);
  for (TTrgData* const trigger : Triggers) {
    trigger->SetRecreate(true);
  }
}

void TViwData::SetDropped(bool on) {
  TDbObj::SetDropped(on);
  for (TTrgData* const trigger : Triggers) {
    trigger->SetDropped(true);
    if (trigger->IsTargetSide() && trigger->Counterpart != nullptr) {
      trigger->Counterpart->SetCreate(true);
      trigger->Counterpart->SetRecreated(true);
      trigger->Counterpart->AddState(osAllDescriptions);
    }
  }
}

void TViwData::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& column : Columns) {
    column->AddDescriptionStatements(list, only_changed);
  }
}

}  // namespace dbc
