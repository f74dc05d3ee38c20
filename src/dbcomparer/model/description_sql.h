#pragma once

#include <string>

namespace dbc {

class TDbObj;

// The description (comment) statement of an object in the owner's description mode. Updates of the
// system tables are refused by Firebird 3 and later, so there they are written as COMMENT ON.
std::string DescriptionStatement(const TDbObj& object);

}  // namespace dbc
