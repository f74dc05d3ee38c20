#pragma once

#include <string>
#include <string_view>

namespace qvs {

class TQVSProcStatement;

// The statement's expression text from `source` with every parameter variable as a marker cast
// to the type of its current value, so that the server knows the type wherever the marker
// stands ("UPPER(? || 'x')" alone leaves it unknown). Values stay parameters.
std::string TypedParamSql(const TQVSProcStatement& statement, std::string_view source);

}  // namespace qvs
