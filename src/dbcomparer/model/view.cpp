/*
 * Models a view on one side of a comparison: its query text, columns, triggers and check option.
 * CompareWith pairs the columns of the two sides by name on first use, then collects the
 * differences in a set of bits. When an altered view marks its dependents, the recreate state
 * spreads through the views, procedures, triggers and packages that use it, and through the view's
 * own triggers.
 */
#include "dbcomparer/model/view.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {
namespace {

// Removes a trailing word (any case) after trimming; false when the text does not end with it.
bool StripTrailingWord(std::string& text, std::string_view word) {
  text = base::Trim(text);
  // The size test comes first, because the unsigned subtraction would wrap for a text shorter than
  // the word. The word itself must be given in upper case.
  if (text.size() < word.size() || base::Utf8UpperCase(text.substr(text.size() - word.size())) != word) {
    return false;
  }
  text.resize(text.size() - word.size());
  return true;
}

}  // namespace

TViwData::TViwData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::View;
  SetDdl(std::make_unique<ViewDdl>(*this));
}

TFldData* TViwData::AddColumn(std::unique_ptr<TFldData> column) {
  column->ParentObject = this;
  column->ParentName = Name;
  column->Owner = Owner;
  // Columns holds pointers, so the address returned below stays valid when the vector grows.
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
  // WITH CHECK OPTION is 17 characters long, so a text of that size or less cannot hold a query
  // before the clause.
  if (text.size() > 17) {
    // Stripping changes its argument even when a later word is missing; working on a copy lets the
    // fallback store the text untouched.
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

void TViwData::LinkColumns() {
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  // Both sides are marked, so the counterpart does not link the same pair again.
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
  // Comparing the rendered lists also catches renamed or reordered columns when the counts agree.
  SetDiffBit(set, diff::kColumns, Ddl().GetColumnListSQL() == other.Ddl().GetColumnListSQL());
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
    // The view's own triggers are left out here; MarkDependents reaches them through Triggers.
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

}  // namespace dbc
