#pragma once

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TVar;

// The value as a variable of the var's declared type holds it, as the server converts on
// assignment: NUMERIC and DECIMAL become exact decimals of the declared scale (rounded half away
// from zero), integers are rounded and range-checked, texts must fit the declared length in
// characters, dates are read from text. What the type cannot hold raises VariantError with the
// server's text. NULL, arrays and the values of VARIANT and untyped variables pass unchanged.
Variant ValueForType(const TVar& var, Variant value);

// True where ValueForType hands a plain integer or Boolean of `kind` to the variable unchanged, so
// that it may be stored as it is.
bool KeepsAsItIs(const TVar& var, VarType kind);

// Stores a value the way an assignment does: an array value replaces the items; anything else is
// converted by ValueForType.
void StoreTyped(TVar& var, Variant value);

}  // namespace qvs
