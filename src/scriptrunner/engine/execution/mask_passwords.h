#pragma once

#include <string>
#include <string_view>

namespace qvs {

// Replaces every PASSWORD 'secret' (also PASSWORD = 'secret', "secret" or a bare word, any case,
// doubled quotes inside) by PASSWORD '********', so that statement texts can be shown and logged
// whatever statement they are.
std::string MaskPasswords(std::string_view text);

// The message with every secret that MaskPasswords finds in the statement replaced by asterisks,
// wherever it stands as a word of its own: the server quotes the tokens it cannot parse back.
std::string MaskStatementSecrets(std::string_view message, std::string_view statement);

}  // namespace qvs
