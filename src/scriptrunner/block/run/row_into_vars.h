#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TVar;

// The current row of a result, read column by column.
struct ResultRow {
  const std::vector<fb::ColumnInfo>& columns;
  std::function<fb::Value(std::size_t)> value;
};

// The column a row's target at `position` takes: that position, or for a variable bound to a
// column (`rec.col`) the column of that name; none where the row lacks it.
std::optional<std::size_t> ColumnOf(const TVar& var, std::size_t position,
                                    const std::vector<fb::ColumnInfo>& columns);

// A column value as a variable of its declared type receives it. Exact numbers stay exact.
Variant ColumnForVar(const TVar& var, const fb::Value& value);

// Copies the row into `targets` in order; a variable bound to a column (`rec.col`) takes that
// column, and a column the row lacks leaves its variable alone.
void FetchIntoVars(const std::vector<TVar*>& targets, const ResultRow& row);

// One INTO variable takes the whole row: item i is column i, keyed by the column's name.
void StoreRowAsArray(TVar& target, const ResultRow& row);

}  // namespace qvs
