/*
 * Matches INTO variables with result columns once, in the constructor, so that Store only walks a
 * prepared list for each row. A target takes one of two paths: a plain integer read straight from
 * the query, or the general conversion through ColumnForVar. A single variable may instead take
 * the whole row as an array, and then the list stays empty. The object keeps the raw variable
 * pointers, so the variables must outlive it, and the query given to Store must have the columns
 * it was built with.
 */
#include "scriptrunner/block/run/row_targets.h"

#include <optional>

#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

// The kind FromColumn gives an integer column of scale 0; kEmpty for any other column.
VarType IntegerKind(const fb::ColumnInfo& column) {
  // A scaled column holds a decimal number in integer form, so its raw integer is not its value.
  if (column.scale != 0) {
    return VarType::kEmpty;
  }
  switch (column.type) {
    case fb::SqlType::kShort:
      return VarType::kSmallInt;
    case fb::SqlType::kLong:
      return VarType::kInteger;
    case fb::SqlType::kInt64:
      return VarType::kInt64;
    default:
      return VarType::kEmpty;
  }
}

// What ValueForType would make of the integer: the value FromColumn gives, unchanged.
Variant IntegerValue(VarType kind, std::int64_t n) {
  // The casts lose nothing as long as `kind` comes from IntegerKind for the same column, whose
  // type bounds the number.
  switch (kind) {
    case VarType::kSmallInt:
      return Variant(static_cast<std::int16_t>(n));
    case VarType::kInteger:
      return Variant(static_cast<std::int32_t>(n));
    default:
      return Variant::LargeInt(n);
  }
}

// The column as FetchIntoVars converts it for the variable.
GeneralOutcome GeneralColumn(const TVar& var, const fb::Value& value) {
  // A failed conversion becomes an outcome with the error's text, so the check can compare it
  // instead of being cut short by the exception.
  try {
    return {ColumnForVar(var, value), {}};
  } catch (const std::exception& error) {
    return {std::nullopt, error.what()};
  }
}

}  // namespace

RowTargets::RowTargets(const std::vector<TVar*>& targets, const std::vector<fb::ColumnInfo>& columns,
                       bool whole_row, bool verify)
    : verify_(verify) {
  // With one column the variable is matched below like any other and gets the plain value, not an
  // array of one item.
  if (whole_row && targets.size() == 1 && targets.front() != nullptr &&
      targets.front()->column_part.empty() && columns.size() >= 2) {
    whole_row_ = targets.front();
    return;
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    TVar* var = targets[i];
    // A null target is skipped but still counts as a position: in {a, null, c}, an unbound c takes
    // column 2.
    const auto column = var != nullptr ? ColumnOf(*var, i, columns) : std::nullopt;
    if (!column) {
      continue;  // a column the row lacks leaves its variable alone
    }
    const VarType kind = IntegerKind(columns[*column]);
    // The fast path needs both an integer column and a variable that keeps that kind unchanged;
    // otherwise kEmpty marks the target for conversion.
    targets_.push_back(
        {var, *column, kind != VarType::kEmpty && KeepsAsItIs(*var, kind) ? kind : VarType::kEmpty});
  }
}

void RowTargets::Store(const TBlockQuery& query) const {
  if (whole_row_ != nullptr) {
    StoreRowAsArray(*whole_row_, query.Row());
    return;
  }
  for (const Target& target : targets_) {
    if (target.integer == VarType::kEmpty) {
      target.var->SetValue(ColumnForVar(*target.var, query.Get(target.column)));
    } else {
      const std::optional<std::int64_t> n = query.GetInteger(target.column);
      if (n && target.integer == VarType::kInteger) {
        target.var->ValueToOverwrite().SetInt32(static_cast<std::int32_t>(*n));  // the common column
      } else {
        // An empty `n` stores Null; SMALLINT and 64-bit columns also come this way.
        target.var->SetValue(n ? IntegerValue(target.integer, *n) : Variant::Null());
      }
      // Runs after the store, since it compares what the variable now holds with the general
      // conversion of the same column.
      if (verify_) {
        CheckFastResult(GeneralColumn(*target.var, query.Get(target.column)), target.var->Value(),
                        "integer column");
      }
    }
    target.var->changed = true;
  }
}

}  // namespace qvs
