/*
 * Copies a fetched result row into block variables, either one variable per column or the whole
 * row into one array variable. FetchIntoVars picks each target's column with ColumnOf and converts
 * the value with ColumnForVar; StoreRowAsArray converts only item 0 that way. Both mark what they
 * store as changed.
 */
#include "scriptrunner/block/run/row_into_vars.h"

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {

std::optional<std::size_t> ColumnOf(const TVar& var, std::size_t position,
                                    const std::vector<fb::ColumnInfo>& columns) {
  if (var.column_part.empty()) {
    return position < columns.size() ? std::optional(position) : std::nullopt;
  }
  // Alias or name may match, in any case; the first matching column wins.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& column = columns[i];
    if (base::AsciiSameText(column.alias, var.column_part) ||
        base::AsciiSameText(column.name, var.column_part)) {
      return i;
    }
  }
  return std::nullopt;
}

Variant ColumnForVar(const TVar& var, const fb::Value& value) {
  return ValueForType(var, FromColumn(value));
}

void FetchIntoVars(const std::vector<TVar*>& targets, const ResultRow& row) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    TVar* var = targets[i];
    // A null target still uses up its position, so later variables keep their columns.
    if (var == nullptr) {
      continue;
    }
    const auto column = ColumnOf(*var, i, row.columns);
    if (!column) {
      continue;
    }
    var->SetValue(ColumnForVar(*var, row.value(*column)));
    var->changed = true;
  }
}

void StoreRowAsArray(TVar& target, const ResultRow& row) {
  target.ClearItems(false);
  for (std::size_t i = 0; i < row.columns.size(); ++i) {
    const fb::Value value = row.value(i);
    // Items after the first keep their column's own type.
    target.SetItem(static_cast<int>(i), i == 0 ? ColumnForVar(target, value) : FromColumn(value));
    const auto& column = row.columns[i];
    target.AddKey(column.alias.empty() ? column.name : column.alias, static_cast<int>(i));
  }
  target.changed = true;
}

}  // namespace qvs
