#include "scriptrunner/block/run/row_into_vars.h"

#include <cmath>
#include <optional>

#include "base/ascii_case.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

std::optional<std::size_t> ColumnOf(const TVar& var, std::size_t position, const ResultRow& row) {
  if (var.column_part.empty()) {
    return position < row.columns.size() ? std::optional(position) : std::nullopt;
  }
  for (std::size_t i = 0; i < row.columns.size(); ++i) {
    const auto& column = row.columns[i];
    if (base::AsciiSameText(column.alias, var.column_part) ||
        base::AsciiSameText(column.name, var.column_part)) {
      return i;
    }
  }
  return std::nullopt;
}

Variant Truncated32(const Variant& value) {
  if (value.Type() == VarType::kString) {
    return Variant(static_cast<std::int32_t>(std::trunc(Variant(value.ToDouble()).ToDouble())));
  }
  return Variant(static_cast<std::int32_t>(std::trunc(value.ToDouble())));
}

}  // namespace

Variant ColumnForVar(const TVar& var, const fb::Value& value) {
  const Variant column = FromColumn(value);
  if (column.IsNull()) {
    return column;
  }
  switch (var.data_type) {
    case kTypeSmallInt:
    case kTypeInteger:
      // A scaled INTEGER is a NUMERIC: keep its fraction.
      return var.scale < 0 ? (column.Type() == VarType::kCurrency ? column : Variant(column.ToDouble()))
                           : Truncated32(column);
    case kTypeBigInt:
      if (var.scale < 0) {
        // Money and other NUMERICs arrive exact; the Part's double would lose cents.
        return column.Type() == VarType::kCurrency ? column : Variant(column.ToDouble());
      }
      return Variant::LargeInt(column.ToInt64());
    case kTypeFloat:
    case kTypeDouble:
      return Variant(column.ToDouble());
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
      return Variant::Date(column.ToDateTime());
    case kTypeBoolean:
    case kTypeBooleanOld:
      return Variant(column.ToBoolean());
    case kTypeChar:
    case kTypeVarChar:
    case kTypeBlob:
      return Variant(column.ToString());
    default:
      return column;
  }
}

void FetchIntoVars(const std::vector<TVar*>& targets, const ResultRow& row) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    TVar* var = targets[i];
    if (var == nullptr) {
      continue;
    }
    const auto column = ColumnOf(*var, i, row);
    if (!column) {
      continue;
    }
    var->SetLargeIntFlag(false);
    var->SetValue(ColumnForVar(*var, row.value(*column)));
    var->changed = true;
  }
}

void StoreRowAsArray(TVar& target, const ResultRow& row) {
  target.ClearItems(false);
  for (std::size_t i = 0; i < row.columns.size(); ++i) {
    const fb::Value value = row.value(i);
    target.SetItem(static_cast<int>(i), i == 0 ? ColumnForVar(target, value) : FromColumn(value));
    const auto& column = row.columns[i];
    target.AddKey(column.alias.empty() ? column.name : column.alias, static_cast<int>(i));
  }
  target.changed = true;
}

}  // namespace qvs
