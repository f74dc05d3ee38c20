#pragma once

#include <string>
#include <string_view>

namespace qvs {

// Replaces every PASSWORD 'secret' (also PASSWORD = 'secret', "secret" or a bare word, any case,
// doubled quotes inside) by PASSWORD '********', so that statement texts can be shown and logged
// whatever statement they are.
std::string MaskPasswords(std::string_view text);

}  // namespace qvs
