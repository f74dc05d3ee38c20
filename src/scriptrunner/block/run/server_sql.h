#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TQVSProcStatement;
class TVar;

// The statement's expression text from `source` with every parameter variable as a marker cast
// to the type of its current value, so that the server knows the type wherever the marker
// stands ("UPPER(? || 'x')" alone leaves it unknown). Values stay parameters.
std::string TypedParamSql(const TQVSProcStatement& statement, std::string_view source);

// `sql` with every "?" marker outside strings, quoted names and comments cast the same way, for
// a statement the server refused because it could not tell a marker's type.
std::string CastParamMarkers(std::string_view sql, const std::vector<TVar*>& vars);

// The same for values that no variable holds (the arguments of an SQL function call).
std::string CastValueMarkers(std::string_view sql, const std::vector<Variant>& values);

// True for the server's "cannot tell the type of a parameter" (SQL code -804).
bool IsUnknownParamType(const std::exception& error);

}  // namespace qvs
