/*
 * Holds a table's columns, compares the table with its counterpart and turns the differences into
 * create, alter and drop marks. Comparison pairs the columns by name first, then leaves each
 * column's differences on the column and a summary on the table. Marking reads those results, so
 * it has to come after the comparison. A table that cannot be altered is dropped and its
 * counterpart created, and dropping a table also marks its triggers, indices and constraints.
 */
#include "dbcomparer/model/table.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {

TTblData::TTblData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Table;
  SetDdl(std::make_unique<TableDdl>(*this));
}

TFldData* TTblData::AddField(std::unique_ptr<TFldData> column) {
  column->ParentObject = this;
  column->ParentName = Name;
  column->Owner = Owner;
  Fields.push_back(std::move(column));
  return Fields.back().get();
}

TFldData* TTblData::FindField(const std::string& name) const {
  for (const auto& column : Fields) {
    if (column->Name == name) {
      return column.get();
    }
  }
  return nullptr;
}

bool TTblData::HasComputedFields() const {
  for (const auto& column : Fields) {
    if (column->IsComputed()) {
      return true;
    }
  }
  return false;
}

void TTblData::LinkFields() {
  // The flag is set before the check for a counterpart, so a table without one also counts as
  // linked and CompareWith does not try again.
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  Counterpart->AddState(osChildrenLinked);
  const auto& other = static_cast<const TTblData&>(*Counterpart);
  for (const auto& column : Fields) {
    // Names must match exactly. A column with no namesake is left unpaired, so a renamed column
    // looks like one missing and one new.
    if (TFldData* const match = other.FindField(column->Name)) {
      column->SetCounterpart(match);
    }
  }
}

TDiffSet TTblData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TTblData&>(*other_object);
  SetDiffBit(set, diff::kExternalFile, ExternalFile == other.ExternalFile);
  SetDiffBit(set, diff::kGlobalTemporary, GlobalTemporary == other.GlobalTemporary);
  SetDiffBit(set, diff::kOnCommit, OnCommit == other.OnCommit);
  SetDiffBit(set, diff::kColumnCount, Fields.size() == other.Fields.size());
  if (!Has(osChildrenLinked)) {
    LinkFields();
  }
  for (const auto& column : Fields) {
    column->Differences = column->CompareWithCounterpart();
    // A column that differs only in its description does not make the table's columns differ; the
    // difference stays recorded on the column itself.
    if (WithoutDiff(column->Differences, diff::kDescription) != 0) {
      set |= DiffBit(diff::kColumns);
    }
  }
  return set;
}

void TTblData::MarkDependents() {
  const bool recreate = HasDiff(Differences, diff::kExternalFile) ||
                        HasDiff(Differences, diff::kGlobalTemporary) || HasDiff(Differences, diff::kOnCommit);
  if (IsAlter() && recreate) {
    // These properties cannot be altered: drop the table and create it again.
    if (IsTargetSide() && Counterpart != nullptr) {
      Counterpart->SetCreate(true);
      Counterpart->AddState(osAllDescriptions);
      Counterpart->AddState(osRecreated);
      SetDrop(true);
    }
    // Columns are not marked one by one on this path, because the new table is written with its
    // columns already in it.
    TDbObj::MarkDependents();
    return;
  }
  TDbObj::MarkDependents();
  for (const auto& column : Fields) {
    column->MarkDependents();
    // One moved column is enough to flag the positions of the whole table.
    if (HasDiff(column->Differences, diff::kPosition)) {
      SetPositionsChanged(true);
    }
  }
}

void TTblData::SetMasterSide(bool on) {
  TDbObj::SetMasterSide(on);
  for (const auto& column : Fields) {
    column->SetMasterSide(on);
  }
}

void TTblData::SetDropped(bool on) {
  TDbObj::SetDropped(on);
  auto go_with_table = [](TDbObj* child) {
    child->SetDropped(true);
    // The server drops these objects along with their table, so on the target side the counterpart
    // is marked for creation to bring the child back, unless that counterpart is itself to be
    // dropped.
    if (child->IsTargetSide() && child->Counterpart != nullptr) {
      child->Counterpart->SetCreate(!child->Counterpart->IsDrop());
    }
  };
  for (TTrgData* const trigger : Triggers) {
    go_with_table(trigger);
  }
  for (TIdxData* const index : Indices) {
    go_with_table(index);
  }
  for (TCtrData* const constraint : Constraints) {
    go_with_table(constraint);
  }
}

}  // namespace dbc
