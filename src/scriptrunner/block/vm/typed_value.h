#pragma once

#include <utility>

#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// The value as a variable of the var's declared type holds it, as the server converts on
// assignment: NUMERIC and DECIMAL become exact decimals of the declared scale (rounded half away
// from zero), integers are rounded and range-checked, texts must fit the declared length in
// characters, dates are read from text. What the type cannot hold raises VariantError with the
// server's text. NULL, arrays and the values of VARIANT and untyped variables pass unchanged.
Variant ValueForType(const TVar& var, Variant value);

// True where ValueForType hands a plain integer or Boolean of `kind` to the variable unchanged, so
// that it may be stored as it is. Inline: a loop's integer assignments ask it on every pass.
inline bool KeepsAsItIs(const TVar& var, VarType kind) {
  if (var.data_type == kTypeVariant || var.data_type == kTypeUntyped) {
    return true;
  }
  const bool integral = var.scale >= 0 && (var.data_type == kTypeSmallInt || var.data_type == kTypeInteger ||
                                           var.data_type == kTypeBigInt);
  switch (kind) {
    case VarType::kSmallInt:
      return integral;
    case VarType::kInteger:
      return integral && var.data_type != kTypeSmallInt;
    case VarType::kInt64:
      return integral && var.data_type == kTypeBigInt;
    case VarType::kBoolean:
      return var.data_type == kTypeBoolean;
    default:
      return false;
  }
}

// Stores a value the way an assignment does: an array value replaces the items; anything else is
// converted by ValueForType.
void StoreTyped(TVar& var, Variant value);

// Stores an assignment's value: an integer or Boolean the variable keeps as it is moves in
// unconverted, a loop's counters and sums; anything else goes through StoreTyped.
inline void StoreAssigned(TVar& var, Variant&& value) {
  switch (value.Type()) {
    case VarType::kBoolean:
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kInt64:
      if (!value.IsMarked() && KeepsAsItIs(var, value.Type())) {
        var.ValueToOverwrite() = std::move(value);
        return;
      }
      break;
    default:
      break;
  }
  StoreTyped(var, std::move(value));
}

}  // namespace qvs
