#pragma once

#include "fb/value.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// A block value as a statement parameter; arrays and empty values go as NULL.
fb::Value ToParameter(const Variant& value);
// A column value as a block value: dates become date serials, exact numbers keep their digits
// and scale.
Variant FromColumn(const fb::Value& value);

}  // namespace qvs
