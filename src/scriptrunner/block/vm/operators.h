#pragma once

#include "scriptrunner/block/vm/integer_track.h"
#include "scriptrunner/block/vm/opcodes.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// The operator of the byte code applied to its operands (`right` is ignored for unary ones).
Variant ApplyOperator(OperatorCode op, const Variant& left, const Variant& right);
// The same without the shortcut for two plain integers: the general road every fast one must match.
Variant GeneralOperator(OperatorCode op, const Variant& left, const Variant& right);

// Appends the right operand's text to the left one's in place, as || does: the left operand is a
// value of the stack, never a variable's. False (nothing changed) where the general road must run.
bool ConcatInPlace(Variant& left, const Variant& right);

}  // namespace qvs
