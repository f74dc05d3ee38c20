#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// The text as an SQL string literal: in single quotes, inner single quotes doubled.
std::string QuoteSQLString(std::string_view text);

// The name in double quotes, inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);

// How a generated statement writes a name. Dialects 1 and 2 know no quoted names, so there (when a
// connected database's dialect is given) the name stays as it is; otherwise it is quoted when it is
// one of `keywords` (compared without regard to case; words that need no quotes are left out of the
// list), starts with "$", "%", a digit or "_", or holds anything but A-Z, 0-9, "_", "$" and "%".
// `always_quote` quotes every non-empty name.
std::string FormatIdentifier(std::string_view name, std::optional<int> connected_dialect,
                             const std::vector<std::string>& keywords, bool always_quote = false);

}  // namespace qvs
