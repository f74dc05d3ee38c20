#include "dbcomparer/model/table.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {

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
  AddState(osChildrenLinked);
  if (Counterpart == nullptr) {
    return;
  }
  Counterpart->AddState(osChildrenLinked);
  const auto& other = static_cast<const TTblData&>(*Counterpart);
  for (const auto& column : Fields) {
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
    TDbObj::MarkDependents();
    return;
  }
  TDbObj::MarkDependents();
  for (const auto& column : Fields) {
    column->MarkDependents();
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

std::string TTblData::GetCreateSQL() const {
  std::string sql =
      std::string("CREATE ") + (GlobalTemporary ? "GLOBAL TEMPORARY " : "") + "TABLE " + GetFormattedName();
  if (!ExternalFile.empty()) {
    sql += "\r\nEXTERNAL FILE " + SqlLiteral(ExternalFile) + "\r\n";
  }
  sql += " ";
  if (!Fields.empty()) {
    std::string entries;
    for (const auto& column : Fields) {
      if (SkipComputed && column->IsComputed()) {
        continue;
      }
      entries += (entries.empty() ? "" : ",\r\n") + std::string("    ") + column->GetCreateSQL();
    }
    sql += "(\r\n" + entries + (entries.empty() ? "" : "\r\n") + ")";
  }
  if (OnCommit == 1) {
    sql += "\r\n ON COMMIT DELETE ROWS";
  } else if (OnCommit == 2) {
    sql += "\r\n ON COMMIT PRESERVE ROWS";
  }
  return sql;
}

std::string TTblData::CreateSQL(const DdlStyle& style,
                                const std::function<ColumnPlace(const TFldData&)>& place) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string head = style.verb == DdlVerb::kRecreate ? "RECREATE" : "CREATE";
  if (GlobalTemporary) {
    head += " GLOBAL TEMPORARY";
  }
  head += " TABLE " + style.Name(*this, Name);
  if (const std::string file = base::Trim(ExternalFile); !file.empty()) {
    head += " EXTERNAL " + SqlLiteral(file);
  }
  std::vector<std::pair<std::string, std::string>> columns;
  std::size_t width = 0;
  for (const auto& column : Fields) {
    const ColumnPlace where = place ? place(*column) : ColumnPlace::kInline;
    if (where == ColumnPlace::kAddedLater) {
      continue;
    }
    columns.emplace_back(style.Name(*column, column->Name),
                         where == ColumnPlace::kComputedLater
                             ? column->NeutralComputedDefinitionSQL(style)
                             : base::Trim(column->ColumnDefinitionSQL(style)));
    width = std::max(width, base::Utf8CharCount(columns.back().first));
  }
  std::string list;
  for (const auto& [column, definition] : columns) {
    list += (list.empty() ? "" : ",\r\n") + std::string("    ") + column +
            std::string(width - base::Utf8CharCount(column) + 2, ' ') + definition;
  }
  std::string statement = head + " (\r\n" + list + "\r\n)";
  if (GlobalTemporary) {
    statement += OnCommit == 2 ? " ON COMMIT PRESERVE ROWS" : " ON COMMIT DELETE ROWS";
  }
  return statement;
}

void TTblData::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& column : Fields) {
    column->AddDescriptionStatements(list, only_changed);
  }
}

std::string TTblData::GetAddFieldSQL(const TFldData& column) const {
  return "ALTER TABLE " + GetFormattedName() + "\r\n  ADD " + column.GetCreateSQL();
}

std::string TTblData::GetDropFieldSQL(const TFldData& column) const {
  return "ALTER TABLE " + GetFormattedName() + " DROP " + column.GetFormattedName();
}

std::string TTblData::GetFieldPositionSQL(const TFldData& column, int position) const {
  const int number = position < 1 ? static_cast<int>(column.FieldPosition) : position;
  if (GetServerVersion() > TIBSQLServerVersionType::st_InterBase_5x) {
    return "ALTER TABLE " + GetFormattedName() + " ALTER COLUMN " + column.GetFormattedName() + " POSITION " +
           std::to_string(number);
  }
  return "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = " + std::to_string(number) +
         "\r\nWHERE RDB$RELATION_NAME = " + SqlLiteral(Name) +
         "\r\n      AND RDB$FIELD_NAME = " + SqlLiteral(column.Name);
}

TTblData::RetypeSteps TTblData::GetRetypeFieldSQL(const TFldData& column, int position) const {
  const std::string table = GetFormattedName();
  const std::string name = column.GetFormattedName();
  const std::string helper(kHelperColumn);
  return {"ALTER TABLE " + table + " ADD " + helper + " " + column.GetHelperDefinitionSQL(),
          "UPDATE " + table + " SET " + helper + " = " + name, GetDropFieldSQL(column),
          "ALTER TABLE " + table + " ALTER COLUMN " + helper + " TO " + name,
          GetFieldPositionSQL(column, position)};
}

}  // namespace dbc
