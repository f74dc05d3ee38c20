#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fb {

// SQL text with named parameters turned into positional markers.
struct ParsedSql {
  std::string sql;                 // ":NAME" and "?NAME" replaced by "?"
  std::vector<std::string> names;  // distinct parameters in order of appearance; "" for each plain "?"
  std::vector<std::size_t> slots;  // for every "?" of sql, its index into names
};

// Finds ":NAME", "?NAME" and "?" outside string literals, quoted identifiers and comments. In
// EXECUTE BLOCK only the header before AS is searched, since ":x" in the body are PSQL variables;
// CREATE/ALTER/RECREATE statements take no parameters and are left as they are.
ParsedSql ParseNamedParams(std::string_view sql);

}  // namespace fb
