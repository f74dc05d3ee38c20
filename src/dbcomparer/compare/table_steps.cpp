/*
 * Writes the statements that create and alter tables and that drop, add and reorder their columns.
 * Computed columns take a path of their own: they are left out of new tables or dropped early,
 * their master table is marked osComputedPending, and CreateComputedFields adds them once the
 * columns they read exist. The steps pass such marks to each other on the table and column
 * objects, so their order matters. CreateComputedFields has to follow the steps that set the mark,
 * and UpdateFieldPositions has to come after the last column is added.
 */
#include "dbcomparer/compare/table_steps.h"

#include <algorithm>
#include <functional>

#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"

namespace dbc {
namespace {

constexpr std::uint8_t kTableObjType = 1;

void AddTableStatement(TStepContext& context, const TTblData& table, const std::string& text,
                       std::uint8_t action_code) {
  context.SQLExec.AddStatement(text, TStatementKind::Statement, table.Name, kTableObjType, action_code);
}

// IsTable guards the static_cast, which checks nothing itself. The visitor must not add or remove
// objects, since that would break the running loop.
template <class Visit>
void ForEachTable(TObjs& objs, Visit visit) {
  for (const auto& object : objs.Objects) {
    if (object->IsTable()) {
      visit(static_cast<TTblData&>(*object));
    }
  }
}

// Both ends are included. Callers pass kDomain to kScale as one range, so renumbering the diff
// constants changes what counts as a type change.
bool AnyOf(TDiffSet set, int first, int last) {
  for (int bit = first; bit <= last; ++bit) {
    if (HasDiff(set, bit)) {
      return true;
    }
  }
  return false;
}

// The place of a column among those of its table the script has not dropped.
int LivePosition(const TTblData& table, const TFldData& column) {
  // Positions start at 1. With columns A, B and C, of which B is dropped, C gets position 2.
  int position = 1;
  for (const auto& other : table.Fields) {
    if (other.get() == &column) {
      break;
    }
    position += other->IsDropped() ? 0 : 1;
  }
  return position;
}

// The column takes its new type through a helper column. The table's active update triggers sleep
// meanwhile, so that copying the values changes nothing else.
void RetypeColumn(TStepContext& context, TTblData& table, const TFldData& master, TFldData& target) {
  auto add = [&](const std::string& text) { AddTableStatement(context, table, text, action::kAlter); };
  std::vector<const TTrgData*> sleeping;
  for (const TTrgData* const trigger : table.Triggers) {
    // Only triggers that are active now are collected, so one that was already inactive is not
    // switched on at the end.
    if (trigger->Active && !trigger->IsDropped() && (trigger->DMLEvents & 2) != 0) {
      sleeping.push_back(trigger);
    }
  }
  const DdlStyle style;
  const TableDdl::RetypeSteps steps = table.Ddl().GetRetypeFieldSQL(master, LivePosition(table, target));
  for (const TTrgData* const trigger : sleeping) {
    add(trigger->Ddl().ActivitySQL(style, false));
  }
  add(steps.add_helper);
  add(steps.copy_values);
  // This commit is unconditional: the copied values have to be stored before the old column, their
  // only other source, is dropped.
  context.SQLExec.AddCommitIf(true);
  // The server refuses to drop a column that a computed column still reads. The readers dropped
  // here are marked, so CreateComputedFields brings them back.
  DropComputedFieldsReading(context, target);
  add(steps.drop_column);
  add(steps.rename_helper);
  add(steps.place);
  bool system_tables = false;
  // AlterColumn returns right after this function, so the default and the NOT NULL have to be
  // written here. They follow the master as it is, not the differences, because the column is a
  // new one.
  if (!master.GetDefaultValue().empty()) {
    add(master.Ddl().GetAlterDefaultSQL());
  }
  // NOT NULL comes after the copy, when the rows already have their values.
  if (master.NotNull) {
    add(master.Ddl().GetAlterNullSQL(system_tables));
  }
  for (const TTrgData* const trigger : sleeping) {
    add(trigger->Ddl().ActivitySQL(style, true));
  }
  context.SQLExec.AddCommitIf(system_tables);
}

// The statements that turn column target into column master; one column's worth.
void AlterColumn(TStepContext& context, TTblData& table, TFldData& master, TFldData& target) {
  const TDiffSet set = master.CompareWith(&target);
  const bool firebird3 = IsFirebird3Up(context.Version());
  bool system_tables = false;
  auto add = [&](const std::string& text) { AddTableStatement(context, table, text, action::kAlter); };
  // Adds a text whose builder tells whether it updates system tables.
  auto add_checked = [&](auto build) {
    // The flag is fresh for each text and then merged, so one statement that updates system tables
    // is enough to ask for the commit at the end.
    bool updates_system_tables = false;
    add(build(updates_system_tables));
    system_tables = system_tables || updates_system_tables;
  };
  // The text goes into a warning and is not run, so whether it would update system tables does not
  // matter.
  auto warn = [&](std::uint8_t kind, auto build) {
    bool ignored = false;
    context.AddWarning(kind, &master, build(ignored), &target);
  };
  // A computed column holds no values: its type changes with its expression, whatever it was.
  const bool computed_retyped =
      master.IsComputed() && target.IsComputed() && AnyOf(set, diff::kDomain, diff::kScale);
  if (HasDiff(set, diff::kComputed) || computed_retyped) {
    // Older servers cannot alter a computed column in place, so there it is dropped and created
    // again, which loses nothing because it stores no values.
    if (IsFirebird25Up(context.Version())) {
      add_checked([&](bool& flag) { return master.Ddl().GetAlterTypeSQL(false, flag); });
    } else {
      add(master.Ddl().GetDropSQL());
      add(master.Ddl().GetCompareCreateSQL());
    }
    return;
  }
  bool type_written = false;
  if (AnyOf(set, diff::kDomain, diff::kScale)) {
    // The branches run from the mildest to the last resort: a safe change in place, a forced one
    // if the option allows it, a helper column, and finally a warning. Firebird 3 bars direct
    // updates of system tables, so there an unsafe change skips the forced branch even with the
    // option on.
    if (TFldData::IsSafeTypeChange(target, master)) {
      add_checked([&](bool& flag) { return master.Ddl().GetAlterTypeSQL(false, flag); });
      type_written = true;
    } else if (context.Options().AllowDataTypeConversion && !firebird3) {
      add_checked([&](bool& flag) { return master.Ddl().GetAlterTypeSQL(true, flag); });
      type_written = true;
    } else if (target.NeedsHelperColumnFor(master)) {
      RetypeColumn(context, table, master, target);
      return;
    } else {
      warn(warning::kDataType, [&](bool& flag) { return master.Ddl().GetAlterTypeSQL(false, flag); });
    }
  }
  // Also reached when the type change ended in a warning, so charset and collation differences are
  // still handled then.
  if (!type_written) {
    if (HasDiff(set, diff::kCharset)) {
      add_checked([&](bool& flag) { return master.Ddl().GetAlterCharsetSQL(target.AltCaption, flag); });
    }
    if (HasDiff(set, diff::kCollation)) {
      if (!firebird3) {
        add_checked([&](bool& flag) { return master.Ddl().GetAlterCollationSQL(flag); });
      } else {
        warn(warning::kCollation, [&](bool& flag) { return master.Ddl().GetAlterCollationSQL(flag); });
      }
    }
  }
  // Nullability and default are compared on their own, whether or not a type statement was
  // written.
  if (HasDiff(set, diff::kNullability)) {
    add_checked([&](bool& flag) { return master.Ddl().GetAlterNullSQL(flag); });
  }
  if (HasDiff(set, diff::kDefault)) {
    add(master.Ddl().GetAlterDefaultSQL());
  }
  context.SQLExec.AddCommitIf(system_tables);
}

// Every computed column after the computed columns among them that it reads (of its own table or
// another), else in the order given; columns that read each other keep that order.
std::vector<const TFldData*> OrderedByReading(const std::vector<TFldData*>& columns) {
  std::vector<const TFldData*> ordered;
  std::vector<const TFldData*> visiting;
  // A depth-first walk: a column is appended only after the listed columns it reads. If A reads B
  // and the list is A, B, placing A first places B, and the result is B, A. The visiting list
  // stops the recursion when columns read each other.
  std::function<void(const TFldData*)> place = [&](const TFldData* column) {
    if (std::find(ordered.begin(), ordered.end(), column) != ordered.end() ||
        std::find(visiting.begin(), visiting.end(), column) != visiting.end()) {
      return;
    }
    visiting.push_back(column);
    for (const TDependObj& link : column->Dependencies) {
      // Links to anything outside the list are ignored, as only the listed columns are being added
      // now.
      const auto found = std::find(columns.begin(), columns.end(), link.Target);
      if (found != columns.end()) {
        place(*found);
      }
    }
    visiting.pop_back();
    ordered.push_back(column);
  };
  for (const TFldData* const column : columns) {
    place(column);
  }
  return ordered;
}

}  // namespace

void CreateTables(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  ForEachTable(context.Master, [&](TTblData& table) {
    if (!table.IsCreate() || table.IsCreated()) {
      return;
    }
    step.Write();
    // Computed columns stay out of the CREATE statement because they may read objects that do not
    // exist yet. The flag is reset on both paths, so that a failure while building the text does
    // not leave it set on the table.
    table.SkipComputed = true;
    try {
      AddTableStatement(context, table, table.Ddl().GetCompareCreateSQL(), action::kCreate);
    } catch (...) {
      table.SkipComputed = false;
      throw;
    }
    table.SkipComputed = false;
    // This mark is what makes CreateComputedFields look at the table.
    if (table.HasComputedFields()) {
      table.AddState(osComputedPending);
    }
    table.SetCreated(true);
    table.SetDeactivated(false);
  });
}

void DropComputedFields(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  ForEachTable(context.Target, [&](TTblData& table) {
    if (!table.Has(osComputedDrop)) {
      return;
    }
    // A column that reads an object being recreated goes too, and comes back with the others.
    for (const auto& column : table.Fields) {
      // An unpaired column goes for good. One being recreated has a counterpart in the master,
      // whose table is marked below so that the column is added again.
      if (column->IsComputed() && (column->IsUnpaired() || column->IsRecreate())) {
        step.Write();
        AddTableStatement(context, table, table.Ddl().GetDropFieldSQL(*column), action::kAlter);
        // Other steps rely on this mark: AlterTables neither alters nor drops the column again,
        // LivePosition does not count it, and CreateComputedFields sees that its counterpart needs
        // adding.
        column->SetDropped(true);
        if (column->Counterpart != nullptr && table.Counterpart != nullptr) {
          table.Counterpart->AddState(osComputedPending);
        }
      }
    }
    table.RemoveState(osComputedDrop);
  });
}

// Writes no caption of its own, so the statements appear under that of the calling step. Besides a
// relation it also takes a single column, as RetypeColumn does.
void DropComputedFieldsReading(TStepContext& context, const TDbObj& relation) {
  for (const TDependObj& link : relation.Dependants) {
    auto* const column = dynamic_cast<TFldData*>(link.Target);
    // The IsDropped test keeps a column that is linked more than once from being dropped twice.
    if (column == nullptr || !column->IsComputed() || column->IsDropped() ||
        column->ParentObject == nullptr || !column->ParentObject->IsTable()) {
      continue;
    }
    auto& table = static_cast<TTblData&>(*column->ParentObject);
    AddTableStatement(context, table, table.Ddl().GetDropFieldSQL(*column), action::kAlter);
    column->SetDropped(true);
    if (column->Counterpart != nullptr && table.Counterpart != nullptr) {
      table.Counterpart->AddState(osComputedPending);
    }
  }
}

// Call it with reading_views false first and true afterwards. The second call clears the pending
// mark without adding the columns that read no view, so in the reverse order those would be lost.
void CreateComputedFields(TStepContext& context, const std::string& caption, bool reading_views) {
  StepCaption step(context.SQLExec, caption);
  const auto reads_a_view = [](const TFldData& column) {
    return std::any_of(column.Dependencies.begin(), column.Dependencies.end(), [](const TDependObj& link) {
      return link.Target != nullptr && link.Target->IsView();
    });
  };
  // Columns are gathered from all pending tables before any is written, because a computed column
  // may read one in another table.
  std::vector<TFldData*> columns;
  ForEachTable(context.Master, [&](TTblData& table) {
    if (!table.Has(osComputedPending)) {
      return;
    }
    bool waits_for_views = false;
    for (const auto& column : table.Fields) {
      // A paired column needs adding only if the script dropped its counterpart; otherwise it is
      // still in place.
      const bool dropped = column->Counterpart != nullptr && column->Counterpart->IsDropped();
      if (!column->IsComputed() || (!column->IsUnpaired() && !dropped)) {
        continue;
      }
      // Take a table with C1, which reads no view, and C2, which reads one. The first call
      // collects C1 and keeps the table pending for C2; the second skips C1, collects C2 and
      // clears the mark.
      if (reads_a_view(*column) != reading_views) {
        waits_for_views = waits_for_views || !reading_views;
        continue;
      }
      columns.push_back(column.get());
    }
    table.SetPositionsChanged(true);
    if (waits_for_views) {
      return;
    }
    table.RemoveState(osComputedPending);
    table.SetCreated(true);
    table.SetDeactivated(false);
  });
  for (const TFldData* const column : OrderedByReading(columns)) {
    step.Write();
    const auto& table = static_cast<const TTblData&>(*column->ParentObject);
    AddTableStatement(context, table, table.Ddl().GetAddFieldSQL(*column), action::kAlter);
  }
}

void AlterTables(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  ForEachTable(context.Target, [&](TTblData& target) {
    if (!target.IsAlter() || target.Counterpart == nullptr) {
      return;
    }
    step.Write();
    auto& master = static_cast<TTblData&>(*target.Counterpart);
    // New columns come first, so that a computed column altered below can already use them in its
    // expression.
    for (const auto& column : master.Fields) {
      if (!column->IsUnpaired()) {
        continue;
      }
      target.SetPositionsChanged(true);
      if (column->IsComputed()) {
        master.AddState(osComputedPending);  // added after the columns it may use
      } else {
        AddTableStatement(context, target, target.Ddl().GetAddFieldSQL(*column), action::kAlter);
      }
    }
    for (const auto& column : master.Fields) {
      // A counterpart already dropped cannot be altered; CreateComputedFields adds the column
      // again. RetypeColumn can also drop a computed column while this loop runs, so the test has
      // to be made for each column in turn.
      if (column->Counterpart != nullptr && !column->Counterpart->IsDropped()) {
        AlterColumn(context, target, *column, static_cast<TFldData&>(*column->Counterpart));
      }
    }
    // Drops come last, when altered computed columns no longer have to read the old columns.
    for (const auto& column : target.Fields) {
      if (column->IsUnpaired() && !column->IsDropped()) {
        AddTableStatement(context, target, target.Ddl().GetDropFieldSQL(*column), action::kAlter);
      }
    }
  });
}

void UpdateFieldPositions(TStepContext& context, const std::string& caption) {
  if (!context.Options().UpdateFieldPosition) {
    return;
  }
  StepCaption step(context.SQLExec, caption);
  ForEachTable(context.Master, [&](TTblData& table) {
    if (!table.Has(osPositionsChanged)) {
      return;
    }
    step.Write();
    // Every column of the table gets a statement, in master order, with index 0 becoming position
    // 1.
    for (std::size_t i = 0; i < table.Fields.size(); ++i) {
      AddTableStatement(context, table,
                        table.Ddl().GetFieldPositionSQL(*table.Fields[i], static_cast<int>(i) + 1),
                        action::kAlter);
    }
  });
}

}  // namespace dbc
